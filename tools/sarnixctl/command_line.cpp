#include "tools/sarnixctl/command_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/sarnixctl/argument_reader.h"

namespace sarnixctl {
namespace {

struct ParsedOptions {
  GlobalOptions global;
  bool help = false;
  bool version = false;
  std::optional<unsigned> width;  // read and write only
};

// Options in the order the help lists them.
struct OptionEntry {
  std::string_view name;
  std::string_view valueName;  // empty for a flag
  bool valueOptional;          // the value is then only taken from "--name=VALUE"
  std::string_view help;
  // Stores the value; false with `error` set when the value is refused.
  bool (*apply)(std::string_view value, ParsedOptions& options, std::string& error);
};

template <typename Number>
bool ApplyNumber(std::string_view value, std::uint32_t maximum, Number& target, std::string& error,
                 std::string_view option) {
  const auto number = ParseNumber(value, maximum);
  if (!number) {
    error = std::string(option) + " takes a number from 0 to " + std::to_string(maximum) + ", not '" +
            std::string(value) + "'";
    return false;
  }
  target = static_cast<Number>(*number);
  return true;
}

constexpr unsigned kMaxWaitAfterRd0 = 72;  // the bridges' limit of pauses after the RD0 word
constexpr std::uint8_t kNoHwa = 255;
constexpr std::uint8_t kMaxHwa = 15;

constexpr std::array<OptionEntry, 11> kOptions = {{
    {"--simulate", "SCENARIO", true, "use the emulated adapter (the default one, or the scenario file)",
     [](std::string_view value, ParsedOptions& o, std::string&) {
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
       return ApplyNumber(value, UINT16_MAX, o.global.adapter.clockDivisor, error, "--clock-divisor");
     }},
    {"--hwa", "N", false, "hardware address 0..15, or 255 for none (default 255)",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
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
       return ApplyNumber(value, kMaxWaitAfterRd0, o.global.adapter.waitAfterRd0, error, "--wait-after-rd0");
     }},
    {"--trace", "FILE", false, "append the emulated adapter's bus transfers to FILE",
     [](std::string_view value, ParsedOptions& o, std::string&) {
       o.global.tracePath = std::string(value);
       return true;
     }},
    {"--json", "", false, "print the result as JSON",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.global.json = true; }},
    {"--verbose", "", false, "print the device model's debug output on standard error",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.global.verbose = true; }},
    {"--version", "", false, "print the program's and the bridge libraries' versions",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.version = true; }},
    {"--help", "", false, "print this help, or a command's help after the command",
     [](std::string_view, ParsedOptions& o, std::string&) { return o.help = true; }},
    {"--width", "W", false, "register width for read and write: 8, 16 or 32",
     [](std::string_view value, ParsedOptions& o, std::string& error) {
       if (value != "8" && value != "16" && value != "32") {
         error = "--width takes 8, 16 or 32, not '" + std::string(value) + "'";
         return false;
       }
       o.width = static_cast<unsigned>(*ParseNumber(value));
       return true;
     }},
}};
constexpr std::string_view kCommandOnlyOption = "--width";

struct CommandOptions {
  std::optional<unsigned> width;
};

struct CommandEntry {
  std::string_view name;  // one word, or a group and a word ("config read")
  std::string_view arguments;
  std::string_view summary;  // the line of the overview
  std::string_view description;
  bool takesWidth;
  DeviceRequest (*parse)(ArgumentReader& in, const CommandOptions& options);
};

