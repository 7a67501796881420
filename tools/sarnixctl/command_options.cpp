/*
 * Holds the table of sarnixctl's command-line options, where each entry pairs a name, a value
 * placeholder and help text with a non-capturing function that checks the value and stores it in
 * ParsedOptions. Each entry also names the commands it belongs to. The helpers ApplyNumber and
 * ApplyChoice turn numeric and named values into fields and build the same style of error text for
 * each option. The range constants keep each limit in one place. OptionTable exposes the table as
 * a span in help order. A caller passes each option's value to its apply function, which returns
 * false and fills `error` when it refuses the text.
 */
#include "tools/sarnixctl/command_options.h"

#include <filesystem>
#include <system_error>

#include "SarnixApp/live/live_json.h"
#include "SarnixApp/shell/app_settings.h"
#include "tools/sarnixctl/argument_reader.h"

namespace sarnixctl {
namespace {

// ParseNumber gets the upper bound and the lower bound is checked here, so both failures give the
// same message; for example, --mqtt-queue 50 yields "--mqtt-queue takes a number from 100 to
// 10000000, not '50'".
template <typename Number>
bool ApplyNumber(std::string_view value, std::uint32_t minimum, std::uint32_t maximum, Number& target,
                 std::string& error, std::string_view option) {
  const auto number = ParseNumber(value, maximum);
  if (!number || *number < minimum) {
    error = std::string(option) + " takes a number from " + std::to_string(minimum) + " to " +
            std::to_string(maximum) + ", not '" + std::string(value) + "'";
    return false;
  }
  // Callers pass `optional.emplace()` as the target, so that optional is already engaged before
  // the check runs, whether or not the value is accepted.
  target = static_cast<Number>(*number);
  return true;
}

// One of `names`, whose position is the value; false with `error` set for any other text.
template <typename Value, std::size_t Count>
bool ApplyChoice(std::string_view value, const std::array<std::string_view, Count>& names,
                 std::optional<Value>& target, std::string& error, std::string_view option) {
  // The index of the match is the enum value: "dat2" sits at index 1 of kExportFormatNames, so it
  // becomes ExportFormat 1.
  const auto found = std::find(names.begin(), names.end(), value);
  if (found == names.end()) {
    std::string choices;
    // Joins the names for the message, e.g. "csv or dat2", giving "--format takes csv or dat2, not
    // 'xls'".
    for (const auto name : names) choices += (choices.empty() ? "" : " or ") + std::string(name);
    error = std::string(option) + " takes " + choices + ", not '" + std::string(value) + "'";
    return false;
  }
  target = static_cast<Value>(found - names.begin());
  return true;
}

constexpr unsigned kMaxWaitAfterRd0 = 72;  // the bridges' limit of pauses after the RD0 word
// 255 is both the upper bound handed to ParseNumber and the value that means no hardware address.
constexpr std::uint8_t kNoHwa = 255;
constexpr std::uint8_t kMaxHwa = 15;
// The ranges the monitor's dialogs allow for the sampling interval and the stream file's size.
constexpr auto kMinIntervalMs = static_cast<unsigned>(kTimerMeasurementRange.minimum);
constexpr auto kMaxIntervalMs = static_cast<unsigned>(kTimerMeasurementRange.maximum);
constexpr auto kMinMaxSamples = static_cast<unsigned>(kMaxSampleCountRange.minimum);
constexpr auto kMaxMaxSamples = static_cast<unsigned>(kMaxSampleCountRange.maximum);
// Both seconds bounds are inclusive and are compared against a decimal, so 0.1 and 86400 pass and
// 0.05 does not.
constexpr double kMinSeconds = 0.1;
constexpr double kMaxSeconds = 86400;
// Indexed by ExportFormat and ExportType.
constexpr std::array<std::string_view, 2> kExportFormatNames = {"csv", "dat2"};
constexpr std::array<std::string_view, 2> kExportTypeNames = {"measure", "raw"};


// Whether `path` names a file in an existing folder.
bool InExistingFolder(std::string_view path) {
  // A bare file name has an empty parent path and counts as the current folder. For example,
  // "out.pdf" passes, while "nofolder/out.pdf" passes only if nofolder is a directory. A
  // filesystem error makes is_directory false rather than throwing, and an empty path is refused.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  return !path.empty() && (folder.empty() || std::filesystem::is_directory(folder, ignored));
}

// The --mqtt-queue range, matching its help text.
constexpr unsigned kMinMqttQueue = 100;
constexpr unsigned kMaxMqttQueue = 10000000;

// The 30 in the type must match the number of entries; with fewer initializers the trailing
// entries would be value-initialized with a null apply. Entries without a command list are global.
// The flag entries return the result of assigning true, so a flag is never refused. The lambdas
// capture nothing, which lets them convert to the plain function pointer in OptionEntry.
constexpr std::array<OptionEntry, 30> kOptions = {{
    {"--simulate", "SCENARIO", true, "use the emulated adapter (the default one, or the scenario file)",
     [](std::string_view value, ParsedOptions& o, std::string&) {
       // This is the only entry whose value is optional, so a scenario file comes only from
       // --simulate=FILE; the text is stored without a check.
       o.global.scenario = std::string(value);
       return true;
     }},
    {"--adapter", "SERIAL", false, "the adapter to open: its serial or its channel-A serial",
     [](std::string_view value, ParsedOptions& o, std::string&) {
       o.global.adapter.serial = std::string(value);
       return true;
     }},
    {"--clock-divisor", "N", false, "MPSSE clock divisor of channel A (default 2)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // Any 16-bit value is accepted, 0 included.
       return ApplyNumber(value, 0, UINT16_MAX, o.global.adapter.clockDivisor, error, "--clock-divisor");
     }},
    {"--hwa", "N", false, "hardware address 0..15, or 255 for none (default 255)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // ParseNumber caps the value at 255, and then 16..254 are refused: 7 is stored, 200 fails,
       // and 255 means none.
       const auto hwa = ParseNumber(value, kNoHwa);
       if (!hwa || (*hwa > kMaxHwa && *hwa != kNoHwa)) {
         error = "--hwa takes 0..15 or 255, not '" + std::string(value) + "'";
         return false;
       }
       o.global.adapter.hwa = static_cast<std::uint8_t>(*hwa);
       return true;
     }},
    {"--wait-after-rd0", "N", false, "pauses after each RD0 word of a read, 0..72 (default 22)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // 0..72, the bridges' limit.
       return ApplyNumber(value, 0, kMaxWaitAfterRd0, o.global.adapter.waitAfterRd0, error, "--wait-after-rd0");
     }},
    {"--trace", "FILE", false, "append the emulated adapter's bus transfers to FILE",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The file itself need not exist, because the transfers are appended to it; only its folder
       // must exist.
       if (InExistingFolder(value)) {
         o.global.tracePath = std::string(value);
         return true;
       }
       error = "--trace: '" + std::string(value) + "' is not in an existing folder";
       return false;
     }},
    {"--json", "", false, "print the result as JSON",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.global.json = true; }},
    {"--verbose", "", false, "print the device model's debug output on standard error",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.global.verbose = true; }},
    {"--force", "", false, "read and write registers also where no chip is identified",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.global.force = true; }},
    {"--version", "", false, "print the program's and the bridge libraries' versions",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.version = true; }},
    {"--help", "", false, "print this help, or a command's help after the command",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.help = true; }},
    {"--width",
     "W",
     false,
     "register width: 8, 16 or 32",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The text is checked first so that the dereference of ParseNumber below always has a
       // value; "08" or "64" is refused here.
       if (value != "8" && value != "16" && value != "32") {
         error = "--width takes 8, 16 or 32, not '" + std::string(value) + "'";
         return false;
       }
       o.command.width = static_cast<unsigned>(*ParseNumber(value));
       return true;
     },
     {"read", "write"}},
    {"--channel",
     "CH",
     false,
     "the channel: 0/A or 1/B; watch also takes both (its default)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // "both" maps to kBothChannels (-1) before ParseChannel sees it, whatever the command; any
       // other text is refused when ParseChannel returns nothing.
       o.command.channel = value == "both" ? kBothChannels : ParseChannel(value);
       if (!o.command.channel)
         error = "--channel takes " + std::string(kChannelChoices) + " (watch also both), not '" + std::string(value) + "'";
       return o.command.channel.has_value();
     },
     {kRecord, kWatch, kCapture, kCheck}},
    {"--samples",
     "N",
     false,
     "stop once the stream file holds N samples or more",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The lowest limit is 1 sample; the highest is the same as that of --max-samples.
       return ApplyNumber(value, 1, kMaxMaxSamples, o.command.samples.emplace(), error, "--samples");
     },
     {kRecord}},
    {"--seconds",
     "S",
     false,
     "record for S seconds (0.1 to 86400, fractions allowed)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The parsed value is stored before the range test, so a refused value still leaves the
       // field set; the returned false reports the refusal.
       o.command.seconds = ParseDecimal(value);
       if (o.command.seconds && *o.command.seconds >= kMinSeconds && *o.command.seconds <= kMaxSeconds) return true;
       error = "--seconds takes a number of seconds from 0.1 to 86400, not '" + std::string(value) + "'";
       return false;
     },
     {kRecord, kCapture, kCheck}},
    {"--interval",
     "MS",
     false,
     "sampling interval, 100..1000 ms (default: the monitor's 100)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The limits come from the monitor's timer range.
       return ApplyNumber(value, kMinIntervalMs, kMaxIntervalMs, o.command.intervalMs.emplace(), error, "--interval");
     },
     {kRecord, kWatch}},
    {"--values",
     "NAME,...",
     false,
     "the values to show, by the export's column names (default: all)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // Splits on every comma and keeps empty pieces: "vin,,iout" gives "vin", "", "iout", and an
       // empty value gives one empty name. The `<=` bound lets the last piece be taken when find
       // returns npos, which min clamps to the size. For "vin,iout", the comma at 3 yields "vin"
       // and start becomes 4; npos clamps to 8, yielding "iout", and start becomes 9, which ends
       // the loop.
       std::vector<std::string> names;
       for (std::size_t start = 0; start <= value.size();) {
         const std::size_t comma = std::min(value.find(',', start), value.size());
         names.emplace_back(value.substr(start, comma - start));
         start = comma + 1;
       }
       // SelectLiveValues reports a refusal through `error`, so the prefix is added only when it
       // wrote one; success is judged by whether a selection came back.
       o.command.values = SelectLiveValues(names, error);
       if (!error.empty()) error = "--values: " + error;
       return o.command.values.has_value();
     },
     {kWatch}},
    {"--mqtt",
     "URL",
     false,
     "publish to the broker at mqtt[s]://HOST[:PORT]/PREFIX (watch: instead of printing)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // Same pattern as --values: ParseBrokerAddress fills `error`, and success is judged by the
       // returned address.
       o.command.mqtt = ParseBrokerAddress(value, error);
       if (!error.empty()) error = "--mqtt: " + error;
       return o.command.mqtt.has_value();
     },
     {kWatch, kCheck}},
    {"--mqtt-credentials",
     "FILE",
     false,
     "user, password and TLS files for the broker (a file only you can read)",
     [](std::string_view value, ParsedOptions& o, std::string&) {
       // The path is only stored here; the file is not opened.
       o.command.mqttCredentials = std::string(value);
       return true;
     },
     {kWatch, kCheck}},
    {"--mqtt-queue",
     "N",
     false,
     "samples kept while the broker is away, 100..10000000 (default 20000)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The lowest limit is 100 samples, the highest ten million.
       return ApplyNumber(value, kMinMqttQueue, kMaxMqttQueue, o.command.mqttQueue.emplace(), error, "--mqtt-queue");
     },
     {kWatch}},
    {"--mqtt-required",
     "",
     false,
     "fail when the broker cannot be reached at the start",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.command.mqttRequired = true; },
     {kWatch}},
    {"--stream-dir",
     "DIR",
     false,
     "folder of the ring files while recording (default: temporary folder)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       std::error_code ignored;
       // Unlike --trace and --report, the folder itself must already exist.
       if (std::filesystem::is_directory(value, ignored)) {
         o.command.streamDirectory = std::string(value);
         return true;
       }
       error = "--stream-dir: '" + std::string(value) + "' is not an existing folder";
       return false;
     },
     {kRecord}},
    {"--max-samples",
     "N",
     false,
     "records the stream ring file holds, 1000..1000000 (default 100000)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The limits come from the monitor's range for the stream file's size.
       return ApplyNumber(value, kMinMaxSamples, kMaxMaxSamples, o.command.maxSamples.emplace(), error, "--max-samples");
     },
     {kRecord}},
    {"--export",
     "FILE",
     false,
     "then export the recording into FILE (replaced if it exists)",
     [](std::string_view value, ParsedOptions& o, std::string&) {
       // The path is stored as given, without the folder check used by --trace and --report.
       o.command.exportPath = std::string(value);
       return true;
     },
     {kRecord, kCapture}},
    {"--format",
     "csv|dat2",
     false,
     "export layout: csv (';'-separated table) or dat2 (MATLAB matrix)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The position in kExportFormatNames becomes the ExportFormat.
       return ApplyChoice(value, kExportFormatNames, o.command.exportFormat, error, "--format");
     },
     {kRecord, kCapture}},
    {"--type",
     "measure|raw",
     false,
     "export physical values or the raw register fields",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The position in kExportTypeNames becomes the ExportType.
       return ApplyChoice(value, kExportTypeNames, o.command.exportType, error, "--type");
     },
     {kRecord, kCapture}},
    {"--out",
     "FILE",
     false,
     "keep the capture in FILE (replaced if it exists)",
     [](std::string_view value, ParsedOptions& o, std::string&) {
       o.command.outPath = std::string(value);
       return true;
     },
     {kCapture}},
    {"--tolerances",
     "FILE",
     false,
     "the check's tolerance file (default: the chip's own limits)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // The tolerance file is read while the options are parsed, so a bad file is reported as an
       // option error before the adapter is touched.
       return analysis::LoadTolerancesFile(std::string(value), o.command.tolerances.emplace(), error);
     },
     {kCheck}},
    {"--report",
     "FILE",
     false,
     "write the check's report as PDF into FILE (replaced if it exists)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       // As for --trace, only the folder must exist, and an existing file is replaced.
       if (InExistingFolder(value)) {
         o.command.reportPath = std::string(value);
         return true;
       }
       error = "--report: '" + std::string(value) + "' is not in an existing folder";
       return false;
     },
     {kCheck}},
    {"--yes",
     "",
     false,
     "upgrade without asking",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.command.yes = true; },
     {"doc upgrade"}},
}};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const OptionEntry> OptionTable() { return kOptions; }

}  // namespace sarnixctl
