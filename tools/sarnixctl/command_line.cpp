/*
 * Turns the program's arguments into an Invocation or a UsageError, and builds every help text
 * from the same tables. ReadOptions splits the arguments into positional words and options, which
 * are applied through OptionTable's entries into ParsedOptions. Help and version win before any
 * command is looked up. FindCommand matches one or two positional words against kCommandTable,
 * ForeignOption rejects options owned only by other commands, and the entry's parse function reads
 * the remaining words through an ArgumentReader whose Finish decides the outcome. The parse
 * functions check option combinations and limits, such as a recording that could overflow its
 * ring, before the adapter is touched.
 */
#include "tools/sarnixctl/command_line.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/live/broker_credentials.h"
#include "SarnixApp/live/live_json.h"
#include "SarnixApp/live/mqtt_publisher.h"
#include "SarnixApp/shell/app_settings.h"
#include "tools/sarnixctl/argument_reader.h"
#include "tools/sarnixctl/command_options.h"

namespace sarnixctl {
namespace {

// check records this long without --seconds; kMaxCheckSeconds caps what --seconds may ask for.
constexpr double kDefaultCheckSeconds = 20;
constexpr double kMaxCheckSeconds = 3600;

using Request = std::variant<DeviceRequest, DocumentRequest>;

// One row of the command table; it drives command lookup, the overview, each command's help and
// its parsing.
struct CommandEntry {
  std::string_view name;  // one word, or a group and a word ("config read")
  // The synopsis after the name. Help adds the channel note when it starts with "CH ", and the
  // register names when it starts with "CH ADDR".
  std::string_view arguments;
  std::string_view summary;  // the line of the overview
  std::string_view description;
  // Reads the command's remaining words and options. Errors are raised through the reader and
  // surface from its Finish in ParseCommandLine.
  Request (*parse)(ArgumentReader& in, const CommandOptions& options);
};

// The most samples a recording of `duration` can bring: one burst per tick, and one tick more
// for the one that may fall on the end.
long long MostSamples(int channel, std::chrono::milliseconds duration, int intervalMs) {
  // Ceiling division counts the ticks, plus one for a tick on the end. Example: 1 s at 100 ms
  // gives (1000 + 99) / 100 + 1 = 11 ticks, so 110 samples at channel A's 10 per tick.
  const long long ticks = (duration.count() + intervalMs - 1) / intervalMs + 1;
  return ticks * CTalqDoc::kBatchSize[static_cast<std::size_t>(channel)];
}

// When the recording ends; a target the stream file cannot hold without overwriting its oldest
// samples is refused rather than cut short.
std::variant<SampleTarget, TimeTarget> RecordEnd(const CommandOptions& o, int channel, int intervalMs,
                                                 int maxSamples, ArgumentReader& in) {
  const std::string ringSize = "the stream file's " + std::to_string(maxSamples) + " records (--max-samples)";
  // Exactly one of --samples and --seconds is accepted: both fail, and so does neither.
  if (o.samples.has_value() == o.seconds.has_value()) in.Fail("give either --samples or --seconds");
  if (o.samples) {
    if (*o.samples > maxSamples) {
      in.Fail("--samples " + std::to_string(*o.samples) + " is more than " + ringSize +
              ": the ring would overwrite the oldest samples");
    }
    return SampleTarget{*o.samples};
  }
  // Seconds become whole milliseconds; value_or(0) keeps the line defined even when neither option
  // was given.
  const auto duration = std::chrono::milliseconds(std::llround(o.seconds.value_or(0) * 1000));
  const long long most = MostSamples(channel, duration, intervalMs);
  // Checked against the worst case rather than the expected count, so a tick falling on the end
  // cannot push the ring past its size.
  if (most > maxSamples) {
    in.Fail("--seconds can bring up to " + std::to_string(most) + " samples, more than " + ringSize +
            ": the ring would overwrite the oldest samples");
  }
  return TimeTarget{duration};
}

std::optional<RecordExport> RecordExportOf(const CommandOptions& o, ArgumentReader& in) {
  if (!o.exportPath) {
    if (o.exportFormat || o.exportType) in.Fail("--format and --type go with --export");
    return std::nullopt;
  }
  // record needs both --format and --type with --export, whereas capture lets --type default; the
  // value_or defaults only fill in after a reported failure.
  if (!o.exportFormat || !o.exportType) in.Fail("--export needs --format and --type");
  return RecordExport{*o.exportPath, o.exportFormat.value_or(ExportFormat::Csv),
                      o.exportType.value_or(ExportType::MeasureData)};
}

Request ParseRecord(ArgumentReader& in, const CommandOptions& o) {
  // The default settings supply the interval and ring size when --interval and --max-samples are
  // absent.
  const SettingsBlock defaults = DefaultSettings();
  if (!o.channel) in.Fail("missing --channel (" + std::string(kChannelChoices) + ")");
  if (o.channel == kBothChannels) in.Fail("record takes one channel: " + std::string(kChannelChoices));
  // A missing or both-channel value has already been reported. value_or and max still give a
  // non-negative index, so the batch table lookup in MostSamples stays in range.
  const int channel = std::max(o.channel.value_or(0), 0);
  const int intervalMs = o.intervalMs.value_or(defaults.TimerMeasurement);
  const int maxSamples = o.maxSamples.value_or(defaults.MaxSampleCount);
  // The end target is checked with the same interval and ring size that go into the request.
  return DeviceRequest(RecordRequest{channel, RecordEnd(o, channel, intervalMs, maxSamples, in), intervalMs, maxSamples,
                                     o.streamDirectory, RecordExportOf(o, in)});
}

Request ParseCapture(ArgumentReader& in, const CommandOptions& o) {
  // Only a missing --channel or channel 0 passes.
  if (o.channel.value_or(0) != 0) in.Fail("capture runs on channel A only: channel B is bit-banged and slow");
  if (!o.seconds) in.Fail("missing --seconds");
  std::optional<RecordExport> exportTo;
  if (o.exportPath) {
    // Unlike record, capture needs only --format; --type defaults to measure data.
    if (!o.exportFormat) in.Fail("--export needs --format");
    exportTo = RecordExport{*o.exportPath, o.exportFormat.value_or(ExportFormat::Csv),
                            o.exportType.value_or(ExportType::MeasureData)};
  } else if (o.exportFormat || o.exportType) {
    in.Fail("--format and --type go with --export");
  }
  // outPath stays optional; without it RunCapture writes to a private temporary file.
  return DeviceRequest(CaptureRequest{o.seconds.value_or(0), o.outPath, exportTo});
}

// The credentials are read here, so a file others can read is refused before the adapter is touched.
std::optional<MqttTarget> MqttTargetOf(const CommandOptions& o, ArgumentReader& in) {
  if (!o.mqtt) {
    // Broker options given without --mqtt are refused rather than ignored.
    if (o.mqttCredentials || o.mqttQueue || o.mqttRequired) in.Fail("the --mqtt-... options go with --mqtt");
    return std::nullopt;
  }
  std::string error;
  // With no --mqtt-credentials an empty path is passed on. Any loader error, such as a file others
  // can read, becomes the usage error.
  const auto credentials = LoadBrokerCredentials(o.mqttCredentials.value_or(""), error);
  if (!credentials) in.Fail(error);
  // The queue size falls back to the publisher's default capacity.
  return MqttTarget{*o.mqtt, credentials.value_or(BrokerCredentials{}),
                    static_cast<std::size_t>(o.mqttQueue.value_or(MqttPublisher::kDefaultQueueCapacity)), o.mqttRequired};
}

Request ParseCheck(ArgumentReader& in, const CommandOptions& o) {
  // Unlike record, check allows a missing --channel, which means channel 0.
  if (o.channel == kBothChannels) in.Fail("check takes one channel: " + std::string(kChannelChoices));
  const double seconds = o.seconds.value_or(kDefaultCheckSeconds);
  if (seconds > kMaxCheckSeconds) in.Fail("--seconds: a check records for at most 3600 s");
  // Seconds become whole milliseconds, so 2.5 s gives 2500 ms. Only the upper bound is checked
  // above, and tolerances fall back to CheckTolerances::Defaults.
  return DeviceRequest(CheckRequest{std::max(o.channel.value_or(0), 0), std::chrono::milliseconds(std::llround(seconds * 1000)),
                                    o.tolerances.value_or(analysis::CheckTolerances::Defaults()), o.reportPath,
                                    MqttTargetOf(o, in)});
}

Request ParseWatch(ArgumentReader& in, const CommandOptions& o) {
  // Without --channel, watch reads both channels, 0 then 1.
  const int channel = o.channel.value_or(kBothChannels);
  return DeviceRequest(WatchRequest{channel == kBothChannels ? std::vector<int>{0, 1} : std::vector<int>{channel},
                                    o.values ? *o.values : AllLiveValues(),
                                    o.intervalMs.value_or(DefaultSettings().TimerMeasurement), MqttTargetOf(o, in)});
}

// The table's order is the overview's order and the order FindCommand tries, where the first
// matching entry wins; 17 is the number of entries below.
constexpr std::array<CommandEntry, 17> kCommandTable = {{
    {"list", "", "list the USB devices and the supported adapters",
     "Lists every USB device record (index, serial, description, type, flags) and marks the\n"
     "first record of each supported adapter. Opens nothing.",
     [](ArgumentReader&, const CommandOptions&) -> Request { return ListRequest{}; }},
    {"info", "", "adapter, chip types, Morva versions and temperatures",
     "Shows the adapter, the chip type on each channel and, on channel B, the Morva module's\n"
     "firmware and bootloader versions, serial number and temperatures.",
     [](ArgumentReader&, const CommandOptions&) -> Request { return InfoRequest{}; }},
    {"read", "CH ADDR [--width 8|16|32]", "read a register",
     "Reads the 32-bit word at ADDR rounded down to a multiple of 4 and shows the register of the\n"
     "given width at ADDR inside it. Without --width: a named register's own width, else 32 bits\n"
     "when ADDR is a multiple of 4, else 8.",
     [](ArgumentReader& in, const CommandOptions& options) -> Request {
       const int channel = in.Channel();
       const RegisterArgument reg = in.Register();
       // --width takes precedence over the register name's own width. RegisterWidth then applies
       // the address rule from the help text when neither is given.
       const unsigned width = RegisterWidth(options.width ? options.width : reg.width, reg.address, in);
       return ReadRequest{channel, reg.address, width};
     }},
    {"write", "CH ADDR VALUE [--width 8|16|32]", "write a register",
     "Writes VALUE to the register at ADDR, least significant byte at ADDR. Without --width:\n"
     "a named register's own width, else 32 bits when ADDR is a multiple of 4, else 8. VALUE must\n"
     "fit the width.",
     [](ArgumentReader& in, const CommandOptions& options) -> Request {
       const int channel = in.Channel();
       const RegisterArgument reg = in.Register();
       const unsigned width = RegisterWidth(options.width ? options.width : reg.width, reg.address, in);
       // The value is read after the width, so it can be checked against it.
       return WriteRequest{channel, reg.address, width, in.Value(width)};
     }},
    {"cmd", "CH RESCNT|RESCTL|CLRZ|RCFG|SETHWA", "issue a chip command",
     "Issues a chip command: one 8-bit write of its code to CMD (0x0B). RESCNT resets the count\n"
     "value, RESCTL the controllers, CLRZ clears the reference point; SETHWA is for channel A.",
     [](ArgumentReader& in, const CommandOptions&) -> Request {
       const int channel = in.Channel();
       // The command word is read with the channel, since SETHWA is for channel A.
       return ChipCommandRequest{channel, in.Command(channel)};
     }},
    {"config read", "CH", "read and decode the configuration registers",
     "Reads the five configuration registers and shows them with their decoded fields.",
     [](ArgumentReader& in, const CommandOptions&) -> Request { return ConfigReadRequest{in.Channel()}; }},
    {"config write", "CH CFG1 CFG2 CNTRLG CNTRLO REG1C", "write the configuration registers",
     "Writes the five configuration registers (0x0C, 0x10, 0x14, 0x18, 0x1C) in this order.",
     [](ArgumentReader& in, const CommandOptions&) -> Request {
       const int channel = in.Channel();
       // Image reads the five configuration words in the order the synopsis names them.
       return ConfigWriteRequest{channel, in.Image()};
     }},
    {"eeprom read", "CH", "read the configuration image from the EEPROM",
     "Reads the configuration image from the chip's EEPROM (bytes 0x0C-0x1F).",
     [](ArgumentReader& in, const CommandOptions&) -> Request { return EepromReadRequest{in.Channel()}; }},
    {"eeprom program", "CH CFG1 CFG2 CNTRLG CNTRLO REG1C", "program the configuration image into the EEPROM",
     "Programs the configuration image into the chip's EEPROM, marker byte 0x99 first. The\n"
     "registers are not written; use config write for that.",
     [](ArgumentReader& in, const CommandOptions&) -> Request {
       const int channel = in.Channel();
       return EepromProgramRequest{channel, in.Image()};
     }},
    {"eeprom verify", "CH CFG1 CFG2 CNTRLG CNTRLO REG1C", "compare the EEPROM with a configuration image",
     "Reads the image back from the chip's EEPROM and compares it with the given words; exits\n"
     "with 1 and names the differing words when they differ.",
     [](ArgumentReader& in, const CommandOptions&) -> Request {
       const int channel = in.Channel();
       return EepromVerifyRequest{channel, in.Image()};
     }},
    {kRecord,
     "--channel CH (--samples N | --seconds S)\n"
     "       [--interval MS] [--stream-dir DIR] [--max-samples N]\n"
     "       [--export FILE --format csv|dat2 --type measure|raw]",
     "record samples of one channel, then export them",
     "Samples the channel the way the monitor does while measuring: a sampling tick every\n"
     "interval, the channel's worker appending the samples (10 per tick on channel A, 1 on\n"
     "channel B) to its stream ring file, each stamped with the milliseconds since the\n"
     "recording started. Stops at exactly N samples, or after S seconds, and reports the count\n"
     "and the gaps: ticks skipped while the previous one's samples were still to be read, and\n"
     "samples lost. A target that could make the ring overwrite its oldest samples is refused:\n"
     "raise --max-samples. By default the ring files lie in a folder private to the user and\n"
     "the adapter; they are removed when the program ends. --export writes the recording into\n"
     "FILE first, oldest sample first; the file takes FILE's place only when it is complete,\n"
     "and a FILE that is one of the ring files is refused.\n"
     "A recording cut short (a failed read, a chip that stops answering, the adapter gone, no\n"
     "sample for 3 s, a stream file that cannot be written, Ctrl+C, SIGTERM or SIGHUP) is still\n"
     "reported and exported, with \"complete\" false and exit status 1. Exits with 1 too when\n"
     "the channel has no identified chip, when another program records into the stream files,\n"
     "and when the export fails. On a terminal, standard error shows the progress.",
     ParseRecord},
    {kWatch,
     "[--channel A|B|both] [--values NAME,...] [--interval MS]\n"
     "       [--mqtt URL [--mqtt-credentials FILE] [--mqtt-queue N] [--mqtt-required]]",
     "live values as JSON lines, or published to an MQTT broker",
     "Measures the way record does and prints every sample at once as one JSON object per\n"
     "line: \"time\" (ISO 8601, UTC) and \"ms\" since the start, \"adapter\", \"channel\",\n"
     "\"chip\", \"seq\" (per channel, from 0), the calculated \"values\" under the export's\n"
     "column names with their \"units\", and the \"status\" word with its set flags by name.\n"
     "Runs until Ctrl+C, SIGTERM or SIGHUP, or until the reader closes the pipe (| head), and\n"
     "then exits with 0. Exits with 1 when a channel asked for has no identified chip, or when\n"
     "no sample arrives for 3 s.\n"
     "With --mqtt the lines go to the broker instead, QoS 1, on PREFIX/SERIAL/A/values and\n"
     "PREFIX/SERIAL/B/values; PREFIX/SERIAL/status (retained) tells whether the adapter is\n"
     "online, its chips, whether it measures and how many samples were dropped. While the\n"
     "broker is away the samples wait (--mqtt-queue, the oldest dropped beyond it) and go out\n"
     "in order once it is back; pauses between tries grow from 1 s to 30 s. User, password and\n"
     "TLS files come from --mqtt-credentials FILE, else ~/.config/Sarnix-Monitor/mqtt-credentials\n"
     "if it exists, and the SARNIX_MQTT_* environment variables; a file others can read is\n"
     "refused. Exits with 3 when samples were dropped, with 1 when the broker refuses the\n"
     "credentials or, with --mqtt-required, cannot be reached at the start.",
     ParseWatch},
    {kCapture,
     "--seconds S [--channel A] [--out FILE]\n"
     "       [--export FILE --format csv|dat2 [--type measure|raw]]",
     "capture channel A at the SPI bus's own rate",
     "Reads the seven sample registers of channel A pass after pass in blocks of a few\n"
     "milliseconds of bus time, the next block queued while the answers of the last are read,\n"
     "and the status word after every block. Each pass is a record stamped with its bus time in\n"
     "microseconds (the block's start and the pass's place in it at the SPI clock, set with\n"
     "--clock-divisor). --out keeps the capture file (a small header and the raw records);\n"
     "without it the capture lies in a private temporary file removed at the end. --export\n"
     "writes it as csv or dat2, physical values by default; its TimeStamp column counts\n"
     "microseconds. Reports the samples, the rate, the rate the bus could carry, the gaps (blocks\n"
     "the bus had to wait for) and the status-word errors seen. A capture cut short (the adapter\n"
     "gone, a full disk, Ctrl+C) keeps and reports what was captured, exit status 1.",
     ParseCapture},
    {kCheck,
     "[--channel CH] [--seconds S] [--tolerances FILE] [--report FILE.pdf]\n"
     "       [--mqtt URL [--mqtt-credentials FILE]]",
     "check the encoder signals against tolerances",
     "Records the channel (default A) for S seconds (default 20) as the monitor does and\n"
     "analyses every signal period of sine and cosine, both as the ADCs saw them and as the chip\n"
     "corrected them: amplitudes, their ratio, offsets, phase shift (from the fits and from an\n"
     "ellipse through the Lissajous figure), signal quality (the vector length's least and\n"
     "greatest value in % of nominal) and shape deviation. Each figure's extremes over the\n"
     "periods are judged against the tolerances: pass, warn or fail; fewer periods than the\n"
     "tolerances ask for (a standstill) is reported as such and never passes. The tolerance file\n"
     "names the figures it changes, one a line: 'sin_offset = -25 25 -90 90' (pass band, then\n"
     "limits), 'nominal_mv = 500', 'min_periods = 3'. --report writes a PDF with the device, its\n"
     "EEPROM configuration, the figures, the verdict and the diagrams. --mqtt leaves the JSON\n"
     "report on the broker's retained PREFIX/SERIAL/check topic (the broker must be reachable).\n"
     "Exits with 0 when the check passes or warns, 1 when it fails, has too few periods, or the\n"
     "recording fails or the report cannot be written or published.",
     ParseCheck},
    {"doc new", "FILE", "write a new document file",
     "Writes a document with the values of a new document: the factory configuration images,\n"
     "the register page's presets and the oscilloscope's start settings. An existing FILE is\n"
     "left alone.",
     [](ArgumentReader& in, const CommandOptions&) -> Request { return DocNewRequest{in.File()}; }},
    {"doc show", "FILE", "show every field of a document file",
     "Shows the file's format version, the EEPROM ids, both configuration images as words with\n"
     "their decoded fields (the Taliq image as a KV-Taliq reads it: the document does not record\n"
     "the variant), the register page's presets and each channel's oscilloscope settings with\n"
     "its 8 tracks of the time graph and 8 of the X/Y graph.",
     [](ArgumentReader& in, const CommandOptions&) -> Request { return DocShowRequest{in.File()}; }},
    {"doc upgrade", "FILE [--yes]", "rewrite an earlier version's document in the current format",
     "Rewrites a document of an earlier program version in the current format, which earlier\n"
     "versions cannot read. Asks first when standard input is a terminal; otherwise --yes is\n"
     "needed. A document in the current format is left untouched.",
     [](ArgumentReader& in, const CommandOptions& options) -> Request {
       // options.yes lets a run without a terminal on standard input go ahead without asking.
       return DocUpgradeRequest{in.File(), options.yes};
     }},
}};

constexpr std::string_view kProgram = "sarnixctl";
constexpr std::string_view kArgumentNote =
    "CH is 0 or A (Taliq chip), 1 or B (Morva module). Numbers are decimal or 0x-hex.\n";

// Example: read gives "Usage: sarnixctl [OPTIONS] read CH ADDR [--width 8|16|32]"; a command with
// no arguments ends at its name.
std::string Synopsis(const CommandEntry& entry) {
  std::string synopsis = "Usage: " + std::string(kProgram) + " [OPTIONS] " + std::string(entry.name);
  return entry.arguments.empty() ? synopsis : synopsis + " " + std::string(entry.arguments);
}

// Shown with a usage error once the command is known.
std::string CommandUsage(const CommandEntry& entry) {
  return Synopsis(entry) + "\nTry '" + std::string(kProgram) + " " + std::string(entry.name) + " --help'.";
}

std::string GeneralUsage() {
  return "Usage: " + std::string(kProgram) + " [OPTIONS] COMMAND [ARGUMENTS]\nTry '" + std::string(kProgram) +
         " --help'.";
}

// One line of the overview: the name indented, its text in a column.
std::string Row(std::string name, std::string_view text) {
  constexpr std::size_t kTextColumn = 25;
  // Pads the name to the text column, or two spaces past a longer name. Example: "list" (4
  // characters) is padded to 25, so with the two-space indent its text starts at position 27.
  name.resize(std::max(name.size() + 2, kTextColumn), ' ');
  return "  " + name + std::string(text) + "\n";
}

// "--name VALUE", or "--name[=VALUE]" for an optional value.
std::string OptionSynopsis(const OptionEntry& option) {
  // A value name N gives "--name N", an optional one "--name[=N]", and an option without a value
  // shows its name alone.
  std::string synopsis(option.name);
  if (option.valueName.empty()) return synopsis;
  if (option.valueOptional) return synopsis + "[=" + std::string(option.valueName) + "]";
  return synopsis + " " + std::string(option.valueName);
}

std::string CommandHelp(const CommandEntry& entry) {
  std::string help = Synopsis(entry) + "\n\n" + std::string(entry.description) + "\n";
  std::string options;
  // Only the options this command owns are listed, in OptionTable's order; global options appear
  // in the program help.
  for (const auto& option : OptionTable()) {
    if (option.BelongsTo(entry.name)) options += Row(OptionSynopsis(option), option.help);
  }
  if (!options.empty()) help += "\nOptions:\n" + options;
  // An argument string that is exactly "CH", as for config read, does not match "CH ", so it gets
  // no note.
  if (entry.arguments.starts_with("CH ")) help += "\n" + std::string(kArgumentNote);
  if (entry.arguments.starts_with("CH ADDR")) {
    help += "ADDR is a number or one of the register names " + RegisterNames() + ".\n";
  }
  return help;
}

// The first option given that belongs to other commands only, named with its commands.
std::optional<std::string> ForeignOption(const ParsedOptions& options, const CommandEntry& entry) {
  // Walks the options in the order they were given, so the first offending one is reported.
  for (const std::string_view name : options.given) {
    // Every name in given was pushed from a table entry by ReadOptions, so the search finds it.
    const auto& option = *std::find_if(OptionTable().begin(), OptionTable().end(), [&](const OptionEntry& o) { return o.name == name; });
    if (option.IsGlobal() || option.BelongsTo(entry.name)) continue;
    std::string owners;
    // Empty slots in the option's commands are skipped, and the owners are joined with " and ".
    for (const auto command : option.commands) {
      if (!command.empty()) owners += (owners.empty() ? "" : " and ") + std::string(command);
    }
    return std::string(name) + " belongs to " + owners;
  }
  return std::nullopt;
}

struct CommandLookup {
  const CommandEntry* command = nullptr;
  // How many positional words the command name took, 1 or 2; the reader starts after them.
  std::size_t wordsUsed = 0;
  // When the first word names a group ("config") but no command of it: the group's commands.
  std::vector<const CommandEntry*> group;
};

CommandLookup FindCommand(std::span<const std::string> words) {
  CommandLookup lookup;
  // No words give no command and an empty group.
  if (words.empty()) return lookup;
  for (const auto& entry : kCommandTable) {
    // A one-word or two-word exact match returns at once. Otherwise every entry starting with the
    // first word and a space is collected, so "config" or "config foo" yields both config
    // commands.
    if (entry.name == words[0]) return {&entry, 1, {}};
    if (words.size() > 1 && entry.name == words[0] + " " + words[1]) return {&entry, 2, {}};
    if (entry.name.starts_with(words[0] + " ")) lookup.group.push_back(&entry);
  }
  return lookup;
}

std::string HelpFor(std::span<const std::string> words) {
  const CommandLookup lookup = FindCommand(words);
  if (lookup.command != nullptr) return CommandHelp(*lookup.command);
  // With no words or an unknown word, help falls back to the program help. A group name shows each
  // member's help, separated by blank lines.
  if (lookup.group.empty()) return ProgramHelp();
  std::string help;
  for (const CommandEntry* entry : lookup.group) help += (help.empty() ? "" : "\n") + CommandHelp(*entry);
  return help;
}

UsageError UnknownCommand(std::span<const std::string> words, const CommandLookup& lookup) {
  // A group word with a wrong second word lists the group's synopses instead of the general usage.
  // The message then names both words, or just the group word when no second word was given.
  if (lookup.group.empty()) return {"unknown command '" + words[0] + "'", GeneralUsage()};
  std::string usage;
  for (const CommandEntry* entry : lookup.group) usage += Synopsis(*entry) + "\n";
  const std::string given = words.size() > 1 ? words[0] + " " + words[1] : words[0];
  return {"unknown command '" + given + "'",
          usage + "Try '" + std::string(kProgram) + " " + words[0] + " --help'."};
}

std::optional<UsageError> ReadOptions(std::span<const std::string> arguments, ParsedOptions& options,
                                      std::vector<std::string>& positionals) {
  // Options and positionals may be mixed in any order. Anything not starting with "--" is
  // positional, including "-" and negative numbers.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with("--")) {
      positionals.emplace_back(argument);
      continue;
    }
    // --name=VALUE splits at the first '='; without one, the name is the whole argument.
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const auto entry =
        std::find_if(OptionTable().begin(), OptionTable().end(), [&](const OptionEntry& o) { return o.name == name; });
    if (entry == OptionTable().end()) return UsageError{"unknown option '" + std::string(name) + "'", GeneralUsage()};
    // A second value would silently win over the first.
    if (std::find(options.given.begin(), options.given.end(), entry->name) != options.given.end()) {
      return UsageError{std::string(name) + " is given more than once", GeneralUsage()};
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      if (entry->valueName.empty()) return UsageError{std::string(name) + " takes no value", GeneralUsage()};
      value = argument.substr(equals + 1);
    } else if (!entry->valueName.empty() && !entry->valueOptional) {
      if (i + 1 == arguments.size()) {
        return UsageError{std::string(name) + " needs a value " + std::string(entry->valueName), GeneralUsage()};
      }
      value = arguments[++i];
    }
    std::string error;
    // apply parses the value into options and supplies its own error text.
    if (!entry->apply(value, options, error)) return UsageError{error, GeneralUsage()};
    // Recorded only after apply succeeded, for the duplicate check above and for ForeignOption.
    options.given.push_back(entry->name);
  }
  return std::nullopt;
}

}  // namespace