constexpr std::array<CommandEntry, 10> kCommandTable = {{
    {"list", "", "list the USB devices and the supported adapters",
     "Lists every USB device record (index, serial, description, type, flags) and marks the\n"
     "first record of each supported adapter. Opens nothing.",
     false, [](ArgumentReader&, const CommandOptions&) -> DeviceRequest { return ListRequest{}; }},
    {"info", "", "adapter, chip types, Morva versions and temperatures",
     "Shows the adapter, the chip type on each channel and, on channel B, the Morva module's\n"
     "firmware and bootloader versions, serial number and temperatures.",
     false, [](ArgumentReader&, const CommandOptions&) -> DeviceRequest { return InfoRequest{}; }},
    {"read", "CH ADDR [--width 8|16|32]", "read a register",
     "Reads the 32-bit word at ADDR rounded down to a multiple of 4 and shows the register of the\n"
     "given width at ADDR inside it. Without --width: 32 bits when ADDR is a multiple of 4, else 8.",
     true,
     [](ArgumentReader& in, const CommandOptions& options) -> DeviceRequest {
       const int channel = in.Channel();
       const std::uint8_t address = in.Address();
       return ReadRequest{channel, address, RegisterWidth(options.width, address, in)};
     }},
    {"write", "CH ADDR VALUE [--width 8|16|32]", "write a register",
     "Writes VALUE to the register at ADDR, least significant byte at ADDR. Without --width:\n"
     "32 bits when ADDR is a multiple of 4, else 8. VALUE must fit the width.",
     true,
     [](ArgumentReader& in, const CommandOptions& options) -> DeviceRequest {
       const int channel = in.Channel();
       const std::uint8_t address = in.Address();
       const unsigned width = RegisterWidth(options.width, address, in);
       return WriteRequest{channel, address, width, in.Value(width)};
     }},
    {"cmd", "CH RESCNT|RESCTL|CLRZ|RCFG|SETHWA", "issue a chip command",
     "Issues a chip command: one 8-bit write of its code to CMD (0x0B). RESCNT resets the count\n"
     "value, RESCTL the controllers, CLRZ clears the reference point; SETHWA is for channel A.",
     false,
     [](ArgumentReader& in, const CommandOptions&) -> DeviceRequest {
       const int channel = in.Channel();
       return ChipCommandRequest{channel, in.Command(channel)};
     }},
    {"config read", "CH", "read and decode the configuration registers",
     "Reads the five configuration registers and shows them with their decoded fields.", false,
     [](ArgumentReader& in, const CommandOptions&) -> DeviceRequest { return ConfigReadRequest{in.Channel()}; }},
    {"config write", "CH CFG1 CFG2 CNTRLG CNTRLO REG1C", "write the configuration registers",
     "Writes the five configuration registers (0x0C, 0x10, 0x14, 0x18, 0x1C) in this order.", false,
     [](ArgumentReader& in, const CommandOptions&) -> DeviceRequest {
       const int channel = in.Channel();
       return ConfigWriteRequest{channel, in.Image()};
     }},
    {"eeprom read", "CH", "read the configuration image from the EEPROM", "Reads the configuration image from the chip's EEPROM (bytes 0x0C-0x1F).", false,
     [](ArgumentReader& in, const CommandOptions&) -> DeviceRequest { return EepromReadRequest{in.Channel()}; }},
    {"eeprom program", "CH CFG1 CFG2 CNTRLG CNTRLO REG1C", "program the configuration image into the EEPROM",
     "Programs the configuration image into the chip's EEPROM, marker byte 0x99 first. The\n"
     "registers are not written; use config write for that.",
     false,
     [](ArgumentReader& in, const CommandOptions&) -> DeviceRequest {
       const int channel = in.Channel();
       return EepromProgramRequest{channel, in.Image()};
     }},
    {"eeprom verify", "CH CFG1 CFG2 CNTRLG CNTRLO REG1C", "compare the EEPROM with a configuration image",
     "Reads the image back from the chip's EEPROM and compares it with the given words; exits\n"
     "with 1 and names the differing words when they differ.",
     false,
     [](ArgumentReader& in, const CommandOptions&) -> DeviceRequest {
       const int channel = in.Channel();
       return EepromVerifyRequest{channel, in.Image()};
     }},
}};

constexpr std::string_view kProgram = "sarnixctl";
constexpr std::string_view kArgumentNote =
    "CH is 0 or A (Taliq chip), 1 or B (Morva module). Numbers are decimal or 0x-hex.\n";

std::string Synopsis(const CommandEntry& entry) {
  std::string synopsis = "usage: " + std::string(kProgram) + " [OPTIONS] " + std::string(entry.name);
  return entry.arguments.empty() ? synopsis : synopsis + " " + std::string(entry.arguments);
}

std::string CommandUsage(const CommandEntry& entry) {
  return Synopsis(entry) + "\nTry '" + std::string(kProgram) + " " + std::string(entry.name) + " --help'.";
}

std::string GeneralUsage() {
  return "usage: " + std::string(kProgram) + " [OPTIONS] COMMAND [ARGUMENTS]\nTry '" + std::string(kProgram) +
         " --help'.";
}

// One line of the overview: the name indented, its text in a column.
std::string Row(std::string name, std::string_view text) {
  constexpr std::size_t kTextColumn = 25;
  name.resize(std::max(name.size() + 2, kTextColumn), ' ');
  return "  " + name + std::string(text) + "\n";
}

std::string CommandHelp(const CommandEntry& entry) {
  return Synopsis(entry) + "\n\n" + std::string(entry.description) + "\n\n" + std::string(kArgumentNote);
}

