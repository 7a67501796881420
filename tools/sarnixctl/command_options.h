// The options of the sarnixctl command line: what each one takes, which commands it belongs to,
// and where its checked value goes.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SarnixApp/live/broker_address.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

inline constexpr std::string_view kRecord = "record";
inline constexpr std::string_view kWatch = "watch";
inline constexpr std::string_view kCapture = "capture";
inline constexpr std::string_view kCheck = "check";
// The value of --channel for both channels.
inline constexpr int kBothChannels = -1;

// Options that belong to one command; the parser of that command checks how they combine.
struct CommandOptions {
  std::optional<unsigned> width;
  std::optional<int> channel;  // or kBothChannels
  std::optional<int> samples;
  std::optional<double> seconds;
  std::optional<int> intervalMs;
  std::optional<int> maxSamples;
  std::optional<std::string> streamDirectory;
  std::optional<std::string> exportPath;
  std::optional<ExportFormat> exportFormat;
  std::optional<ExportType> exportType;
  std::optional<std::string> outPath;
  std::optional<analysis::CheckTolerances> tolerances;
  std::optional<std::string> reportPath;
  std::optional<std::vector<_STRUCT_WERTE_XY>> values;
  std::optional<BrokerAddress> mqtt;
  std::optional<std::string> mqttCredentials;
  std::optional<int> mqttQueue;
  bool mqttRequired = false;
  bool yes = false;
};

struct ParsedOptions {
  GlobalOptions global;
  bool help = false;
  bool version = false;
  CommandOptions command;
  std::vector<std::string_view> given;  // names of the options on the command line
};

// Options in the order the help lists them.
struct OptionEntry {
  std::string_view name;
  std::string_view valueName;  // empty for a flag
  bool valueOptional;          // the value is then only taken from "--name=VALUE"
  std::string_view help;
  // Stores the value; false with `error` set when the value is refused.
  bool (*apply)(std::string_view value, ParsedOptions& options, std::string& error);
  // The commands the option belongs to; none for a global option.
  std::array<std::string_view, 4> commands = {};

  bool IsGlobal() const { return commands[0].empty(); }
  bool BelongsTo(std::string_view command) const {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
  }
};

// Every option, in the order the help lists them.
std::span<const OptionEntry> OptionTable();

}  // namespace sarnixctl
