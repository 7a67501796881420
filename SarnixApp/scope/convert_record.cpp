#include "SarnixApp/scope/convert_record.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int kTaliqChannel = 0;
constexpr int kMorvaChannel = 1;

constexpr double kTwoPow31 = 2147483648.0;
constexpr double kTwoPow32 = 4294967296.0;

// Taliq: ADC samples are 2^-13 of full scale, controller outputs 2^-14; full scale is 1.5 V.
constexpr double kTaliqAdcStep = 0.0001220703125;        // 2^-13
constexpr double kTaliqControllerStep = 0.00006103515625;  // 2^-14
constexpr double kTaliqGainStep = 0.00048828125;         // 2^-11
constexpr double kTaliqFullScaleV = 1.5;

// Morva: 2.5 V reference, divided by the PGA gain selected in CFG1 bits 15-12.
constexpr double kMorvaReferenceV = 2.5;
constexpr std::array<int, 16> kMorvaPgaGain = {1,  2,  3,  4,  6,  8,  12,  16,
                                               24, 32, 48, 64, 96, 128, 255, 255};

constexpr double kMilli = 1000.0;

// The chips count in 64 bits; the displays work modulo 2^31 and keep the sign.
double CountModulo(std::int64_t count) { return static_cast<double>(count % 2147483648LL); }

// The read-out stores the 16-bit ADC samples unsigned; they are two's complement.
std::int16_t Signed16(std::uint16_t sample) { return static_cast<std::int16_t>(sample); }
// Phase and vector are read as unsigned words, so a negative word becomes a large count.
double Unsigned32(std::int32_t word) { return static_cast<std::uint32_t>(word); }

int MorvaPgaGain(std::uint32_t configWord) { return kMorvaPgaGain[(configWord >> 12) & 0xF]; }

double MorvaOffsetMv(std::int32_t offset, std::int32_t gain) {
  if (gain < 1) return 0.0;
  return (kMorvaReferenceV / gain) * (offset * -4.0 / 65536.0) * kMilli;
}

double MorvaGain(std::int32_t gain) {
  // The sum is a 32-bit integer (wrapping instead of overflowing on a damaged record); only the
  // quotient is fractional, so a gain word of 0 gives 0.5.
  const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(gain) + 1024u);
  return sum / 2048.0;
}

double Magnitude(double x, double y) { return std::sqrt(x * x + y * y); }

void ConvertTaliq(const _STRUCT_ROHWERTE& raw, _STRUCT_WERTE_CALC& v) {
  const auto adcMv = [](double sample) {
    return sample * kTaliqAdcStep * kTaliqFullScaleV * kMilli;
  };
  const auto controllerMv = [](double word) {
    return word * kTaliqControllerStep * kTaliqFullScaleV * kMilli;
  };
  v.Value(kSineAdc) = adcMv(Signed16(raw.SinAdc));
  v.Value(kCosineAdc) = adcMv(Signed16(raw.CosAdc));
  v.Value(kMeasValue) = CountModulo(raw.MeasValue);
  v.Value(kCountValue) = CountModulo(raw.CountValue);
  v.Value(kSineOffset) = controllerMv(raw.SinOffset);
  v.Value(kCosineOffset) = controllerMv(raw.CosOffset);
  v.Value(kSineGain) = raw.SinGain * kTaliqGainStep + 0.5;
  v.Value(kCosineGain) = raw.CosGain * kTaliqGainStep + 0.5;
  v.Value(kPhase) = Unsigned32(raw.Phase);
  v.Value(kSineCorrAdc) = controllerMv(raw.SinCorrAdc);
  v.Value(kCosineCorrAdc) = controllerMv(raw.CosCorrAdc);
  v.Value(kAbsoluteXY) = Magnitude(v.Value(kSineCorrAdc), v.Value(kCosineCorrAdc));
  v.Value(kVector) = Unsigned32(raw.Vector);
}

void ConvertMorva(const _STRUCT_ROHWERTE& raw, _STRUCT_WERTE_CALC& v) {
  const int fullScaleCounts = MorvaPgaGain(raw.ConfigWord) << 11;
  const auto adcMv = [fullScaleCounts](double sample) {
    return sample * kMorvaReferenceV / fullScaleCounts * kMilli;
  };
  v.Value(kSineAdc) = adcMv(Signed16(raw.SinAdc));
  v.Value(kCosineAdc) = adcMv(Signed16(raw.CosAdc));
  v.Value(kMeasValue) = 0.0;  // the module has no measured value
  v.Value(kCountValue) = CountModulo(raw.CountValue);
  v.Value(kSineOffset) = MorvaOffsetMv(raw.SinOffset, raw.SinGain);
  v.Value(kCosineOffset) = MorvaOffsetMv(raw.CosOffset, raw.CosGain);
  v.Value(kSineGain) = MorvaGain(raw.SinGain);
  v.Value(kCosineGain) = MorvaGain(raw.CosGain);
  v.Value(kPhase) = Unsigned32(raw.Phase);
  v.Value(kVector) = Unsigned32(raw.Vector);
  v.Value(kSineCorrAdc) = adcMv(raw.SinCorrAdc);
  v.Value(kCosineCorrAdc) = adcMv(raw.CosCorrAdc);
  v.Value(kAbsoluteXY) = Magnitude(v.Value(kSineCorrAdc), v.Value(kCosineCorrAdc));
}

// The step between two count values modulo 2^31, folded into -2^31 ... 2^31 - 1 so that a count
// passing the wrap still yields the true step.
double CountDifference(double current, double previous) {
  double difference = current - previous;
  if (difference < -kTwoPow31) difference += kTwoPow32;
  if (difference >= kTwoPow31) difference -= kTwoPow32;
  return difference;
}

}  // namespace

std::uint32_t _STRUCT_WERTE_CALC::TimeStamp() const {
  std::uint32_t stamp;
  std::memcpy(&stamp, &Slot[0], sizeof stamp);
  return stamp;
}

void ConvertRecord(int channel, const _STRUCT_ROHWERTE& raw, _STRUCT_WERTE_CALC& out,
                   const _STRUCT_WERTE_CALC* previous) {
  if (channel == kTaliqChannel) {
    ConvertTaliq(raw, out);
  } else if (channel == kMorvaChannel) {
    ConvertMorva(raw, out);
  } else {
    return;
  }
  out.Slot[0] = 0.0;
  std::memcpy(&out.Slot[0], &raw.TimeStamp, sizeof raw.TimeStamp);
  if (previous != nullptr) {
    out.Value(kCountDifference) =
        CountDifference(out.Value(kCountValue), previous->Value(kCountValue));
  }
}
