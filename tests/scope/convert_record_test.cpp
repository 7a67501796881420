// Conversion of raw records into physical values: the scaling of both chips, the field widths the
// conversion reads, the count difference across the 2^31 wrap, and the slots it must not touch.
#include "SarnixApp/scope/convert_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr int kTaliq = 0;
constexpr int kMorva = 1;

_STRUCT_ROHWERTE ZeroRecord() {
  _STRUCT_ROHWERTE raw;
  std::memset(&raw, 0, sizeof raw);
  return raw;
}

_STRUCT_WERTE_CALC FilledWith(double value) {
  _STRUCT_WERTE_CALC calc;
  for (double& slot : calc.Slot) slot = value;
  return calc;
}

std::uint32_t WithMorvaGainCode(unsigned code) {
  // The neighbouring bits are set so that a misplaced field shows.
  return 0xFFFF0FFFu | (code << 12);
}

TEST(ConvertRecordTest, TaliqScalesEveryField) {
  _STRUCT_ROHWERTE raw = ZeroRecord();
  raw.SinAdc = 8192;
  raw.CosAdc = 0xE000;  // -8192 as a signed sample
  raw.MeasValue = -(2147483648LL + 5);
  raw.CountValue = 2147483648LL * 3 + 7;
  raw.SinOffset = 16384;
  raw.CosOffset = -8192;
  raw.SinGain = 2048;
  raw.CosGain = 0;
  raw.Phase = -1;
  raw.Vector = 0x7FFF;
  raw.SinCorrAdc = 12288;
  raw.CosCorrAdc = 16384;

  _STRUCT_WERTE_CALC v{};
  ConvertRecord(kTaliq, raw, v, nullptr);

  EXPECT_DOUBLE_EQ(v.Value(kSineAdc), 1500.0);
  EXPECT_DOUBLE_EQ(v.Value(kCosineAdc), -1500.0);
  EXPECT_DOUBLE_EQ(v.Value(kMeasValue), -5.0) << "remainder keeps the sign";
  EXPECT_DOUBLE_EQ(v.Value(kCountValue), 7.0);
  EXPECT_DOUBLE_EQ(v.Value(kSineOffset), 1500.0);
  EXPECT_DOUBLE_EQ(v.Value(kCosineOffset), -750.0);
  EXPECT_DOUBLE_EQ(v.Value(kSineGain), 1.5);
  EXPECT_DOUBLE_EQ(v.Value(kCosineGain), 0.5);
  EXPECT_DOUBLE_EQ(v.Value(kPhase), 4294967295.0) << "read as unsigned 32-bit";
  EXPECT_DOUBLE_EQ(v.Value(kVector), 32767.0);
  EXPECT_DOUBLE_EQ(v.Value(kSineCorrAdc), 1125.0);
  EXPECT_DOUBLE_EQ(v.Value(kCosineCorrAdc), 1500.0);
  EXPECT_DOUBLE_EQ(v.Value(kAbsoluteXY), 1875.0);
}

TEST(ConvertRecordTest, MorvaAdcValuesFollowThePgaGain) {
  struct Case {
    unsigned gainCode;
    double expectedMv;  // for a sample of 2048
  };
  const Case cases[] = {
      {0, 2500.0},
      {13, 19.53125},
      {14, 2500.0 / 255},
      {15, 2500.0 / 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gainCode);
    _STRUCT_ROHWERTE raw = ZeroRecord();
    raw.ConfigWord = WithMorvaGainCode(c.gainCode);
    raw.SinAdc = 2048;
    raw.CosAdc = static_cast<std::uint16_t>(-2048);
    raw.SinCorrAdc = 2048;
    _STRUCT_WERTE_CALC v{};
    ConvertRecord(kMorva, raw, v, nullptr);
    EXPECT_DOUBLE_EQ(v.Value(kSineAdc), c.expectedMv);
    EXPECT_DOUBLE_EQ(v.Value(kCosineAdc), -c.expectedMv);
    EXPECT_DOUBLE_EQ(v.Value(kSineCorrAdc), c.expectedMv);
  }
}

TEST(ConvertRecordTest, MorvaOffsetNeedsAGainOfAtLeastOne) {
  _STRUCT_ROHWERTE raw = ZeroRecord();
  raw.MeasValue = 1234;
  raw.SinGain = 0;
  raw.SinOffset = 4096;
  raw.CosGain = 1;
  raw.CosOffset = -16384;
  _STRUCT_WERTE_CALC v = FilledWith(99.0);
  ConvertRecord(kMorva, raw, v, nullptr);

  EXPECT_DOUBLE_EQ(v.Value(kSineOffset), 0.0);
  EXPECT_DOUBLE_EQ(v.Value(kSineGain), 0.5);
  EXPECT_DOUBLE_EQ(v.Value(kCosineOffset), 2500.0);
  EXPECT_DOUBLE_EQ(v.Value(kCosineGain), 1025.0 / 2048);
  EXPECT_DOUBLE_EQ(v.Value(kMeasValue), 0.0) << "the module has no measured value";
}

TEST(ConvertRecordTest, CountDifferenceGivesTheTrueStepAcrossTheWrap) {
  constexpr std::int64_t kNearTop = 2147483648LL - 8;
  struct Case {
    std::int64_t previous;
    std::int64_t current;
    double difference;
  };
  const Case cases[] = {
      {kNearTop, -kNearTop, 16.0},
      {-kNearTop, kNearTop, -16.0},
      {100, 97, -3.0},
  };
  for (int channel : {kTaliq, kMorva}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "channel " << channel << ", " << c.previous << " -> "
                                        << c.current);
      _STRUCT_ROHWERTE raw = ZeroRecord();
      raw.CountValue = c.previous;
      _STRUCT_WERTE_CALC previous{};
      ConvertRecord(channel, raw, previous, nullptr);
      raw.CountValue = c.current;
      _STRUCT_WERTE_CALC current{};
      ConvertRecord(channel, raw, current, &previous);
      EXPECT_DOUBLE_EQ(current.Value(kCountDifference), c.difference);
    }
  }
}

TEST(ConvertRecordTest, CarriesTheTimeStampAndLeavesTheSlotsItDoesNotOwn) {
  constexpr double kUntouched = -77.0;
  for (int channel : {kTaliq, kMorva}) {
    SCOPED_TRACE(channel);
    _STRUCT_WERTE_CALC v = FilledWith(kUntouched);
    _STRUCT_ROHWERTE raw = ZeroRecord();
    raw.TimeStamp = 0xC0FFEE;
    ConvertRecord(channel, raw, v, nullptr);
    EXPECT_EQ(v.TimeStamp(), 0xC0FFEEu);
    EXPECT_EQ(v.Value(3), kUntouched) << "value index 3";
    EXPECT_EQ(v.Value(kCountDifference), kUntouched) << "no previous record";
    EXPECT_EQ(v.Value(kSineAdc), 0.0);
  }
}

TEST(ConvertRecordTest, OtherChannelsLeaveTheRecordUnchanged) {
  _STRUCT_ROHWERTE raw = ZeroRecord();
  raw.SinAdc = 8192;
  raw.CountValue = 5;
  const _STRUCT_WERTE_CALC previous{};
  for (int channel : {-1, 2}) {
    SCOPED_TRACE(channel);
    const _STRUCT_WERTE_CALC before = FilledWith(3.0);
    _STRUCT_WERTE_CALC v = before;
    ConvertRecord(channel, raw, v, &previous);
    EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  }
}

}  // namespace
