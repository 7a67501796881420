// The device model against the emulated adapter: opening, identification, the read-out and the
// configuration and EEPROM sequences.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SarnixApp/device/talq_modell.h"
#include "simulator/chip_eeprom.h"
#include "simulator/interpolator_chip.h"
#include "simulator/simulated_backend.h"
#include "tests/support/emulated_device.h"
#include "tests/support/test_support.h"

namespace {

class TalqModellTest : public ::testing::Test {
 protected:
  void TearDown() override { test_support::StopEmulatedDevice(model_); }

  // Emulated adapters of the scenario (default: one SARNIXD), a model with both bridges loaded.
  void Start(const std::string& scenarioText = {}) {
    test_support::StartEmulatedDevice(scenarioText, backend_, model_);
    ASSERT_TRUE(model_);
  }

  void OpenDefaultAdapter() {
    model_->SetSPIParameters(2, 22);
    ASSERT_EQ(model_->OpenDevice("SX240001A"), d2xx::kOk);
  }

  sim::SimulatedChannel& Channel(int index) { return backend_->Adapter(0).Channel(index); }
  sim::InterpolatorChip& Chip(int index) { return dynamic_cast<sim::InterpolatorChip&>(*Channel(index).Chip()); }

  std::string Debug() const { return debug_.Text(); }

  std::shared_ptr<sim::SimulatedBackend> backend_;
  std::unique_ptr<CTalqModell> model_;
  test_support::DebugCapture debug_;
};

TEST_F(TalqModellTest, OpensBothChannelsOfTheAdapterAndSaysSo) {
  Start();
  OpenDefaultAdapter();
  EXPECT_TRUE(model_->IsDeviceOpen(0));
  EXPECT_TRUE(model_->IsDeviceOpen(1));
  EXPECT_EQ(Debug(), "Open device SX240001 channel A...ok\r\nOpen device SX240001 channel B...ok\r\n");
  EXPECT_EQ(model_->GetChipType(0), 1);
  EXPECT_NE(model_->GetChipType(1), 0);
  EXPECT_EQ(model_->CloseDevices(), d2xx::kOk);
  EXPECT_FALSE(model_->IsDeviceOpen(0));
  EXPECT_FALSE(model_->IsDeviceOpen(1));
}

TEST_F(TalqModellTest, AdapterWithoutChannelBWorksWithChannelAAlone) {
  Start("[adapter]\nchannel_b = no\n[channel A]\nchip = talqm\n");
  OpenDefaultAdapter();
  EXPECT_TRUE(model_->IsDeviceOpen(0));
  EXPECT_FALSE(model_->IsDeviceOpen(1));
  EXPECT_EQ(Debug(), "Open device SX240001 channel A...ok\r\n");
  EXPECT_EQ(model_->GetChipType(0), 2);
}

TEST_F(TalqModellTest, FailedOpeningReportsTheBridgesTextAndKeepsChannelAOpen) {
  Start("[adapter]\n[channel A]\nchip = taliq\nno_sync_answer = yes\n");
  model_->SetSPIParameters(2, 22);
  EXPECT_EQ(model_->OpenDevice("SX240001A"), 197u);
  EXPECT_EQ(Debug(), "Open device SX240001 channel A...Device-Mode MPSSE cannot be activated\r\n\r\n");
  EXPECT_TRUE(model_->IsDeviceOpen(0)) << "the driver opened the channel before the set-up failed";
  EXPECT_FALSE(model_->IsDeviceOpen(1));
}

TEST_F(TalqModellTest, ChipTypeIsUnknownForAnEmptyBusOrAFailedRead) {
  Start("[adapter]\n[channel A]\nchip = none\n");
  OpenDefaultAdapter();
  EXPECT_EQ(model_->GetChipType(0), 0) << "nobody drives the data line: all ones";
  Channel(1).FailReads(d2xx::kIoError);
  EXPECT_EQ(model_->GetChipType(1), 0);
  EXPECT_EQ(model_->GetChipType(2), 0);
}

TEST_F(TalqModellTest, RecognisesSupportedAdaptersByTheirChannelPair) {
  Start(R"([adapter]
serial = OTHER
description = USB Serial Converter
[adapter]
serial = VORTAN
description = KELVOR - VORTAN
[adapter]
serial = NBSP
description = KELVOR - USB)" "\xA0" R"(to SPI
[adapter]
serial = LAST
channel_b = no
)");
  const std::vector<std::pair<std::uint16_t, bool>> cases = {
      {0, false},  // not a KELVOR adapter
      {1, false},  // B channel of one adapter and A channel of the next
      {2, true},   // VORTAN
      {4, true},   // a non-breaking space in the description
      {6, false},  // the last record: no B channel after it
      {7, false},  // past the end
  };
  for (const auto& [index, supported] : cases) EXPECT_EQ(model_->IsSupportedAdapter(index), supported) << index;
  EXPECT_EQ(CTalqModell::CleanDescription("KELVOR\xA0-\xA0USB"), "KELVOR - USB");
}

TEST_F(TalqModellTest, SetHwaAdoptsTheAddressOnlyWhenTheCommandWentThrough) {
  Start();
  OpenDefaultAdapter();
  Channel(0).FailWrites(d2xx::kIoError, 1);
  EXPECT_EQ(model_->SetHWA(3), d2xx::kIoError);
  EXPECT_EQ(model_->GetHWA(), 0);
  EXPECT_EQ(model_->SetHWA(255), d2xx::kOk);
  EXPECT_EQ(model_->GetHWA(), 255);
}

TEST_F(TalqModellTest, ReadSamplesFillsRecordsStampsThemAndLeavesTheReservedBytes) {
  Start();
  OpenDefaultAdapter();
  ASSERT_EQ(model_->SetHWA(255), d2xx::kOk);
  for (int channel : {0, 1}) {
    _STRUCT_ROHWERTE records[2];
    std::memset(records, 0xA5, sizeof records);
    int count = 2;
    std::uint32_t now = 40;
    ASSERT_EQ(model_->ReadSamples(channel, records, count, [&now] { return now++; }), d2xx::kOk);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0].TimeStamp, 40u);
    EXPECT_EQ(records[1].TimeStamp, 41u);
    for (const auto& record : records) {
      for (const auto* reserved : {record.Reserved1, record.Reserved2, record.Reserved3}) {
        EXPECT_EQ(std::memcmp(reserved, "\xA5\xA5\xA5\xA5", 4), 0);
      }
      EXPECT_NE(record.Vector, 0) << "a live signal";
    }
    if (channel == 0) {
      EXPECT_EQ(records[0].ConfigWord, 0u);
    } else {
      EXPECT_EQ(records[0].MeasValue, static_cast<std::int64_t>(0xA5A5A5A5A5A5A5A5)) << "no MVAL on channel 1";
      std::uint32_t cfg1 = 0;
      ASSERT_EQ(model_->ReadRegister32(1, 0x0C, cfg1), d2xx::kOk);
      EXPECT_EQ(records[0].ConfigWord, cfg1);
    }
    count = 1;
    ASSERT_EQ(model_->ReadSamples(channel, records, count), d2xx::kOk);
    EXPECT_EQ(records[0].TimeStamp, 40u) << "without a clock the stamp stays as it was";
  }
}

