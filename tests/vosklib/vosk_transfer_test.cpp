// CVOSK register transfers: the command blocks on the bus byte for byte, the decoding of the
// answers, round trips through the emulated Taliq chip, and failures.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/vosklib/support/bridge_test_support.h"
#include "vosklib/mpsse_block.h"
#include "vosklib/vosk.h"

namespace {

using bridge_test::BridgePtr;
using bridge_test::Bytes;
using bridge_test::SimulatedBus;
using bridge_test::ToHex;
using Transfer = std::function<d2xx::Status(CVOSK&)>;

// Value 255 leaves the HWA bit clear (C0 08). A value of 0 sets it (D0 08), and other values add
// their low four bits (5 gives D5).
constexpr std::uint8_t kNoHwa = 255;
constexpr std::uint8_t kScratchRegister = 0x1C;  // RSV: any value reads back unchanged
constexpr std::uint8_t kWaitAfterRd0 = 22;        // the program's default: the chip has its register ready

class VoskTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(vosk->CreateFTDIDeviceList(&list), 0u);
    // 10 MHz: within the chip's SPI clock limit.
    ASSERT_EQ(vosk->OpenBySN("SX240001A", &list, 2, 0x08), 0u);
    // The trace and log are cleared so that checks see only the transfer, not the open in SetUp.
    Forget();
  }
  void TearDown() override { vosk->DeleteFTDIDevicesList(&list); }

  // Both records are cleared: the written bytes that Writes returns and the driver call log.
  void Forget() {
    bus.ClearTrace();
    bus.Log().Clear();
  }
  // The one block the transfer wrote, after checking it was one write and one read of
  // `answerSize` bytes.
  Bytes RunAndTakeBlock(const Transfer& transfer, std::uint32_t answerSize) {
    Forget();
    EXPECT_EQ(transfer(*vosk), 0u);
    const auto writes = bus.Writes('A');
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_EQ(bus.Log().Calls().back(), "Read " + std::to_string(answerSize));
    // An empty block is returned when nothing was written, so the comparison fails instead of
    // indexing an empty vector.
    return writes.empty() ? Bytes{} : writes.front();
  }

  SimulatedBus bus;
  BridgePtr<CVOSK> vosk{CVOSK_CreateInstance()};
  _VOSK_DEVLIST list;
};

// The pieces of a block: framed SPI words as "C0 08", start and end pieces of the high byte, and
// pauses (deselect pieces beyond the one that closes each word).
struct BlockShape {
  std::vector<std::string> words;
  int starts = 0;
  int ends = 0;
  int pauses = 0;
};

// The walk moves in three-byte pieces, except a 31 piece, which is five bytes. After 31 01 00 come
// the two word bytes, taken as the word. In the "wait 3" block, four 80 0E pieces follow C0 08.
// One of them closes the word, so pauses is 3.
BlockShape Shape(const Bytes& block) {
  BlockShape shape;
  int deselects = 0;
  for (std::size_t i = 0; i < block.size();) {
    if (block[i] == 0x31) {
      shape.words.push_back(ToHex(std::span(block).subspan(i + 3, 2)));
      i += 5;
      continue;
    }
    // The 82 00 pieces count as pass starts; any other 82 piece, such as 82 08, counts as an end.
    if (block[i] == 0x82) (block[i + 1] == 0x00 ? shape.starts : shape.ends)++;
    // Only 80 0E counts as a deselect, which matches the 0x08 idle low bits the fixture opens
    // with.
    if (block[i] == 0x80 && block[i + 1] == 0x0E) ++deselects;
    i += 3;
  }
  shape.pauses = deselects - static_cast<int>(shape.words.size());
  return shape;
}

// The hex is split into two-byte word strings; an odd trailing byte is dropped.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  const Bytes bytes = bridge_test::FromHex(text);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    words.push_back(ToHex(std::span(bytes).subspan(i, 2)));
  }
  return words;
}

