/*
 * Reads and writes the settings block through one table. Each entry pairs a key under "Options"
 * with a pointer to a SettingsBlock field and a kind: a ranged number, a 0/1 flag, a
 * length-limited text or a scale. std::visit sends each entry to the Reader or Writer overload for
 * its kind. Reading starts from DefaultSettings and takes a stored value only when it converts and
 * fits, so each field is checked on its own and one bad value never affects another. The adapter
 * serial is stored beside the block under a key of its own.
 */
#include "SarnixApp/shell/app_settings.h"

#include <QDir>
#include <QSettings>
#include <QString>

#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <variant>

namespace {

// The serial is cut to this many bytes of its UTF-8 text, both when it is read and when it is
// written.
constexpr std::size_t kSerialLength = 15;
// Show states a window can be restored with (hidden, normal, minimised, maximised, ...).
constexpr int kLastShowCommand = 11;

// A whole-number setting of field type T. The range is held as long long so one check serves int,
// uint16 and uint8 fields, and a value is cast to T only after it has passed.
template <typename T>
struct NumberSetting {
  T SettingsBlock::*field;
  long long minimum;
  long long maximum;
  std::optional<long long> alsoAllowed = {};  // one value outside the range that is valid too
};
struct BoolSetting {
  // Flags are int fields holding 0 or 1.
  int SettingsBlock::*field;
};
struct TextSetting {
  std::string SettingsBlock::*field;
  std::size_t maxLength;  // a longer stored text is cut
};
struct ScaleSetting {
  double SettingsBlock::*field;
};

// One row of kSettings: the key name and the field it reaches; the variant alternative picks the
// Reader and Writer overload used for it.
struct SettingInfo {
  const char* name;
  std::variant<NumberSetting<int>, NumberSetting<std::uint16_t>, NumberSetting<std::uint8_t>, BoolSetting,
               TextSetting, ScaleSetting>
      kind;
};

// Ranges are those the dialogs enforce.
const SettingInfo kSettings[] = {
    {"SPI_ClockDivisor_Auto", BoolSetting{&SettingsBlock::SPI_ClockDivisor_Auto}},
    {"SPI_ClockDivisor", NumberSetting<std::uint16_t>{&SettingsBlock::SPI_ClockDivisor, kClockDivisorRange.minimum,
                                                                 kClockDivisorRange.maximum}},
    {"SPI_HWA", NumberSetting<std::uint8_t>{&SettingsBlock::SPI_HWA, 0, 15, 255}},  // 255: no address
    {"SPI_WaitAfterRD0", NumberSetting<std::uint8_t>{&SettingsBlock::SPI_WaitAfterRD0, kWaitAfterRd0Range.minimum,
                                                                kWaitAfterRd0Range.maximum}},
    {"SensorReadAuto", BoolSetting{&SettingsBlock::SensorReadAuto}},
    {"TimerMeasurement", NumberSetting<int>{&SettingsBlock::TimerMeasurement, kTimerMeasurementRange.minimum,
                                            kTimerMeasurementRange.maximum}},
    {"ShowValueMVAL", BoolSetting{&SettingsBlock::ShowValueMVAL}},
    {"ShowDebugOut", BoolSetting{&SettingsBlock::ShowDebugOut}},
    {"OnlineMessungDlgShowCmd_Talq", NumberSetting<int>{&SettingsBlock::OnlineMessungDlgShowCmd_Talq, 0, kLastShowCommand}},
    {"OnlineMessungDlgShowCmd_Morva", NumberSetting<int>{&SettingsBlock::OnlineMessungDlgShowCmd_Morva, 0, kLastShowCommand}},
    {"ConfigDlgShowCmd", NumberSetting<int>{&SettingsBlock::ConfigDlgShowCmd, 0, kLastShowCommand}},
    {"DocumentDirectory", TextSetting{&SettingsBlock::DocumentDirectory, kPathLength}},
    {"ExportType", NumberSetting<int>{&SettingsBlock::ExportType, 0, 1}},
    {"ExportDirectory", TextSetting{&SettingsBlock::ExportDirectory, kPathLength}},
    {"ExportFormat", NumberSetting<int>{&SettingsBlock::ExportFormat, 0, 1}},
    {"ExportOverwrite", BoolSetting{&SettingsBlock::ExportOverwrite}},
    {"StreamDirectory", TextSetting{&SettingsBlock::StreamDirectory, kPathLength}},
    {"MaxSampleCount", NumberSetting<int>{&SettingsBlock::MaxSampleCount, kMaxSampleCountRange.minimum,
                                          kMaxSampleCountRange.maximum}},
    {"DisplayUnit", TextSetting{&SettingsBlock::DisplayUnit, kDisplayUnitLength}},
    {"DisplayScale", ScaleSetting{&SettingsBlock::DisplayScale}},
    {"DisplayResolution", NumberSetting<int>{&SettingsBlock::DisplayResolution, kDisplayResolutionRange.minimum,
                                                            kDisplayResolutionRange.maximum}},
};

// Builds the full key, e.g. "Options/SPI_HWA" for the name SPI_HWA.
QString Key(const char* name) { return QString(kOptionsSection) + '/' + name; }

// The number at the start of the text, read in the C locale whatever the user's locale is; nothing
// readable or not finite: none. A decimal comma, as earlier versions wrote it in some locales,
// reads as the point it stood for.
bool ParseScale(std::string text, double& value) {
  // Only the first comma is replaced, so "1,5" reads as 1.5. from_chars accepts no leading spaces
  // or plus sign, so such text counts as unreadable and the caller keeps the default.
  if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only the start has to be a number, so "2.5mm" still yields 2.5; "inf" and "nan" parse but fail
  // the finiteness test.
  return error == std::errc{} && end != text.data() && std::isfinite(value);
}

// Six decimals as "%f" gives them, always with a decimal point.
std::string FormatScale(double value) {
  char text[400];  // room for the largest double in fixed notation
  // For example 1.0 becomes "1.000000" and 0.25 becomes "0.250000"; the string ends where to_chars
  // stopped writing.
  return std::string(text, std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, 6).ptr);
}

