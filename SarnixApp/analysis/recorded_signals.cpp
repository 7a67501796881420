/*
 * Turns each recorded frame into two samples with the same time, one with the sine and cosine as
 * the ADCs saw them and one with the corrected pair, so both sequences line up sample for sample.
 */
#include "SarnixApp/analysis/recorded_signals.h"

#include "SarnixApp/scope/convert_record.h"

namespace analysis {

CheckInput SignalsFromRecords(int channel, std::span<const _STRUCT_ROHWERTE> records) {
  CheckInput input;
  input.raw.reserve(records.size());
  input.corrected.reserve(records.size());
  for (const _STRUCT_ROHWERTE& record : records) {
    _STRUCT_WERTE_CALC values{};
    ConvertRecord(channel, record, values, nullptr);
    // Time stamps are taken as milliseconds here.
    const double seconds = record.TimeStamp / 1000.0;
    input.raw.push_back({seconds, values.Value(kSineAdc), values.Value(kCosineAdc)});
    input.corrected.push_back({seconds, values.Value(kSineCorrAdc), values.Value(kCosineCorrAdc)});
  }
  return input;
}

}  // namespace analysis
