/*
 * Turns the scenario text format into a Scenario, and holds AdapterSetup's unplug schedule and
 * flag defaults. ParseScenario splits the text into lines, drops '#' comments and blank lines, and
 * then either opens a section or sets a key. An [adapter] section appends an adapter. A [channel
 * A] or [channel B] section sends later keys to that channel of the last adapter, until the next
 * section starts. Keys outside a channel go to SetAdapterKey. Keys inside a channel go to
 * SetChannelKey, which passes names it does not know to SetFaultKey. Everything is parsed into a
 * local Scenario, which replaces the caller's only when every line is accepted.
 */
#include "simulator/scenario.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

namespace sim {
namespace {

// Strips spaces, tabs and '\r', so the lines of a CRLF file parse like LF lines; text made only of
// these gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Decimal, or hex after a 0x/0X prefix; the whole text must be digits and signs are refused. "0x"
// alone is read as decimal and fails at the 'x'.
bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc{} && end == text.data() + text.size();
}

// A finite number in the C locale's notation; "nan", "inf" and trailing text are refused.
bool ParseDouble(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

bool ParseNonNegative(std::string_view text, double& value) { return ParseDouble(text, value) && value >= 0.0; }

bool ParseBool(std::string_view text, bool& value) {
  // The comma expression stores the value and then returns true; any other word leaves `value`
  // unchanged.
  if (text == "yes" || text == "true" || text == "1") return value = true, true;
  if (text == "no" || text == "false" || text == "0") return value = false, true;
  return false;
}

// "2.1.4.0": four parts, most significant first, one byte each.
bool ParseVersion(std::string_view text, std::uint32_t& value) {
  value = 0;
  for (int part = 0; part < 4; ++part) {
    const auto dot = text.find('.');
    std::uint64_t number = 0;
    if ((part < 3) == (dot == std::string_view::npos)) return false;
    if (!ParseUnsigned(text.substr(0, dot), number) || number > 255) return false;
    value = (value << 8) | static_cast<std::uint32_t>(number);
    // On the last part, `dot` is npos, so substr(0, dot) above already took the rest of the text.
    text = part < 3 ? text.substr(dot + 1) : std::string_view{};
  }
  return true;
}

bool ParseSpeedProfile(std::string_view text, SpeedProfile& profile) {
  const std::pair<std::string_view, SpeedProfile> names[] = {
      {"constant", SpeedProfile::Constant}, {"start", SpeedProfile::Start},         {"stop", SpeedProfile::Stop},
      {"reversal", SpeedProfile::Reversal}, {"vibration", SpeedProfile::Vibration},
  };
  // A name not in the table returns false and leaves `profile` unchanged.
  for (const auto& [name, value] : names) {
    if (text == name) return profile = value, true;
  }
  return false;
}

bool ParseChip(std::string_view text, ChipKind& chip) {
  if (text == "taliq") return chip = ChipKind::Taliq, true;
  if (text == "talqm") return chip = ChipKind::TalqM, true;
  if (text == "morva") return chip = ChipKind::Morva, true;
  if (text == "none") return chip = ChipKind::None, true;
  return false;
}

// "48 10 77 3F": bytes in hex, stored from the key's address on.
bool ParseEepromBytes(std::string_view address, std::string_view text, ChannelSetup& channel) {
  std::uint64_t start = 0;
  // The address may be decimal or 0x-prefixed, but the bytes are bare hex words with no prefix.
  if (!ParseUnsigned(address, start) || start > 255) return false;
  std::istringstream words{std::string(text)};
  std::string word;
  while (words >> word) {
    std::uint64_t byte = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), byte, 16);
    // `start` grows with each byte, so a run that passes address 255 fails. For example,
    // "eeprom.0xFE = 01 02 03" stores 0xFE and 0xFF, then rejects the third byte.
    if (error != std::errc{} || end != word.data() + word.size() || byte > 255 || start > 255) return false;
    channel.eeprom[static_cast<std::uint8_t>(start++)] = static_cast<std::uint8_t>(byte);
  }
  return true;
}

// Range-checks against `maximum` before narrowing, so `maximum` must fit in T for the cast to keep
// the value.
template <typename T>
bool Unsigned(std::string_view text, T& field, std::uint64_t maximum) {
  std::uint64_t value = 0;
  if (!ParseUnsigned(text, value) || value > maximum) return false;
  field = static_cast<T>(value);
  return true;
}

}  // namespace

bool AdapterSetup::ScheduledAway(double elapsed) const {
  // Repeating schedule: the first unplug comes at unplugAt if set, else after one period, and the
  // adapter is away for the first unplugFor seconds of each period. With every 10 and for 2:
  // elapsed 21 gives fmod(11, 10) = 1 < 2, so away; elapsed 25 gives 5, so plugged.
  if (unplugEvery > 0.0) {
    const double first = unplugAt >= 0.0 ? unplugAt : unplugEvery;
    return elapsed >= first && std::fmod(elapsed - first, unplugEvery) < unplugFor;
  }
  // One-shot schedule: away from unplugAt until unplugAt + replugAfter, or for good when
  // replugAfter is negative.
  if (unplugAt < 0.0 || elapsed < unplugAt) return false;
  return replugAfter < 0.0 || elapsed < unplugAt + replugAfter;
}

