// The JSON text of a live sample: one object on one line, the same for standard output and for
// the broker, e.g.
//   {"time":"2026-12-15T01:02:03.456Z","ms":1234,"adapter":"SX240001","channel":"A",
//    "chip":"KV-Taliq","seq":17,"values":{"Sine ADC":-123.45,...},"units":{"Sine ADC":"mV",...},
//    "status":{"word":"0x00904000","flags":["ZSTAT"]}}
// The values carry the export's names, units and decimals; "flags" names the status bits set.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SarnixApp/live/live_sample.h"
#include "SarnixApp/scope/value_catalogue.h"

class LiveJsonFormat {
 public:
  LiveJsonFormat(std::string adapterSerial, std::vector<_STRUCT_WERTE_XY> values);

  // Without a line end.
  std::string Line(const LiveSample& sample) const;
  const std::string& AdapterSerial() const { return serial_; }

 private:
  struct Column {
    int index;
    std::string quotedName;  // "\"Sine ADC\":"
    int decimals;
  };

  std::string serial_;
  std::string quotedSerial_;
  std::vector<Column> columns_;
  std::string units_;  // the whole "units" member, the same on every line
};

// Every value of the catalogue, in its order.
std::vector<_STRUCT_WERTE_XY> AllLiveValues();
// The catalogue entries called `names` (the export's column names, ignoring case) in the order
// given; nullopt with `error` naming the unknown name and
// the names there are.
std::optional<std::vector<_STRUCT_WERTE_XY>> SelectLiveValues(const std::vector<std::string>& names, std::string& error);

// `text` as a JSON string with its quotes; bytes outside printable ASCII as \u00XX (device texts
// are not guaranteed to be UTF-8; their bytes are taken as Latin-1).
std::string JsonString(std::string_view text);
// "2026-12-15T01:02:03.456Z".
std::string IsoTime(std::chrono::system_clock::time_point time);
