#include "SarnixApp/live/live_json.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "SarnixApp/device/chip_registers.h"

namespace {

// The decimals of a printf format such as "%.2lf"; 0 without a precision.
int DecimalsOf(std::string_view format) {
  const std::size_t point = format.find('.');
  int decimals = 0;
  if (point != std::string_view::npos) std::from_chars(format.data() + point + 1, format.data() + format.size(), decimals);
  return decimals;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// JSON has no NaN or infinity.
void AppendNumber(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[64];
  const auto end = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, decimals).ptr;
  out.append(text, end);
}

void AppendStatus(std::string& out, int channel, std::uint32_t word) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", word);
  out += "\"status\":{\"word\":\"";
  out += hex;
  out += "\",\"flags\":[";
  bool first = true;
  for (const chip::StatusBitInfo& bit : chip::kStatusBits) {
    const std::string_view name = channel == 0 ? bit.TaliqName : bit.MorvaName;
    if (name.empty() || (chip::kStatBits.Get(word) & bit.Mask) == 0) continue;
    out += first ? "\"" : ",\"";
    out += name;
    out += '"';
    first = false;
  }
  out += "]}";
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(byte));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds % 1000));
  return text;
}

LiveJsonFormat::LiveJsonFormat(std::string adapterSerial, std::vector<_STRUCT_WERTE_XY> values)
    : serial_(std::move(adapterSerial)), quotedSerial_(JsonString(serial_)) {
  units_ = "\"units\":{";
  for (const _STRUCT_WERTE_XY& value : values) {
    const std::string name = JsonString(value.Name);
    columns_.push_back({value.Index, name + ":", DecimalsOf(value.Format)});
    units_ += (columns_.size() == 1 ? "" : ",") + name + ":" + JsonString(value.Unit);
  }
  units_ += "}";
}

std::string LiveJsonFormat::Line(const LiveSample& sample) const {
  std::string line;
  line.reserve(160 + 32 * columns_.size());
  line += "{\"time\":\"" + IsoTime(sample.Time) + "\",\"ms\":" + std::to_string(sample.Milliseconds);
  line += ",\"adapter\":" + quotedSerial_;
  line += sample.Channel == 0 ? ",\"channel\":\"A\"" : ",\"channel\":\"B\"";
  line += ",\"chip\":" + JsonString(chip::ChannelChipName(sample.Channel, sample.ChipType));
  line += ",\"seq\":" + std::to_string(sample.Sequence) + ",\"values\":{";
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) line += ',';
    line += columns_[i].quotedName;
    AppendNumber(line, sample.Values.Value(columns_[i].index), columns_[i].decimals);
  }
  line += "}," + units_ + ",";
  AppendStatus(line, sample.Channel, sample.StatusWord);
  line += '}';
  return line;
}

std::vector<_STRUCT_WERTE_XY> AllLiveValues() {
  const auto catalogue = BuildValueCatalogue();
  return {catalogue.begin(), catalogue.end()};
}

std::optional<std::vector<_STRUCT_WERTE_XY>> SelectLiveValues(const std::vector<std::string>& names,
                                                              std::string& error) {
  const std::vector<_STRUCT_WERTE_XY> catalogue = AllLiveValues();
  std::vector<_STRUCT_WERTE_XY> selected;
  for (const std::string& name : names) {
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const _STRUCT_WERTE_XY& entry) { return SameIgnoringCase(entry.Name, name); });
    if (found == catalogue.end()) {
      std::string known;
      for (const _STRUCT_WERTE_XY& entry : catalogue) known += (known.empty() ? "" : ", ") + entry.Name;
      error = "there is no value '" + name + "'; the values are " + known;
      return std::nullopt;
    }
    selected.push_back(*found);
  }
  return selected;
}