namespace {

bool SetAdapterKey(std::string_view key, std::string_view value, AdapterSetup& adapter) {
  // The comma expression stores the text first and then reports whether it is 1 to 14 characters
  // long; a rejected value fails the whole parse.
  if (key == "serial") return adapter.serial = std::string(value), !value.empty() && value.size() <= 14;
  if (key == "description") return adapter.description = std::string(value), value.size() <= 61;
  if (key == "type") return Unsigned(value, adapter.type, d2xx::kType232H);
  if (key == "flags") {
    // Goes through a plain local because `flags` is optional and Unsigned needs a concrete field
    // type.
    std::uint32_t flags = 0;
    if (!Unsigned(value, flags, 0xFFFFFFFF)) return false;
    adapter.flags = flags;
    return true;
  }
  if (key == "channel_b") return ParseBool(value, adapter.hasChannelB);
  if (key == "unplug_at") return ParseNonNegative(value, adapter.unplugAt);
  if (key == "replug_after") return ParseNonNegative(value, adapter.replugAfter);
  // Repeat period and duration must be positive; zero is refused although ParseNonNegative accepts
  // it.
  if (key == "unplug_every") return ParseNonNegative(value, adapter.unplugEvery) && adapter.unplugEvery > 0.0;
  if (key == "unplug_for") return ParseNonNegative(value, adapter.unplugFor) && adapter.unplugFor > 0.0;
  return false;
}

// "fail_read = 4", "drop_answers = yes", "drop_answers_at = 12", "drop_answers_for = 0.5": a time
// or a duration alone also puts the fault in force.
bool SetFaultKey(std::string_view key, std::string_view value, FaultSetup& f) {
  struct Fault {
    std::string_view name;
    FaultTime* time;
    d2xx::Status* status;  // the failing faults' status; null for the others
  };
  const Fault faults[] = {
      {"fail_write", &f.failWrite, &f.failWriteStatus},
      {"fail_read", &f.failRead, &f.failReadStatus},
      {"drop_answers", &f.dropAnswers, nullptr},
      {"silent_chip", &f.silentChip, nullptr},
  };
  // No fault name is a prefix of another, so at most one entry matches. The rest of the key
  // selects "_at", "_for" or the bare switch, and any other suffix is refused.
  for (const auto& [name, time, status] : faults) {
    if (!key.starts_with(name)) continue;
    const std::string_view suffix = key.substr(name.size());
    // A start time or duration alone puts the fault in force, even when the number then fails to
    // parse.
    if (suffix == "_at") return time->set = true, ParseNonNegative(value, time->at);
    if (suffix == "_for") return time->set = true, ParseNonNegative(value, time->seconds);
    if (!suffix.empty()) return false;
    if (status == nullptr) return ParseBool(value, time->set);
    if (!Unsigned(value, *status, 0xFFFFFFFF)) return false;
    // For fail_write and fail_read the bare value is the status to return: any status other than
    // kOk turns the fault on, and kOk turns it off.
    time->set = *status != d2xx::kOk;
    return true;
  }
  return false;
}

bool SetChannelKey(std::string_view key, std::string_view value, ChannelSetup& channel) {
  SignalSetup& s = channel.signal;
  MorvaIdentity& m = channel.morva;
  // Offsets, errors, temperatures and the direction of travel may be negative; sizes and times not.
  const std::tuple<std::string_view, double*, bool> numbers[] = {
      {"speed", &s.speed, true},
      {"amplitude_mv", &s.amplitudeMv, false},
      {"sin_amplitude_error", &s.sinAmplitudeError, true},
      {"cos_amplitude_error", &s.cosAmplitudeError, true},
      {"sin_offset_mv", &s.sinOffsetMv, true},
      {"cos_offset_mv", &s.cosOffsetMv, true},
      {"noise_mv", &s.noiseMv, false},
      {"phase_error_deg", &s.phaseErrorDeg, true},
      {"harmonic_2", &s.harmonic2, true},
      {"harmonic_3", &s.harmonic3, true},
      {"profile_at", &s.profileAt, false},
      {"profile_ramp", &s.profileRamp, false},
      {"vibration_periods", &s.vibrationPeriods, false},
      {"vibration_hz", &s.vibrationHz, false},
      {"contamination_from", &s.contaminationFrom, true},
      {"contamination_to", &s.contaminationTo, true},
      {"reference_spacing", &s.referenceSpacing, false},
      {"max_spi_clock_hz", &channel.maxSpiClockHz, false},
      {"temperature_c", &m.temperatureC, true},
      {"calibration_seconds", &m.calibrationSeconds, false},
  };
  for (const auto& [name, field, mayBeNegative] : numbers) {
    // Only the first matching name is used; the flag picks ParseDouble or ParseNonNegative.
    if (key == name) return mayBeNegative ? ParseDouble(value, *field) : ParseNonNegative(value, *field);
  }
  const std::pair<std::string_view, bool*> flags[] = {
      {"in_use", &channel.inUse},
      {"no_sync_answer", &channel.faults.noSyncAnswer},
  };
  for (const auto& [name, field] : flags) {
    if (key == name) return ParseBool(value, *field);
  }
  if (key == "rd0_fetch_ns") {
    double nanoseconds = 0.0;
    if (!ParseNonNegative(value, nanoseconds)) return false;
    // Given in nanoseconds and stored in seconds: 1800 becomes 1.8e-6.
    channel.rd0FetchSeconds = nanoseconds * 1e-9;
    return true;
  }
  if (key == "chip") return ParseChip(value, channel.chip);
  if (key == "speed_profile") return ParseSpeedProfile(value, s.profile);
  // A fraction of the amplitude, 0 to 1.
  if (key == "contamination_drop") return ParseNonNegative(value, s.contaminationDrop) && s.contaminationDrop <= 1.0;
  // Four strapped address pins, so 0 to 15.
  if (key == "hwa_pins") return Unsigned(value, channel.hwaPins, 15);
  if (key == "app_version") return ParseVersion(value, m.appVersion);
  if (key == "boot_version") return ParseVersion(value, m.bootVersion);
  if (key == "module_serial") return Unsigned(value, m.serialNumber, 0xFFFFFFFF);
  // "eeprom.0x10 = 48 10" stores 0x48 at 0x10 and 0x10 at 0x11.
  if (key.starts_with("eeprom.")) return ParseEepromBytes(key.substr(7), value, channel);
  // Any other key is tried as a fault key, and a key no table knows ends up false there.
  return SetFaultKey(key, value, channel.faults);
}

}  // namespace

