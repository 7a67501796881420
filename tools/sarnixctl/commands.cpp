/*
 * Carries out a checked device request on the CTalqModell device model and turns the answer into
 * an Outcome holding an exit code, an optional Node report and a message. RunRequest first opens
 * the adapter session, except for list. For requests that access chip registers, it then checks
 * that a chip answers on the channel unless --force is given. It finally dispatches through
 * std::visit to CommandRunner, which has one overload per request type. Each overload does its
 * transfers and builds the report; a failed transfer becomes kExitDeviceError with the bridge's
 * error text. Record, capture and check go to their own runners, and VersionReport only asks the
 * model for the bridge library versions.
 */
#include "tools/sarnixctl/commands.h"

#include <cstdio>
#include <type_traits>

#include "SarnixApp/device/image_differences.h"
#include "tools/sarnixctl/adapter_session.h"
#include "tools/sarnixctl/capture_command.h"
#include "tools/sarnixctl/check_command.h"
#include "tools/sarnixctl/recording.h"
#include "tools/sarnixctl/register_view.h"
#include "tools/sarnixctl/terminal.h"

namespace sarnixctl {
namespace {

// The `*` takes `digits` as the minimum width, so HexText(0x5, 2) gives "0x05" and a wider value
// such as 0x1234 is not cut.
std::string HexText(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Parts of a version word, most significant byte first: "v2.1.4.0".
std::string FirmwareVersion(std::uint32_t word) {
  char text[32];
  std::snprintf(text, sizeof text, "v%u.%u.%u.%u", word >> 24, (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
  return text;
}

std::string LibraryVersion(const bridge::DllVersionInfo& version) {
  // A Size field that differs from the struct's size means the record was not filled in.
  if (version.Size != sizeof version) return "not available";  // still the 0xCC fill
  return "v" + std::to_string(version.MajorVersion) + "." + std::to_string(version.MinorVersion) + "." +
         std::to_string(version.BuildNumber);
}

std::string ChipTypeText(int chipType) {
  // An empty name from ChipTypeName is shown as "unknown".
  const auto name = chip::ChipTypeName(static_cast<chip::ChipType>(chipType));
  return name.empty() ? "unknown" : std::string(name);
}

// Channel B carries the Morva module; its identification only tells whether it answers.
std::string ChipText(int channel, int chipType) {
  if (channel == 1) return chipType != chip::kChipUnknown ? "Morva module" : "unknown";
  return ChipTypeText(chipType);
}

// "programming EEPROM... done" on standard error, for a person watching a terminal.
template <typename Operation>
d2xx::Status WithProgress(const char* activity, Operation&& operation) {
  // Progress is printed only on a terminal, so redirected standard error gets no partial lines;
  // "done" or "failed" completes the same line after the operation returns.
  const bool shown = StandardErrorIsTerminal();
  if (shown) {
    std::fprintf(stderr, "%s... ", activity);
    std::fflush(stderr);
  }
  const d2xx::Status status = operation();
  if (shown) std::fprintf(stderr, "%s\n", status == d2xx::kOk ? "done" : "failed");
  return status;
}

// The visitor for DeviceRequest: std::visit needs an overload for every alternative, so a new
// request type does not compile until one is added here. It holds references to the model and the
// session for the duration of one RunRequest call.
class CommandRunner {
 public:
  CommandRunner(CTalqModell& model, AdapterSession& session) : model_(model), session_(session) {}

  Outcome operator()(const ListRequest&) {
    // The scan must come first, because GetDeviceList reads the list that the scan fills.
    if (auto error = session_.ScanDevices()) return Failure(*error);
    const _VOSK_DEVLIST& list = *model_.GetDeviceList();
    Node devices = Node::EmptyArray();
    Node adapters = Node::EmptyArray();
    for (std::uint32_t i = 0; i < list.NumDevices; ++i) {
      const d2xx::DeviceInfoRecord& record = list.DeviceInfo[i];
      const bool supported = model_.IsSupportedAdapter(static_cast<std::uint16_t>(i));
      // An empty serial is reported as "(in use)".
      const std::string serial = record.SerialNumber;
      Node device;
      device.Add("index", i)
          .Add("serial", serial.empty() ? "(in use)" : serial)
          .Add("description", CTalqModell::CleanDescription(record.Description))
          .Add("type", record.Type)
          .Add("flags", Hex{record.Flags, 1})
          .Add("adapter_start", supported);
      devices.Append(std::move(device));
      // Supported adapters are listed by their common serial, so the two channels of one adapter
      // show up once.
      if (supported) adapters.Append(CommonSerial(serial));
    }
    Node report;
    report.Add("devices", std::move(devices)).Add("supported_adapters", std::move(adapters));
    return {kExitOk, std::move(report), {}};
  }

  Outcome operator()(const InfoRequest&) {
    Node channels;
    // Both channels are always reported, closed ones included, with their identified chip.
    for (int channel : {0, 1}) {
      Node state;
      state.Add("open", model_.IsDeviceOpen(channel)).Add("chip_type", ChipText(channel, model_.GetChipType(channel)));
      channels.Add(std::string(ChannelName(channel)), std::move(state));
    }
    Node report;
    report.Add("adapter", CommonSerial(session_.Adapter().serialA)).Add("channels", std::move(channels));
    // The module's own data are there only when channel B answers with an identification.
    if (!model_.IsDeviceOpen(1) || model_.GetChipType(1) == chip::kChipUnknown) return {kExitOk, std::move(report), {}};

    // The four module words are read in turn; the first failed read ends the whole info with a
    // device failure.
    std::uint32_t appVersion = 0, bootVersion = 0, serial = 0, temperature = 0;
    for (const auto& [address, value] : {std::pair{chip::reg::kAppVer, &appVersion}, {chip::reg::kBootVer, &bootVersion},
                                         {chip::reg::kSerial, &serial}, {chip::reg::kTemp, &temperature}}) {
      const d2xx::Status status = model_.ReadRegister32(1, address, *value);
      if (status != d2xx::kOk) return DeviceFailure("reading the Morva module's data", 1, status);
    }
    Node morva;
    morva.Add("application_version", FirmwareVersion(appVersion))
        .Add("bootloader_version", FirmwareVersion(bootVersion))
        .Add("serial_number", serial)
        .Add("temperature_c", chip::kTempCurrent.GetSigned(temperature))
        .Add("highest_temperature_c", chip::kTempHighest.GetSigned(temperature));
    report.Add("morva", std::move(morva));
    return {kExitOk, std::move(report), {}};
  }

  Outcome operator()(const ReadRequest& request) {
    std::uint32_t word = 0;
    // Reads the whole 32-bit word that holds the address, and ExtractRegister takes the
    // width-sized part. width/4 gives 2, 4 or 8 hex digits in the report.
    const d2xx::Status status = model_.ReadRegister32(request.channel, chip::AlignedAddress(request.address), word);
    if (status != d2xx::kOk) return DeviceFailure("reading " + HexText(request.address, 2), request.channel, status);
    Node report = RegisterReport(request.channel, request.address, request.width);
    report.Add("value", Hex{chip::ExtractRegister(word, request.address, request.width), static_cast<int>(request.width / 4)});
    return {kExitOk, std::move(report), {}};
  }

  Outcome operator()(const WriteRequest& request) {
    d2xx::Status status = d2xx::kOk;
    // The parser only lets 8, 16 or 32 through, so the default case is the 32-bit write; the casts
    // keep the low bits of the value.
    switch (request.width) {
      case 8:
        status = model_.WriteRegister8(request.channel, request.address, static_cast<std::uint8_t>(request.value));
        break;
      case 16:
        status = model_.WriteRegister16(request.channel, request.address, static_cast<std::uint16_t>(request.value));
        break;
      default:
        status = model_.WriteRegister32(request.channel, request.address, request.value);
        break;
    }
    if (status != d2xx::kOk) return DeviceFailure("writing " + HexText(request.address, 2), request.channel, status);
    Node report = RegisterReport(request.channel, request.address, request.width);
    report.Add("written", Hex{request.value, static_cast<int>(request.width / 4)});
    return {kExitOk, std::move(report), {}};
  }

  Outcome operator()(const ChipCommandRequest& request) {
    // A chip command is an 8-bit write of its code to the command register.
    const d2xx::Status status = model_.WriteRegister8(request.channel, chip::reg::kCmd, request.command.Code);
    if (status != d2xx::kOk) return DeviceFailure("sending " + std::string(request.command.Name), request.channel, status);
    Node report;
    report.Add("channel", ChannelName(request.channel))
        .Add("command", request.command.Name)
        .Add("code", Hex{request.command.Code, 2});
    return {kExitOk, std::move(report), {}};
  }

  Outcome operator()(const ConfigReadRequest& request) {
    chip::ChipConfigImage image;
    const d2xx::Status status = model_.ReadConfigRegisters(request.channel, image);
    if (status != d2xx::kOk) return DeviceFailure("reading the configuration registers", request.channel, status);
    Node report;
    report.Add("channel", ChannelName(request.channel));
    Node fields;
    // Channel A's fields depend on the identified chip type, while channel B is decoded as the
    // Morva module.
    if (request.channel == 0) {
      const auto chipType = static_cast<chip::ChipType>(model_.GetChipType(0));
      report.Add("chip_type", ChipTypeText(chipType));
      fields = TaliqFields(image, chipType);
    } else {
      fields = MorvaFields(image);
    }
    report.Add("registers", ImageWords(image)).Add("fields", std::move(fields));
    return {kExitOk, std::move(report), {}};
  }

  Outcome operator()(const ConfigWriteRequest& request) {
    const d2xx::Status status = model_.WriteConfigRegisters(request.channel, request.image);
    if (status != d2xx::kOk) return DeviceFailure("writing the configuration registers", request.channel, status);
    return {kExitOk, ImageReport(request.channel, request.image), {}};
  }

  Outcome operator()(const EepromReadRequest& request) {
    chip::ChipConfigImage image;
    const d2xx::Status status =
        WithProgress("reading EEPROM", [&] { return model_.ReadEepromImage(request.channel, image); });
    if (status != d2xx::kOk) return DeviceFailure("reading the EEPROM", request.channel, status);
    return {kExitOk, ImageReport(request.channel, image), {}};
  }

  Outcome operator()(const EepromProgramRequest& request) {
    const d2xx::Status status =
        WithProgress("programming EEPROM", [&] { return model_.ProgramEepromImage(request.channel, request.image); });
    if (status != d2xx::kOk) return DeviceFailure("programming the EEPROM", request.channel, status);
    return {kExitOk, ImageReport(request.channel, request.image), {}};
  }

  Outcome operator()(const EepromVerifyRequest& request) {
    chip::ChipConfigImage image;
    const d2xx::Status status =
        WithProgress("verifying EEPROM", [&] { return model_.ReadEepromImage(request.channel, image); });
    if (status != d2xx::kOk) return DeviceFailure("reading the EEPROM", request.channel, status);

    // Only channel A has a chip type to name the fields by; channel B is compared as Morva with an
    // unknown type.
    const chip::Chip chip = request.channel == 0 ? chip::Chip::Taliq : chip::Chip::Morva;
    const auto chipType = static_cast<chip::ChipType>(request.channel == 0 ? model_.GetChipType(0) : chip::kChipUnknown);
    Node differences = Node::EmptyArray();
    std::string named;
    // Each differing word goes into the JSON list and into a readable text. For example, "3
    // <place> (expected 0x0000ABCD, read 0x0000ABCC)" is joined to the others with ", ".
    for (const chip::WordDifference& each : chip::ImageDifferences(request.image, image, chip, chipType)) {
      Node fields = Node::EmptyArray();
      for (std::string_view field : each.Fields) fields.Append(Node(field));
      Node difference;
      difference.Add("word", each.Word)
          .Add("register", std::string(chip::ImageWordName(each.Word)))
          .Add("fields", std::move(fields))
          .Add("expected", Hex{each.Expected, 8})
          .Add("read", Hex{each.Found, 8});
      differences.Append(std::move(difference));
      named += (named.empty() ? "" : ", ") + std::to_string(each.Word) + " " + chip::DifferencePlace(each) +
               " (expected " + HexText(each.Expected, 8) + ", read " + HexText(each.Found, 8) + ")";
    }
    Node report;
    report.Add("channel", ChannelName(request.channel)).Add("match", named.empty()).Add("differences", std::move(differences));
    if (named.empty()) return {kExitOk, std::move(report), {}};
    // A mismatch still returns the full report, but with the device-error exit code and the list
    // of words.
    return {kExitDeviceError, std::move(report), "the EEPROM differs from the given image in word " + named};
  }

  Outcome operator()(const RecordRequest& request) { return RunRecord(request, model_); }
  Outcome operator()(const CaptureRequest& request) { return RunCapture(request, model_); }

  Outcome operator()(const CheckRequest& request) {
    // The check gets the adapter's common serial and the chip's text for its report.
    return RunCheck(request, model_,
                    {CommonSerial(session_.Adapter().serialA), ChipText(request.channel, model_.GetChipType(request.channel))});
  }

 private:
  // A failure carries a message but no report.
  Outcome Failure(std::string message) { return {kExitDeviceError, std::nullopt, std::move(message)}; }

  // The bridge's own text of a failed transfer.
  Outcome DeviceFailure(const std::string& action, int channel, d2xx::Status status) {
    // For example, "reading 0x10 on channel A failed: <bridge text> (status 4)".
    return Failure(action + " on channel " + std::string(ChannelName(channel)) + " failed: " +
                   model_.ErrorText(channel, status) + " (status " + std::to_string(status) + ")");
  }

  Node RegisterReport(int channel, std::uint8_t address, unsigned width) {
    Node report;
    report.Add("channel", ChannelName(channel)).Add("address", Hex{address, 2});
    // The register name is added only when RegisterName knows the address at that width.
    if (const auto name = RegisterName(address, width)) report.Add("register", *name);
    report.Add("width", width);
    return report;
  }

  Node ImageReport(int channel, const chip::ChipConfigImage& image) {
    Node report;
    report.Add("channel", ChannelName(channel)).Add("registers", ImageWords(image));
    return report;
  }

  CTalqModell& model_;
  AdapterSession& session_;
};

// The channel whose chip registers a request reads or writes; none for the requests that look at
// what answers (list, info) or check the chip themselves (record, capture, check).
std::optional<int> ChipAccessChannel(const DeviceRequest& request) {
  // `if constexpr` keeps `chosen.channel` from being compiled for the request types listed here. A
  // new request type without a channel field must be added to that list.
  return std::visit(
      [](const auto& chosen) -> std::optional<int> {
        using Chosen = std::decay_t<decltype(chosen)>;
        if constexpr (std::is_same_v<Chosen, ListRequest> || std::is_same_v<Chosen, InfoRequest> ||
                      std::is_same_v<Chosen, RecordRequest> || std::is_same_v<Chosen, CaptureRequest> ||
                      std::is_same_v<Chosen, CheckRequest>) {
          return std::nullopt;
        } else {
          return chosen.channel;
        }
      },
      request);
}

// Without a chip a read shows the idle bus (0xFFFFFFFF) and a write goes nowhere: neither may pass
// for a result.
std::optional<std::string> ChipMissing(int channel, CTalqModell& model) {
  // Identifies the chip from the status register: a closed channel, a failed read or an unknown
  // type each gives a message, and a recognised type gives none.
  const std::string name(ChannelName(channel));
  if (!model.IsDeviceOpen(channel)) return "channel " + name + " of the adapter is not open";
  std::uint32_t statusWord = 0;
  if (const d2xx::Status status = model.ReadRegister32(channel, chip::reg::kStat, statusWord); status != d2xx::kOk) {
    return "identifying the chip on channel " + name + " failed: " + model.ErrorText(channel, status) + " (status " +
           std::to_string(status) + ")";
  }
  if (chip::ChipTypeFromStatusWord(statusWord) != chip::kChipUnknown) return std::nullopt;
  return "no chip identified on channel " + name +
         "; nothing was read or written (--force accesses the channel anyway)";
}

}  // namespace

// Every value other than 0 is named "B".
std::string_view ChannelName(int channel) { return channel == 0 ? "A" : "B"; }

Outcome RunRequest(const DeviceRequest& request, const GlobalOptions& options, CTalqModell& model) {
  // The session lives until the visit returns, so CommandRunner's reference to it stays valid. A
  // list only scans, so it does not open an adapter.
  AdapterSession session(model);
  if (!std::holds_alternative<ListRequest>(request)) {
    if (auto error = session.Open(options.adapter)) return {kExitDeviceError, std::nullopt, *error};
  }
  // With --force the chip check is skipped, and reads and writes go to the channel even with no
  // chip identified.
  if (const auto channel = ChipAccessChannel(request); channel && !options.force) {
    if (auto missing = ChipMissing(*channel, model)) return {kExitDeviceError, std::nullopt, *missing};
  }
  return std::visit(CommandRunner(model, session), request);
}

Node VersionReport(CTalqModell& model) {
  // Both records are zero-initialized before the model fills them.
  bridge::DllVersionInfo bridgeVersion{};
  bridge::DllVersionInfo bridgeSwVersion{};
  model.GetBridgeVersions(bridgeVersion, bridgeSwVersion);
  Node report;
  // SARNIXCTL_VERSION must expand to a string literal for this concatenation with "v" to compile.
  report.Add("sarnixctl", "v" SARNIXCTL_VERSION)
      .Add("vosklib", LibraryVersion(bridgeVersion))
      .Add("voskswlib", LibraryVersion(bridgeSwVersion));
  return report;
}

}  // namespace sarnixctl