// An empty bus answers with every bit set; what the chip's identification shows is never taken
// for data, an EEPROM image or a programming that worked.
TEST_F(TalqModellTest, AChipThatStopsAnsweringIsAFailureNotData) {
  Start();
  OpenDefaultAdapter();
  for (int channel : {0, 1}) {
    SCOPED_TRACE(channel);
    Channel(channel).SetChipSilent(true);
    _STRUCT_ROHWERTE records[3];
    int count = 3;
    EXPECT_EQ(model_->ReadSamples(channel, records, count), CTalqModell::kChipSilent);
    EXPECT_EQ(count, 0);
    ChipConfigImage image;
    EXPECT_EQ(model_->ReadEepromImage(channel, image), CTalqModell::kChipSilent);
    EXPECT_EQ(model_->ProgramEepromImage(channel, ChipConfigImage::FromWords(1, 2, 3, 4, 5)), CTalqModell::kChipSilent);
    EXPECT_EQ(model_->CheckChipAnswers(channel), CTalqModell::kChipSilent);
    EXPECT_EQ(model_->ErrorText(channel, CTalqModell::kChipSilent),
              "The chip does not answer: every bit of its reply is set.");
    Channel(channel).SetChipSilent(false);
    EXPECT_EQ(model_->CheckChipAnswers(channel), d2xx::kOk);
  }
}