TEST(MpsseAnswer, EachRegisterTakesItsLowHalfFromItsOwnReadAndItsHighHalfFromTheNextWord) {
  const Bytes answer = bridge_test::FromHex("10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D");
  std::array<std::uint32_t, 3> values{};
  mpsse::DecodeRegisterValues(answer, values);
  // Words are read high byte first. Register i takes its low half from word 2i+1 and its high half
  // from word 2i+2, and word 0 is unused. Example: 12 13 gives low 0x1213, 14 15 gives high
  // 0x1415, so the value is 0x14151213.
  EXPECT_EQ(values, (std::array<std::uint32_t, 3>{0x14151213, 0x18191617, 0x1C1D1A1B}));
}

// Each word goes out as 80 06 FB, then 31 01 00 and the two word bytes, then 80 0E FB, framed by
// 82 00 FF and 82 08 FF. Without passes, ReadListBurst sends no start piece, only the empty word
// and the end.
TEST_F(VoskTransfer, SendsTheDocumentedBlocksByteForByte) {
  std::uint32_t value = 0;
  std::uint16_t answer = 0;
  const struct {
    const char* name;
    Transfer transfer;
    std::uint32_t answerSize;
    const char* block;
  } cases[] = {
      {"WriteRegister8 0x0B 0x20", [](CVOSK& v) { return v.WriteRegister8(0x0B, 0x20, kNoHwa); }, 4,
       "82 00 FF 80 06 FB 31 01 00 80 0B 80 0E FB 80 06 FB 31 01 00 A0 20 80 0E FB 82 08 FF"},
      {"ReadRegister32 0x08", [&](CVOSK& v) { return v.ReadRegister32(0x08, value, kNoHwa, 0); }, 6,
       "82 00 FF 80 06 FB 31 01 00 C0 08 80 0E FB 80 06 FB 31 01 00 E0 00 80 0E FB "
       "80 06 FB 31 01 00 00 00 80 0E FB 82 08 FF"},
      {"ReadRegister32 0x08 HWA 5", [&](CVOSK& v) { return v.ReadRegister32(0x08, value, 5, 0); },
       6,
       "82 00 FF 80 06 FB 31 01 00 D5 08 80 0E FB 80 06 FB 31 01 00 F5 00 80 0E FB "
       "80 06 FB 31 01 00 15 00 80 0E FB 82 08 FF"},
      {"ReadRegister32 0x08 wait 3",
       [&](CVOSK& v) { return v.ReadRegister32(0x08, value, kNoHwa, 3); }, 6,
       "82 00 FF 80 06 FB 31 01 00 C0 08 80 0E FB 80 0E FB 80 0E FB 80 0E FB "
       "80 06 FB 31 01 00 E0 00 80 0E FB 80 06 FB 31 01 00 00 00 80 0E FB 82 08 FF"},
      {"WriteRegister16 0x0B 0xA1B2 HWA 5",
       [](CVOSK& v) { return v.WriteRegister16(0x0B, 0xA1B2, 5); }, 8,
       "82 00 FF 80 06 FB 31 01 00 95 0B 80 0E FB 80 06 FB 31 01 00 B5 B2 80 0E FB "
       "80 06 FB 31 01 00 95 0C 80 0E FB 80 06 FB 31 01 00 B5 A1 80 0E FB 82 08 FF"},
      {"SPIAccess 0x1234", [&](CVOSK& v) { return v.SPIAccess(0x1234, answer); }, 2,
       "82 00 FF 80 06 FB 31 01 00 12 34 80 0E FB 82 08 FF"},
      {"ReadListRegister of none",
       [](CVOSK& v) { return v.ReadListRegister(nullptr, nullptr, 0, kNoHwa, 0); }, 2,
       "82 00 FF 80 06 FB 31 01 00 00 00 80 0E FB 82 08 FF"},
      {"ReadListBurst of no pass",
       [](CVOSK& v) {
         const std::uint8_t registers[] = {0x08};
         return v.ReadListBurst(registers, nullptr, 1, 0, kNoHwa, 0);
       },
       2, "80 06 FB 31 01 00 00 00 80 0E FB 82 08 FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToHex(RunAndTakeBlock(c.transfer, c.answerSize)), c.block);
  }
}

// The block size works out to 3 bytes per start, 3 for the end, 11 per word and 3 per pause.
// Example: a capped ReadRegister32 is 3 + 3 + 3×11 + 72×3 = 255, and ReadListBurst of 2×2 is 2×3 +
// 3 + 9×11 = 108.
TEST_F(VoskTransfer, BuildsBlocksOfTheRightWordsPausesAndSize) {
  std::uint32_t values[8] = {};
  const std::uint8_t list3[] = {0x08, 0x20, 0x24};
  const std::uint8_t list2[] = {0x08, 0x20};
  const std::uint8_t list1[] = {0x08};
  const struct {
    const char* name;
    Transfer transfer;
    std::uint32_t answerSize;
    std::size_t blockSize;
    const char* words;
    int starts;
    int pauses;
  } cases[] = {
      {"WriteRegister32 least significant byte first",
       [](CVOSK& v) { return v.WriteRegister32(0x0B, 0xA1B2C3D4, kNoHwa); }, 16, 94,
       "80 0B A0 D4 80 0C A0 C3 80 0D A0 B2 80 0E A0 A1", 1, 0},
      {"WriteRegister32 wraps the address",
       [](CVOSK& v) { return v.WriteRegister32(0xFE, 0x04030201, kNoHwa); }, 16, 94,
       "80 FE A0 01 80 FF A0 02 80 00 A0 03 80 01 A0 04", 1, 0},
      {"WriteRegister16 wraps the address",
       [](CVOSK& v) { return v.WriteRegister16(0xFF, 0xBBAA, kNoHwa); }, 8, 50,
       "80 FF A0 AA 80 00 A0 BB", 1, 0},
      {"HWA 0 sets the HWA bit", [](CVOSK& v) { return v.WriteRegister8(0x0B, 0x20, 0); }, 4, 28,
       "90 0B B0 20", 1, 0},
      {"HWA takes its low four bits", [](CVOSK& v) { return v.WriteRegister8(0x0B, 0x20, 0x1F); },
       4, 28, "9F 0B BF 20", 1, 0},
      {"HWA 0 on a read", [&](CVOSK& v) { return v.ReadRegister32(0x08, values[0], 0, 0); }, 6, 39,
       "D0 08 F0 00 10 00", 1, 0},
      {"ReadListRegister pipelines the reads",
       [&](CVOSK& v) { return v.ReadListRegister(list3, values, 3, kNoHwa, 0); }, 14, 83,
       "C0 08 E0 00 C0 20 E0 00 C0 24 E0 00 00 00", 1, 0},
      {"ReadBurst repeats one register",
       [&](CVOSK& v) { return v.ReadBurst(0x24, values, 3, kNoHwa, 0); }, 14, 83,
       "C0 24 E0 00 C0 24 E0 00 C0 24 E0 00 00 00", 1, 0},
      {"ReadListBurst opens each pass, one empty word at the end",
       [&](CVOSK& v) { return v.ReadListBurst(list2, values, 2, 2, kNoHwa, 0); }, 18, 108,
       "C0 08 E0 00 C0 20 E0 00 C0 08 E0 00 C0 20 E0 00 00 00", 2, 0},
      {"ReadRegister32 caps its pauses at 72",
       [&](CVOSK& v) { return v.ReadRegister32(0x08, values[0], kNoHwa, 100); }, 6, 255,
       "C0 08 E0 00 00 00", 1, 72},
      {"ReadListRegister does not cap its pauses",
       [&](CVOSK& v) { return v.ReadListRegister(list1, values, 1, kNoHwa, 100); }, 6, 339,
       "C0 08 E0 00 00 00", 1, 100},
      {"ReadBurst pauses after every RD0 word",
       [&](CVOSK& v) { return v.ReadBurst(0x08, values, 2, kNoHwa, 100); }, 10, 661,
       "C0 08 E0 00 C0 08 E0 00 00 00", 1, 200},
      {"ReadListBurst pauses in every pass",
       [&](CVOSK& v) { return v.ReadListBurst(list1, values, 1, 2, kNoHwa, 100); }, 10, 664,
       "C0 08 E0 00 C0 08 E0 00 00 00", 2, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes block = RunAndTakeBlock(c.transfer, c.answerSize);
    const BlockShape shape = Shape(block);
    EXPECT_EQ(block.size(), c.blockSize);
    EXPECT_EQ(shape.words, Words(c.words));
    EXPECT_EQ(shape.starts, c.starts);
    // Every block ends with exactly one end piece.
    EXPECT_EQ(shape.ends, 1);
    EXPECT_EQ(shape.pauses, c.pauses);
  }
}

// The read block is kept from one read to the next; reopening with other idle pins must not send
// the block built for the old ones.
TEST_F(VoskTransfer, AReadAfterReopeningDrivesTheNewIdlePins) {
  const std::uint8_t status[] = {0x08};
  std::uint32_t value = 0;
  const Transfer read = [&](CVOSK& v) { return v.ReadListRegister(status, &value, 1, kNoHwa, kWaitAfterRd0); };
  const auto expected = [&](std::uint8_t idleLowBits) {
    return mpsse::ReadBlock(status, 1, mpsse::PassStart::Once, kNoHwa, kWaitAfterRd0, idleLowBits).bytes;
  };
  // The same read runs twice, so the second one uses the kept block.
  EXPECT_EQ(RunAndTakeBlock(read, 6), expected(0x08));
  EXPECT_EQ(RunAndTakeBlock(read, 6), expected(0x08));
  ASSERT_EQ(vosk->CloseDevice(), 0u);
  // The only change is the idle low bits, 0x10 instead of 0x08.
  ASSERT_EQ(vosk->OpenBySN("SX240001A", &list, 2, 0x10), 0u);
  EXPECT_EQ(RunAndTakeBlock(read, 6), expected(0x10));
}

TEST_F(VoskTransfer, WritesReadBackThroughEveryReadOperation) {
  ASSERT_EQ(vosk->WriteRegister32(kScratchRegister, 0x89ABCDEF, kNoHwa), 0u);
  std::uint32_t value = 0;
  ASSERT_EQ(vosk->ReadRegister32(kScratchRegister, value, kNoHwa, kWaitAfterRd0), 0u);
  EXPECT_EQ(value, 0x89ABCDEFu);

  // The scratch bytes start as EF CD AB 89 from 0x1C upward. Writing 0x1234 at 0x1E and 0x55 at
  // 0x1D leaves EF 55 34 12, which reads 0x123455EF.
  ASSERT_EQ(vosk->WriteRegister16(kScratchRegister + 2, 0x1234, kNoHwa), 0u);
  ASSERT_EQ(vosk->WriteRegister8(kScratchRegister + 1, 0x55, kNoHwa), 0u);
  const std::uint32_t expected = 0x123455EF;

  const std::uint8_t list[] = {kScratchRegister, 0x08, kScratchRegister};
  std::uint32_t values[6] = {};
  ASSERT_EQ(vosk->ReadListRegister(list, values, 3, kNoHwa, kWaitAfterRd0), 0u);
  EXPECT_EQ(values[0], expected);
  EXPECT_EQ((values[1] >> 20) & 0xF, 9u);  // chip identification of the KV-Taliq
  EXPECT_EQ(values[2], expected);

  const std::uint8_t pair[] = {0x08, kScratchRegister};
  // With two registers and three passes, all six entries of values are filled.
  ASSERT_EQ(vosk->ReadListBurst(pair, values, 2, 3, kNoHwa, kWaitAfterRd0), 0u);
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ((values[2 * pass] >> 20) & 0xF, 9u) << pass;
    EXPECT_EQ(values[2 * pass + 1], expected) << pass;
  }

  std::uint32_t burst[3] = {};
  ASSERT_EQ(vosk->ReadBurst(kScratchRegister, burst, 3, kNoHwa, kWaitAfterRd0), 0u);
  EXPECT_EQ(burst[0], expected);
  EXPECT_EQ(burst[2], expected);
}

// The chip loads its holding register only a while after the RD0 word; the pauses after the word
// must cover that, else a word is answered from what the register held before: all ones after
// power-up, then the register read before. At 10 MHz the default chip needs 21 pauses, which the
// program's 22 just cover; with fewer the read-continue word's low half comes too early, while
// the high half, one word later, is in time.
TEST(VoskRd0Wait, TooFewPausesReadWhatTheHoldingRegisterHeldBefore) {
  constexpr std::uint32_t kCfg1 = 0x3F771048, kCfg2 = 0x00141164;  // the KV-Taliq's factory image
  struct Case {
    const char* scenario;  // channel A settings
    std::uint8_t wait;
    std::uint32_t cfg1;  // read first, at 0x0C
    std::uint32_t cfg2;  // then 0x10
  };
  const Case cases[] = {
      // Low halves of the register held before: all ones, then CFG1's.
      {"", 0, 0x3F77FFFF, 0x00141048},
      {"", 20, 0x3F77FFFF, 0x00141048},
      {"", 21, kCfg1, kCfg2},
      {"", 22, kCfg1, kCfg2},
      {"rd0_fetch_ns = 0", 0, kCfg1, kCfg2},
      {"rd0_fetch_ns = 6000", 22, 0xFFFFFFFF, kCfg1},  // both halves too early
      {"rd0_fetch_ns = 6000", 72, kCfg1, kCfg2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " wait " + std::to_string(c.wait));
    // The scenario is channel A with a Taliq chip, plus an optional rd0_fetch_ns line.
    sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(sim::ParseScenario(std::string("[adapter]\n[channel A]\nchip = taliq\n") + c.scenario, scenario, error))
        << error;
    SimulatedBus bus(scenario);
    BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());
    _VOSK_DEVLIST devices;
    ASSERT_EQ(vosk->CreateFTDIDeviceList(&devices), 0u);
    ASSERT_EQ(vosk->OpenBySN("SX240001A", &devices, 2, 0x08), 0u);
    vosk->DeleteFTDIDevicesList(&devices);
    std::uint32_t cfg1 = 0, cfg2 = 0;
    // CFG1 is read first, so a too-early CFG2 answer shows CFG1's halves.
    ASSERT_EQ(vosk->ReadRegister32(0x0C, cfg1, kNoHwa, c.wait), 0u);
    ASSERT_EQ(vosk->ReadRegister32(0x10, cfg2, kNoHwa, c.wait), 0u);
    EXPECT_EQ(cfg1, c.cfg1);
    EXPECT_EQ(cfg2, c.cfg2);
  }
}