struct CommandLookup {
  const CommandEntry* command = nullptr;
  std::size_t wordsUsed = 0;
  // When the first word names a group ("config") but no command of it: the group's commands.
  std::vector<const CommandEntry*> group;
};

CommandLookup FindCommand(std::span<const std::string> words) {
  CommandLookup lookup;
  if (words.empty()) return lookup;
  for (const auto& entry : kCommandTable) {
    if (entry.name == words[0]) return {&entry, 1, {}};
    if (words.size() > 1 && entry.name == words[0] + " " + words[1]) return {&entry, 2, {}};
    if (entry.name.starts_with(words[0] + " ")) lookup.group.push_back(&entry);
  }
  return lookup;
}

std::string HelpFor(std::span<const std::string> words) {
  const CommandLookup lookup = FindCommand(words);
  if (lookup.command != nullptr) return CommandHelp(*lookup.command);
  if (lookup.group.empty()) return ProgramHelp();
  std::string help;
  for (const CommandEntry* entry : lookup.group) help += (help.empty() ? "" : "\n") + CommandHelp(*entry);
  return help;
}

UsageError UnknownCommand(std::span<const std::string> words, const CommandLookup& lookup) {
  if (lookup.group.empty()) return {"unknown command '" + words[0] + "'", GeneralUsage()};
  std::string usage;
  for (const CommandEntry* entry : lookup.group) usage += Synopsis(*entry) + "\n";
  const std::string given = words.size() > 1 ? words[0] + " " + words[1] : words[0];
  return {"unknown command '" + given + "'",
          usage + "Try '" + std::string(kProgram) + " " + words[0] + " --help'."};
}

std::optional<UsageError> ReadOptions(std::span<const std::string> arguments, ParsedOptions& options,
                                      std::vector<std::string>& positionals) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with("--")) {
      positionals.emplace_back(argument);
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const auto entry = std::find_if(kOptions.begin(), kOptions.end(), [&](const OptionEntry& o) { return o.name == name; });
    if (entry == kOptions.end()) return UsageError{"unknown option '" + std::string(name) + "'", GeneralUsage()};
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
    if (!entry->apply(value, options, error)) return UsageError{error, GeneralUsage()};
  }
  return std::nullopt;
}

}  // namespace

std::variant<Invocation, UsageError> ParseCommandLine(std::span<const std::string> arguments) {
  ParsedOptions options;
  std::vector<std::string> positionals;
  if (auto error = ReadOptions(arguments, options, positionals)) return *error;
  if (options.help) return Invocation{options.global, ShowHelp{HelpFor(positionals)}};
  if (options.version) return Invocation{options.global, ShowVersion{}};
  if (positionals.empty()) return UsageError{"no command given", GeneralUsage()};

  const CommandLookup lookup = FindCommand(positionals);
  if (lookup.command == nullptr) return UnknownCommand(positionals, lookup);
  const CommandEntry& entry = *lookup.command;
  if (options.width && !entry.takesWidth) {
    return UsageError{std::string(kCommandOnlyOption) + " belongs to read and write", CommandUsage(entry)};
  }
  ArgumentReader reader(std::span<const std::string>(positionals).subspan(lookup.wordsUsed));
  DeviceRequest request = entry.parse(reader, {options.width});
  if (!reader.Finish()) return UsageError{reader.Error(), CommandUsage(entry)};
  return Invocation{options.global, std::move(request)};
}

std::string ProgramHelp() {
  std::string help = "usage: " + std::string(kProgram) +
                     " [OPTIONS] COMMAND [ARGUMENTS]\n\n"
                     "Service tool for the Taliq interpolator chip (channel A) and the Morva module (channel B)\n"
                     "behind a SARNIXD USB adapter.\n\nCommands:\n";
  for (const auto& entry : kCommandTable) help += Row(std::string(entry.name), entry.summary);
  help += "\nOptions:\n";
  for (const auto& option : kOptions) {
    if (option.name == kCommandOnlyOption) continue;
    std::string left(option.name);
    if (!option.valueName.empty()) {
      left += (option.valueOptional ? "[=" : " ") + std::string(option.valueName) + (option.valueOptional ? "]" : "");
    }
    help += Row(left, option.help);
  }
  help += "\n" + std::string(kArgumentNote) + "'" + std::string(kProgram) + " COMMAND --help' describes a command.\n"
          "Exit status: 0 success, 1 device error, 2 bad arguments.\n";
  return help;
}

}  // namespace sarnixctl
