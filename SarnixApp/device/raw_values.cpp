/*
 * Converts the measurement registers of one sample into the stream record's fields. The packed
 * registers are read with the chip's BitField layouts. Two local helpers handle the count
 * registers and the sign-magnitude ADC values.
 */
#include "SarnixApp/device/raw_values.h"

#include "SarnixApp/device/chip_registers.h"

namespace {

// A count register: bits 31-2, two's complement.
std::int64_t CountFrom(std::uint32_t word) { return static_cast<std::int32_t>(word) >> 2; }

// Corrected ADC values: a 14-bit magnitude with a separate sign bit.
std::int32_t SignMagnitude(std::uint32_t word, unsigned shift) {
  // For example, 0x8005 at shift 0 gives -5: the magnitude 5 comes from bits 13-0 and the sign
  // from bit 15. Bit 14 is ignored.
  const auto magnitude = static_cast<std::int32_t>((word >> shift) & 0x3FFF);
  return (word >> (shift + 15)) & 1 ? -magnitude : magnitude;
}

}  // namespace

void DecodeSample(int channel, const MeasurementRegisters& r, _STRUCT_ROHWERTE& record) {
  // TimeStamp is not set here.
  record.CosAdc = static_cast<std::uint16_t>(chip::kAdcCos.Get(r.Adc));
  record.SinAdc = static_cast<std::uint16_t>(chip::kAdcSin.Get(r.Adc));
  if (channel == 0) record.MeasValue = CountFrom(r.Mval);
  // The cast to a signed type makes the shift keep the sign, so 0xFFFFFFFC gives -1 and 0x00000010
  // gives 4.
  record.CountValue = CountFrom(r.Cnt);
  record.SinOffset = chip::kCntrlOSin.GetSigned(r.CntrlO);
  record.SinGain = static_cast<std::int32_t>(chip::kCntrlGSin.Get(r.CntrlG));
  record.CosOffset = chip::kCntrlOCos.GetSigned(r.CntrlO);
  record.CosGain = static_cast<std::int32_t>(chip::kCntrlGCos.Get(r.CntrlG));
  record.Phase = chip::kVel2Phase.GetSigned(r.Vel2);
  record.Vector = chip::kVel2Vector.GetSigned(r.Vel2);
  record.SinCorrAdc = SignMagnitude(r.Cadc, 16);
  record.CosCorrAdc = SignMagnitude(r.Cadc, 0);
  record.ConfigWord = channel == 1 ? r.Cfg1 : 0;
}