std::variant<Invocation, UsageError> ParseCommandLine(std::span<const std::string> arguments) {
  ParsedOptions options;
  std::vector<std::string> positionals;
  // Option errors are reported before help or version are considered.
  if (auto error = ReadOptions(arguments, options, positionals)) return *error;
  // --help wins over everything else, even an unknown command; the positional words choose which
  // help is shown.
  if (options.help) return Invocation{options.global, ShowHelp{HelpFor(positionals)}};
  if (options.version) return Invocation{options.global, ShowVersion{}};
  if (positionals.empty()) return UsageError{"no command given", GeneralUsage()};

  const CommandLookup lookup = FindCommand(positionals);
  if (lookup.command == nullptr) return UnknownCommand(positionals, lookup);
  const CommandEntry& entry = *lookup.command;
  // Foreign options are refused before the parse function runs.
  if (auto foreign = ForeignOption(options, entry)) return UsageError{*foreign, CommandUsage(entry)};
  // The reader sees only the words after the command name.
  ArgumentReader reader(std::span<const std::string>(positionals).subspan(lookup.wordsUsed));
  Request request = entry.parse(reader, options.command);
  // Errors raised through the reader by the parse function are reported here, together with the
  // command's usage.
  if (!reader.Finish()) return UsageError{reader.Error(), CommandUsage(entry)};
  // Either alternative of the Request variant goes into the Invocation alongside the global
  // options.
  return std::visit([&](auto&& chosen) { return Invocation{options.global, std::move(chosen)}; }, std::move(request));
}

std::string ProgramHelp() {
  std::string help = "Usage: " + std::string(kProgram) +
                     " [OPTIONS] COMMAND [ARGUMENTS]\n\n"
                     "Service tool for the Taliq interpolator chip (channel A) and the Morva module (channel B)\n"
                     "behind a SARNIXD USB adapter.\n\nCommands:\n";
  // The overview lists the commands in table order, followed only by the global options.
  for (const auto& entry : kCommandTable) help += Row(std::string(entry.name), entry.summary);
  help += "\nOptions:\n";
  for (const auto& option : OptionTable()) {
    if (option.IsGlobal()) help += Row(OptionSynopsis(option), option.help);
  }
  help += "\n" + std::string(kArgumentNote) + "'" + std::string(kProgram) +
          " COMMAND --help' describes a command and its own options.\n"
          "Exit status: 0 success, 1 device, recording or file error, 2 bad arguments,\n"
          "3 live values dropped.\n";
  return help;
}

}  // namespace sarnixctl
