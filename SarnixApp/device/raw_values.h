// The raw measured-value record of one sample of one channel, as the stream files store it.
#pragma once

#include <cstddef>
#include <cstdint>

// Little-endian, 72 bytes. The reserved bytes are never written by the read-out: they keep
// whatever the caller's buffer held.
struct _STRUCT_ROHWERTE {
  std::uint16_t CosAdc;          // register 0x24, bits 15-0
  std::uint16_t SinAdc;          // register 0x24, bits 31-16
  std::uint32_t TimeStamp;       // when the sample was read: ms since the recording started
  std::int64_t MeasValue;        // register 0x00 >> 2 (channel 0 only)
  std::int64_t CountValue;       // register 0x04 >> 2
  std::int32_t SinOffset;        // register 0x18, bits 28-16, two's complement
  std::int32_t SinGain;          // register 0x14, bits 26-16
  std::uint8_t Reserved1[4];
  std::int32_t CosOffset;        // register 0x18, bits 12-0, two's complement
  std::int32_t CosGain;          // register 0x14, bits 10-0
  std::uint8_t Reserved2[4];
  std::int32_t Phase;            // register 0x30, bits 15-0, two's complement
  std::uint8_t Reserved3[4];
  std::int32_t Vector;           // register 0x30, bits 31-16, two's complement
  std::int32_t SinCorrAdc;       // register 0x28, magnitude bits 29-16, sign bit 31
  std::int32_t CosCorrAdc;       // register 0x28, magnitude bits 13-0, sign bit 15
  std::uint32_t ConfigWord;      // channel 1: register 0x0C; channel 0: 0
};
static_assert(sizeof(_STRUCT_ROHWERTE) == 72);
static_assert(offsetof(_STRUCT_ROHWERTE, CosAdc) == 0);
static_assert(offsetof(_STRUCT_ROHWERTE, SinAdc) == 2);
static_assert(offsetof(_STRUCT_ROHWERTE, TimeStamp) == 4);
static_assert(offsetof(_STRUCT_ROHWERTE, MeasValue) == 8);
static_assert(offsetof(_STRUCT_ROHWERTE, CountValue) == 16);
static_assert(offsetof(_STRUCT_ROHWERTE, SinOffset) == 24);
static_assert(offsetof(_STRUCT_ROHWERTE, SinGain) == 28);
static_assert(offsetof(_STRUCT_ROHWERTE, Reserved1) == 32);
static_assert(offsetof(_STRUCT_ROHWERTE, CosOffset) == 36);
static_assert(offsetof(_STRUCT_ROHWERTE, CosGain) == 40);
static_assert(offsetof(_STRUCT_ROHWERTE, Reserved2) == 44);
static_assert(offsetof(_STRUCT_ROHWERTE, Phase) == 48);
static_assert(offsetof(_STRUCT_ROHWERTE, Reserved3) == 52);
static_assert(offsetof(_STRUCT_ROHWERTE, Vector) == 56);
static_assert(offsetof(_STRUCT_ROHWERTE, SinCorrAdc) == 60);
static_assert(offsetof(_STRUCT_ROHWERTE, CosCorrAdc) == 64);
static_assert(offsetof(_STRUCT_ROHWERTE, ConfigWord) == 68);

// The measurement registers of one sample as read from the chip.
struct MeasurementRegisters {
  std::uint32_t Mval = 0;    // 0x00, channel 0 only
  std::uint32_t Cnt = 0;     // 0x04
  std::uint32_t CntrlG = 0;  // 0x14
  std::uint32_t CntrlO = 0;  // 0x18
  std::uint32_t Adc = 0;     // 0x24
  std::uint32_t Cadc = 0;    // 0x28
  std::uint32_t Vel2 = 0;    // 0x30
  std::uint32_t Cfg1 = 0;    // 0x0C, channel 1 only
};

// Fills the record's fields from the registers; channel 1 leaves MeasValue as it was.
void DecodeSample(int channel, const MeasurementRegisters& registers, _STRUCT_ROHWERTE& record);