// Visitor that fills one field of `settings` from the profile, falling back to the same field of
// `defaults`.
struct Reader {
  QSettings& profile;
  const SettingsBlock& defaults;
  SettingsBlock& settings;
  const char* name;

  template <typename T>
  void operator()(const NumberSetting<T>& s) const {
    bool ok = false;
    // A missing key or text that is no whole number leaves ok false, so the default is taken.
    const long long value = profile.value(Key(name)).toLongLong(&ok);
    // An empty alsoAllowed compares unequal to every value. For SPI_HWA a stored 255 is kept
    // although it is above 15, while 16 falls back to the default 255.
    const bool valid = ok && ((value >= s.minimum && value <= s.maximum) || value == s.alsoAllowed);
    settings.*s.field = valid ? static_cast<T>(value) : defaults.*s.field;
  }
  // Flags reuse the number check with the range 0 to 1, so a stored 2 reads as the default.
  void operator()(const BoolSetting& s) const { (*this)(NumberSetting<int>{s.field, 0, 1}); }
  void operator()(const TextSetting& s) const {
    const QVariant value = profile.value(Key(name));
    // Only a missing key gives the default; a stored empty text stays empty. The cut counts the
    // QString's UTF-16 units before the conversion to UTF-8.
    settings.*s.field = value.isValid() ? value.toString().left(static_cast<qsizetype>(s.maxLength)).toStdString()
                                        : defaults.*s.field;
  }
  void operator()(const ScaleSetting& s) const {
    double value = 0.0;
    // Missing, unreadable or non-finite text gives the default scale.
    settings.*s.field = ParseScale(profile.value(Key(name)).toString().toStdString(), value) ? value : defaults.*s.field;
  }
};

// Visitor that stores one field under its key, whatever its value.
struct Writer {
  QSettings& profile;
  const SettingsBlock& settings;
  const char* name;

  template <typename T>
  void operator()(const NumberSetting<T>& s) const {
    // Numbers are written as int, so a uint8 field holding 255 is written as 255.
    profile.setValue(Key(name), static_cast<int>(settings.*s.field));
  }
  void operator()(const BoolSetting& s) const { profile.setValue(Key(name), settings.*s.field); }
  void operator()(const TextSetting& s) const {
    profile.setValue(Key(name), QString::fromStdString(settings.*s.field));
  }
  void operator()(const ScaleSetting& s) const {
    // Stored as the six-decimal text from FormatScale, which ParseScale reads back.
    profile.setValue(Key(name), QString::fromStdString(FormatScale(settings.*s.field)));
  }
};

}  // namespace

SettingsBlock ReadSettings(QSettings& profile) {
  // Each Reader falls back to the matching field of this block when the stored value is unusable.
  const SettingsBlock defaults = DefaultSettings();
  SettingsBlock settings;
  // Rows are read in table order and do not depend on one another.
  for (const SettingInfo& info : kSettings) std::visit(Reader{profile, defaults, settings, info.name}, info.kind);
  // Earlier versions stored the temporary folder as the stream folder's default: it stands for
  // the default, now a folder private to the user and the adapter.
  if (QDir(QString::fromStdString(settings.StreamDirectory)) == QDir(QDir::tempPath())) settings.StreamDirectory.clear();
  return settings;
}

void WriteSettings(QSettings& profile, const SettingsBlock& settings) {
  // Every row is written, including fields still at their defaults.
  for (const SettingInfo& info : kSettings) std::visit(Writer{profile, settings, info.name}, info.kind);
}

std::string ReadDeviceSerialNo(QSettings& profile) {
  // A missing key yields an empty serial.
  return profile.value(Key("DeviceSerialNo")).toString().toStdString().substr(0, kSerialLength);
}

void WriteDeviceSerialNo(QSettings& profile, const std::string& serial) {
  profile.setValue(Key("DeviceSerialNo"), QString::fromStdString(serial.substr(0, kSerialLength)));
}