std::uint32_t AdapterSetup::EffectiveFlags() const {
  // Explicit flags win, even when zero.
  if (flags) return *flags;
  const bool highSpeed = type == d2xx::kType2232H || type == d2xx::kType4232H || type == d2xx::kType232H;
  return highSpeed ? d2xx::kFlagHighSpeed : 0u;
}

Scenario Scenario::Default() { return Scenario{.adapters = {AdapterSetup{}}}; }

// `lineNumber` counts every line, comments and blank lines too, so an error names the line as it
// stands in the file.
bool ParseScenario(std::string_view text, Scenario& scenario, std::string& error) {
  Scenario parsed;
  ChannelSetup* channel = nullptr;
  int lineNumber = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (!text.empty()) {
    ++lineNumber;
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // A last line without a newline is still read; a trailing newline ends the loop without an
    // empty extra line.
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // '#' starts a comment anywhere on a line, so no value can contain '#'.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;

    if (line.front() == '[') {
      if (line.back() != ']') return fail("a section name ends with ']'");
      const std::string_view section = Trim(line.substr(1, line.size() - 2));
      if (section == "adapter") {
        parsed.adapters.emplace_back();
        // Each adapter gets a serial numbered by its position, so the second is "SX240002"; a
        // later serial key overrides it.
        parsed.adapters.back().serial = "SX24000" + std::to_string(parsed.adapters.size());
        // Keys after [adapter] go to the adapter itself. Clearing the pointer also means it never
        // points into `adapters` across an emplace_back that may reallocate.
        channel = nullptr;
      } else if (section == "channel A" || section == "channel B") {
        if (parsed.adapters.empty()) return fail("[" + std::string(section) + "] needs an [adapter] before it");
        AdapterSetup& adapter = parsed.adapters.back();
        channel = section.back() == 'A' ? &adapter.channelA : &adapter.channelB;
      } else {
        return fail("unknown section [" + std::string(section) + "]");
      }
      continue;
    }

    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return fail("expected 'key = value'");
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    // Keys before the first [adapter] have nowhere to go.
    if (parsed.adapters.empty()) return fail("'" + std::string(key) + "' needs an [adapter] before it");
    const bool known = channel != nullptr ? SetChannelKey(key, value, *channel)
                                          : SetAdapterKey(key, value, parsed.adapters.back());
    if (!known) return fail("bad key or value '" + std::string(key) + " = " + std::string(value) + "'");
  }
  // The caller's scenario is touched only here, so a failed parse leaves it as it was.
  scenario = std::move(parsed);
  return true;
}

bool LoadScenarioFile(const std::string& path, Scenario& scenario, std::string& error) {
  std::error_code ignored;
  // The error_code form does not throw; a missing path passes through here, so the open below
  // reports it.
  const auto type = std::filesystem::status(path, ignored).type();
  if (type == std::filesystem::file_type::directory) {
    error = "the scenario file " + path + " is a folder";
    return false;
  }
  // A FIFO or a device would hold up the program that reads it.
  if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found) {
    error = "the scenario file " + path + " is not a regular file";
    return false;
  }
  std::ifstream file(path);
  if (!file) {
    error = "cannot open the scenario file " + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  if (ParseScenario(text.str(), scenario, error)) return true;
  // Puts the path in front of ParseScenario's "line N: ..." message.
  error = path + ": " + error;
  return false;
}

}  // namespace sim