TEST_F(TalqModellTest, ReadSamplesStopsAtTheFirstFailureAndCountsWhatWasRead) {
  Start();
  OpenDefaultAdapter();
  _STRUCT_ROHWERTE records[3];
  Channel(0).FailReads(d2xx::kIoError, 1, 1);
  int count = 3;
  EXPECT_EQ(model_->ReadSamples(0, records, count), d2xx::kIoError);
  EXPECT_EQ(count, 1);
  count = 0;
  EXPECT_EQ(model_->ReadSamples(0, records, count), CTalqModell::kNoBridgeForChannel) << "nothing asked, nothing read";
  count = 1;
  EXPECT_EQ(model_->ReadSamples(2, records, count), CTalqModell::kNoBridgeForChannel);
  EXPECT_EQ(count, 0);
}

TEST_F(TalqModellTest, ChannelOneSampleReadsItsRegistersInOrderWithoutMval) {
  Start();
  OpenDefaultAdapter();
  backend_->Tap().SetRecording(true);
  _STRUCT_ROHWERTE record;
  int count = 1;
  ASSERT_EQ(model_->ReadSamples(1, &record, count), d2xx::kOk);
  // The first 36-byte stream of each read is its RD0 word; the address is its second byte.
  std::vector<int> addresses;
  for (const auto& write : backend_->Tap().Entries('B', 'W')) {
    if (write.bytes.size() != 36) continue;
    std::uint16_t word = 0;
    for (int bit = 0; bit < 16; ++bit) word = static_cast<std::uint16_t>((word << 1) | ((write.bytes[1 + 2 * bit] >> 1) & 1));
    if ((word >> 13) == 0b110) addresses.push_back(word & 0xFF);
  }
  EXPECT_EQ(addresses, (std::vector<int>{0x04, 0x14, 0x18, 0x24, 0x28, 0x30, 0x0C}));
}

TEST(DecodeSample, DecodesEveryFieldOfTheMeasurementRegisters) {
  MeasurementRegisters registers{.Mval = 0xFFFFFFF8, .Cnt = 0x00000104, .CntrlG = 0x03FF0401, .CntrlO = 0x1FFF0001,
                                 .Adc = 0xF0001234, .Cadc = 0x80050003, .Vel2 = 0xFFFE3FFF, .Cfg1 = 0x0000A000};
  _STRUCT_ROHWERTE record{};
  DecodeSample(0, registers, record);
  EXPECT_EQ(record.MeasValue, -2);
  EXPECT_EQ(record.CountValue, 65);
  EXPECT_EQ(record.SinGain, 0x3FF);
  EXPECT_EQ(record.CosGain, 0x401);
  EXPECT_EQ(record.SinOffset, -1);
  EXPECT_EQ(record.CosOffset, 1);
  EXPECT_EQ(record.SinAdc, 0xF000);
  EXPECT_EQ(record.CosAdc, 0x1234);
  EXPECT_EQ(record.SinCorrAdc, -5);
  EXPECT_EQ(record.CosCorrAdc, 3);
  EXPECT_EQ(record.Phase, 0x3FFF);
  EXPECT_EQ(record.Vector, -2);
  EXPECT_EQ(record.ConfigWord, 0u);
  DecodeSample(1, registers, record);
  EXPECT_EQ(record.ConfigWord, 0x0000A000u);
}

TEST_F(TalqModellTest, ConfigurationRegistersRoundTrip) {
  Start();
  OpenDefaultAdapter();
  const ChipConfigImage written = ChipConfigImage::FromWords(0x3F771049, 0x00141164, 0x04000400, 0, 0x1234);
  for (int channel : {0, 1}) {
    ASSERT_EQ(model_->WriteConfigRegisters(channel, written), d2xx::kOk);
    ChipConfigImage read;
    ASSERT_EQ(model_->ReadConfigRegisters(channel, read), d2xx::kOk);
    EXPECT_EQ(read.Word(0), written.Word(0)) << channel;
    EXPECT_EQ(read.Word(4), written.Word(4)) << channel;
  }
}