// The RD0 word's answer is discarded. The read-continue word then brings the low half, 0xCDEF, and
// the empty word brings the high half, 0x89AB, following the same rule as DecodeRegisterValues.
TEST_F(VoskTransfer, SpiAccessMovesRawWords) {
  ASSERT_EQ(vosk->WriteRegister32(kScratchRegister, 0x89ABCDEF, kNoHwa), 0u);
  std::uint16_t answer = 0;
  ASSERT_EQ(vosk->SPIAccess(0xC000 | kScratchRegister, answer), 0u);  // RD0
  ASSERT_EQ(vosk->SPIAccess(0xE000, answer), 0u);                     // read-continue
  EXPECT_EQ(answer, 0xCDEF);
  ASSERT_EQ(vosk->SPIAccess(0x0000, answer), 0u);  // empty
  EXPECT_EQ(answer, 0x89AB);
}

TEST(VoskTransferFailure, LeavesTheCallersValuesUnchanged) {
  const std::uint8_t list[] = {0x08, kScratchRegister};
  const struct {
    const char* name;
    std::function<void(sim::SimulatedChannel&)> fault;
    d2xx::Status expected;
    const char* lastCall;  // how the driver calls of the transfer end
  } cases[] = {
      {"write fails", [](sim::SimulatedChannel& c) { c.FailWrites(d2xx::kIoError, 1); }, 4, "Write "},
      {"read fails", [](sim::SimulatedChannel& c) { c.FailReads(d2xx::kDeviceNotFound, 1); }, 2, "Purge 1"},
      // The read times out short: a failure of its own, and whatever comes late is thrown away.
      {"answer lost", [](sim::SimulatedChannel& c) { c.DropAnswers(1); }, 198, "Purge 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedBus bus;
    BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());
    _VOSK_DEVLIST devices;
    ASSERT_EQ(vosk->CreateFTDIDeviceList(&devices), 0u);
    ASSERT_EQ(vosk->OpenBySN("SX240001A", &devices, 2, 0x08), 0u);
    vosk->DeleteFTDIDevicesList(&devices);
    ASSERT_EQ(vosk->WriteRegister32(kScratchRegister, 0x12345678, kNoHwa), 0u);
    // The fault is armed only after the scratch write, so that write succeeds.
    c.fault(bus.Channel('A'));
    bus.Log().Clear();

    std::uint32_t values[2] = {0xDEADBEEF, 0xDEADBEEF};
    EXPECT_EQ(vosk->ReadListRegister(list, values, 2, kNoHwa, 0), c.expected);
    EXPECT_EQ(values[0], 0xDEADBEEFu);
    EXPECT_EQ(values[1], 0xDEADBEEFu);
    // A failed or short read is followed by Purge 1, so late bytes are gone before the next
    // transfer.
    EXPECT_TRUE(bus.Log().Calls().back().starts_with(c.lastCall)) << bus.Log().Calls().back();
    // The next transfer reads its own answer, not a late one of the failed transfer.
    std::uint32_t scratch = 0;
    ASSERT_EQ(vosk->ReadRegister32(kScratchRegister, scratch, kNoHwa, 22), 0u);
    EXPECT_EQ(scratch, 0x12345678u);
  }
}

