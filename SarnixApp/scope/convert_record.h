// Conversion of a raw measured-value record into physical values, shared by the value
// calculation and the export.
#pragma once

#include <cstdint>

#include "SarnixApp/device/raw_values.h"

// Value indices: which value of a calculated record is meant. Index 3 is unused.
enum ValueIndex : int {
  kSineAdc = 0,
  kSineOffset = 1,
  kSineGain = 2,
  kSineCorrAdc = 4,
  kCosineAdc = 5,
  kCosineOffset = 6,
  kCosineGain = 7,
  kCosineCorrAdc = 8,
  kAbsoluteXY = 9,
  kPhase = 10,
  kVector = 11,
  kMeasValue = 12,
  kCountValue = 13,
  kCountDifference = 14,
};

// Physical values of one raw record. Slot 0 is the time stamp (a 32-bit unsigned value in its
// first half); slot k + 1 holds value index k.
struct _STRUCT_WERTE_CALC {
  double Slot[16];

  double& Value(int valueIndex) { return Slot[valueIndex + 1]; }
  double Value(int valueIndex) const { return Slot[valueIndex + 1]; }
  std::uint32_t TimeStamp() const;
};
static_assert(sizeof(_STRUCT_WERTE_CALC) == 128);

// Channel 0 converts a Taliq record, channel 1 a Morva record, time stamp included; any other
// channel leaves `out` unchanged. With a previous record the count difference to it is filled in,
// otherwise that value keeps what `out` held. Value index 3 is never written.
void ConvertRecord(int channel, const _STRUCT_ROHWERTE& raw, _STRUCT_WERTE_CALC& out,
                   const _STRUCT_WERTE_CALC* previous);