TEST_F(TalqModellTest, EepromProgramThenReadRoundTrip) {
  Start();
  OpenDefaultAdapter();
  Chip(0).Eeprom().Bytes()[0] = 0x00;
  const ChipConfigImage image = ChipConfigImage::FromWords(0x11223344, 0x55667788, 0x04000400, 0x00010002, 0xCAFE);
  ASSERT_EQ(model_->ProgramEepromImage(0, image), d2xx::kOk);
  EXPECT_EQ(Chip(0).Eeprom().Bytes()[0], 0x99);
  ChipConfigImage read;
  ASSERT_EQ(model_->ReadEepromImage(0, read), d2xx::kOk);
  EXPECT_EQ(read, image);
}

// The marker that declares the EEPROM programmed goes last, so a run cut short at any write leaves
// the marker as it was; a series that failed is still closed.
TEST_F(TalqModellTest, EepromProgrammingCutShortNeverLeavesAPartialImageMarkedValid) {
  Start();
  OpenDefaultAdapter();
  auto& eeprom = Chip(0).Eeprom();
  const ChipConfigImage image = ChipConfigImage::FromWords(1, 2, 3, 4, 5);
  // The image's nine write series (opener, bytes, closer) take writes 1-38, the marker's 39-41;
  // the write that fails is an opener or a byte.
  for (const int failingWrite : {1, 2, 14, 37, 40}) {
    SCOPED_TRACE(failingWrite);
    eeprom.Bytes()[0] = 0x00;
    Channel(0).FailWrites(d2xx::kIoError, 1, failingWrite - 1);
    EXPECT_EQ(model_->ProgramEepromImage(0, image), d2xx::kIoError);
    EXPECT_EQ(eeprom.Bytes()[0], 0x00) << "no marker without the whole image";
    EXPECT_EQ(eeprom.ReadAccessWord() & (sim::ChipEeprom::kWriteEnabled << 8), 0u) << "the series was closed";
  }
  Channel(0).FailWrites(d2xx::kOk);
  ASSERT_EQ(model_->ProgramEepromImage(0, image), d2xx::kOk);
  EXPECT_EQ(eeprom.Bytes()[0], 0x99);
}

TEST_F(TalqModellTest, EepromProgrammingIsConfirmedByReadingBack) {
  Start();
  OpenDefaultAdapter();
  // Every byte write is refused: the access word's writes go through, the EEPROM keeps its bytes.
  Chip(0).Eeprom().Bytes()[0x0C] = 0x77;
  Chip(0).Eeprom().SetWriteProtected(true);
  EXPECT_EQ(model_->ProgramEepromImage(0, ChipConfigImage::FromWords(1, 2, 3, 4, 5)), CTalqModell::kEepromReadBackDiffers);
  EXPECT_EQ(model_->ErrorText(0, CTalqModell::kEepromReadBackDiffers), "The EEPROM does not hold what was written to it.");
}

TEST_F(TalqModellTest, CalibrationToggleStartsAndStopsTheMorvaCalibration) {
  Start();
  OpenDefaultAdapter();
  ASSERT_EQ(model_->ToggleCalibration(1), d2xx::kOk);
  std::uint32_t cfg1 = 0;
  ASSERT_EQ(model_->ReadRegister32(1, 0x0C, cfg1), d2xx::kOk);
  EXPECT_NE(cfg1 & 0x80000000u, 0u);
  ASSERT_EQ(model_->ToggleCalibration(1), d2xx::kOk);
  std::uint32_t state = 0;
  ASSERT_EQ(model_->ReadRegister32(1, 0x54, state), d2xx::kOk);
  EXPECT_EQ(state, 1u << 24) << "stopped before the data were ready";
}

TEST_F(TalqModellTest, BridgeVersionsComeFromBothLibraries) {
  Start();
  bridge::DllVersionInfo vosk{}, vosksw{};
  model_->GetBridgeVersions(vosk, vosksw);
  EXPECT_EQ(std::vector<std::uint32_t>({vosk.MajorVersion, vosk.MinorVersion, vosk.BuildNumber}),
            (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<std::uint32_t>({vosksw.MajorVersion, vosksw.MinorVersion, vosksw.BuildNumber}),
            (std::vector<std::uint32_t>{1, 2, 1}));
  model_->UnloadBridgeLibraries();
  model_->GetBridgeVersions(vosk, vosksw);
  EXPECT_EQ(vosk.Size, 0xCCCCCCCCu);
  EXPECT_EQ(model_->CreateDeviceList(), CTalqModell::kNoBridgeForChannel);
}

}  // namespace
