// The program's settings: one block read at start and written at exit, under the section
// "Options" of the profile (organisation "Sarnix-Monitor", application "Sarnix").
//
// Every setting is defined once, in the table in app_settings.cpp (name, field, default, range),
// and that table drives both reading and writing. A stored value outside the range the dialogs
// enforce is replaced by the default when read, so a damaged profile cannot upset a recording.
#pragma once

#include <cstdint>
#include <string>

class QSettings;

// Ranges the dialogs allow; other tools that take these values use the same.
struct SettingRange {
  long long minimum;
  long long maximum;
};
inline constexpr SettingRange kTimerMeasurementRange{100, 1000};   // ms
inline constexpr SettingRange kMaxSampleCountRange{1000, 1000000};  // records
inline constexpr SettingRange kClockDivisorRange{2, 299};
inline constexpr SettingRange kWaitAfterRd0Range{0, 255};  // steps of 250 ns
inline constexpr SettingRange kDisplayResolutionRange{0, 8};  // decimals
inline constexpr std::size_t kDisplayUnitLength = 32;  // characters
inline constexpr std::size_t kPathLength = 4096;       // characters of a folder setting

struct SettingsBlock {
  int SPI_ClockDivisor_Auto = 1;
  std::uint16_t SPI_ClockDivisor = 2;
  std::uint8_t SPI_HWA = 255;
  std::uint8_t SPI_WaitAfterRD0 = 22;
  int SensorReadAuto = 0;
  int TimerMeasurement = 100;
  int ShowValueMVAL = 0;
  int ShowDebugOut = 1;
  int OnlineMessungDlgShowCmd_Talq = 0;
  int OnlineMessungDlgShowCmd_Morva = 0;
  int ConfigDlgShowCmd = 0;
  std::string DocumentDirectory;
  int ExportType = 0;
  std::string ExportDirectory;
  int ExportFormat = 0;
  int ExportOverwrite = 0;
  std::string StreamDirectory;  // empty: a folder private to the user and the adapter
  int MaxSampleCount = 100000;
  std::string DisplayUnit = "inc";
  double DisplayScale = 1.0;
  int DisplayResolution = 0;

  bool operator==(const SettingsBlock&) const = default;
};

// The defaults: what a first start reads.
inline SettingsBlock DefaultSettings() { return {}; }

inline constexpr const char* kSettingsOrganisation = "Sarnix-Monitor";
inline constexpr const char* kSettingsApplication = "Sarnix";
inline constexpr const char* kOptionsSection = "Options";

// Reads the block from "Options"; missing or out-of-range values take their defaults.
SettingsBlock ReadSettings(QSettings& profile);
// Writes every field of the block to "Options" (DisplayScale as "%lf" text, always with a decimal
// point).
void WriteSettings(QSettings& profile, const SettingsBlock& settings);

// The serial of channel A of the last adapter, at most 15 characters. Kept apart from the block:
// the main window writes it when it closes.
std::string ReadDeviceSerialNo(QSettings& profile);
void WriteDeviceSerialNo(QSettings& profile, const std::string& serial);