// These counts return 0 without a single driver call and leave values untouched. The last row
// pairs a one-entry list with 0xFFFFFFFF passes, so its size comes from the pass count alone.
TEST_F(VoskTransfer, OversizedListsAreRefusedWithoutATransfer) {
  const std::uint8_t list[] = {0x08};
  std::uint32_t values[1] = {0xDEADBEEF};
  const unsigned huge = 0xFFFFFFFF;
  const Transfer cases[] = {
      [&](CVOSK& v) { return v.ReadListRegister(list, values, huge, kNoHwa, 255); },
      [&](CVOSK& v) { return v.ReadBurst(0x08, values, huge, kNoHwa, 255); },
      [&](CVOSK& v) { return v.ReadListBurst(list, values, huge, huge, kNoHwa, 255); },
      [&](CVOSK& v) { return v.ReadListBurst(list, values, 1, huge, kNoHwa, 255); },
  };
  for (const Transfer& transfer : cases) {
    EXPECT_EQ(transfer(*vosk), 0u);
    EXPECT_EQ(bus.Log().Calls(), std::vector<std::string>{});
    EXPECT_EQ(values[0], 0xDEADBEEFu);
  }
}

TEST_F(VoskTransfer, OnAClosedInstanceTheDriverRefusesTheWrite) {
  ASSERT_EQ(vosk->CloseDevice(), 0u);
  std::uint32_t value = 0xDEADBEEF;
  std::uint16_t answer = 0xBEEF;
  // After CloseDevice, the driver itself rejects the write with kInvalidHandle, and no value or
  // answer is overwritten.
  EXPECT_EQ(vosk->WriteRegister8(0x0B, 0x20, kNoHwa), d2xx::kInvalidHandle);
  EXPECT_EQ(vosk->ReadRegister32(0x08, value, kNoHwa, 0), d2xx::kInvalidHandle);
  EXPECT_EQ(vosk->SPIAccess(0x1234, answer), d2xx::kInvalidHandle);
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(answer, 0xBEEF);
}

}  // namespace
