// Long randomised runs against the parts that read outside input: the document reader, the
// emulated MPSSE engine and the bit-bang answer decoder. Labelled "long": scripts/test -L long.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/document_file.h"
#include "simulator/mpsse_engine.h"
#include "simulator/scenario.h"
#include "simulator/spi_slave.h"
#include "simulator/taliq_chip.h"
#include "voskswlib/bitbang_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kRounds = 20000;

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes RandomBytes(std::mt19937& random, std::size_t size) {
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(Robustness, DocumentReaderTakesDamagedFilesWithoutHarm) {
  QTemporaryDir folder;
  const std::filesystem::path original = folder.filePath("original.sarnix").toStdString();
  const std::filesystem::path damaged = folder.filePath("damaged.sarnix").toStdString();
  std::string error;
  ASSERT_TRUE(SaveDocument(original, DocumentData{}, error)) << error;
  const Bytes valid = ReadFile(original);

  std::mt19937 random(20261213);
  for (int round = 0; round < kRounds; ++round) {
    Bytes bytes = valid;
    switch (round % 4) {
      case 0:  // flipped bytes
        for (int flips = 1 + static_cast<int>(random() % 8); flips > 0; --flips) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        break;
      case 1:  // cut short
        bytes.resize(random() % bytes.size());
        break;
      case 2:  // grown
        bytes.resize(bytes.size() + 1 + random() % 64, static_cast<std::uint8_t>(random()));
        break;
      default:  // noise of any size
        bytes = RandomBytes(random, random() % 4096);
        break;
    }
    WriteFile(damaged, bytes);
    DocumentData document;
    DocumentLoadResult result;
    if (LoadDocument(damaged, document, result, error)) {
      // Whatever was accepted must save again.
      ASSERT_TRUE(SaveDocument(damaged, document, error)) << "round " << round << ": " << error;
    } else {
      ASSERT_FALSE(error.empty()) << "round " << round;
    }
  }
}

TEST(Robustness, EmulatedMpsseEngineRecoversFromAnyByteStream) {
  sim::TaliqChip chip(sim::TaliqChip::Variant::Taliq, sim::ChannelWith(sim::ChipKind::Taliq), sim::SteadyClock());
  chip.PowerOn();
  sim::BusClock bus;
  sim::SpiSlave slave(&chip, bus, sim::ChannelSetup{}.rd0FetchSeconds);
  sim::MpsseEngine engine(slave, bus, 6, 12.5e6);
  engine.Reset();
  std::mt19937 random(7);
  const Bytes probe = {0xAB};
  // Few short rounds: a random clocking command may ask for up to 64 KiB, each bit run on the pins.
  for (int round = 0; round < 300; ++round) {
    const Bytes noise = RandomBytes(random, 1 + random() % 32);
    engine.Execute(noise.data(), noise.size());
    // Whatever the noise left, the engine synchronises again once a partial command is dropped.
    engine.DropPartialCommand();
    ASSERT_EQ(engine.Execute(probe.data(), probe.size()).answer, (Bytes{0xFA, 0xAB})) << "round " << round;
  }
}

TEST(Robustness, BitBangAnswerDecoderTakesAnySampleStream) {
  std::mt19937 random(11);
  int decoded = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Bytes samples = RandomBytes(random, random() % 4096);
    decoded += bitbang::DecodeRegisterAnswer(samples).has_value() ? 1 : 0;
    (void)bitbang::DecodeWordAnswer(samples);
  }
  // Random pins make frames now and then; the point is that no stream crashes or hangs.
  EXPECT_GT(decoded, 0);
}

}  // namespace
