// What the emulated adapters look like: adapters present, chips, signal, EEPROM contents, faults.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d2xx/d2xx.h"

namespace sim {

enum class ChipKind { None, Taliq, TalqM, Morva };

// How the scale's speed changes over time: constant, a start from standstill, a stop, a reversal
// of the direction, or a vibration around the steady movement.
enum class SpeedProfile { Constant, Start, Stop, Reversal, Vibration };

// The encoder signal at the chip's inputs.
struct SignalSetup {
  double speed = 0.5;               // scale movement in signal periods per second (sign: direction)
  SpeedProfile profile = SpeedProfile::Constant;
  double profileAt = 0.0;           // start, stop, reversal: seconds after power-on the change begins
  double profileRamp = 1.0;         // ... and how long the change of speed takes
  double vibrationPeriods = 0.0;    // vibration: peak displacement in signal periods
  double vibrationHz = 0.0;         // ... and its frequency
  double amplitudeMv = 500.0;       // peak amplitude of sine and cosine at the sensor
  double sinAmplitudeError = 0.08;  // relative error of the sine amplitude
  double cosAmplitudeError = -0.05;
  double sinOffsetMv = 18.0;
  double cosOffsetMv = -12.0;
  double noiseMv = 1.0;             // peak of a uniform noise on each ADC input
  double phaseErrorDeg = 0.0;       // the sine leads by 90 degrees plus this
  double harmonic2 = 0.0;           // second and third harmonic, relative to the fundamental,
  double harmonic3 = 0.0;           // on both signals
  double contaminationFrom = 0.0;   // a contaminated section of the scale, in signal periods from
  double contaminationTo = 0.0;     // the power-on position: the amplitude there drops by
  double contaminationDrop = 0.0;   // this fraction (0.3: 30 % lower)
  double referenceSpacing = 64.0;   // signal periods between reference marks; 0: no reference mark
};

// When a scenario's fault is in force: from `at` seconds after the start, for `seconds`
// (negative: to the end).
struct FaultTime {
  bool set = false;
  double at = 0.0;
  double seconds = -1.0;

  bool ActiveAt(double elapsed) const { return set && elapsed >= at && (seconds < 0.0 || elapsed < at + seconds); }
};

// Faults a channel shows at the times the scenario gives; the same are available at run time.
struct FaultSetup {
  FaultTime failWrite;                          // writes fail with `failWriteStatus`
  FaultTime failRead;                           // reads fail with `failReadStatus`
  FaultTime dropAnswers;                        // answers are lost: reads end short after the time-out
  FaultTime silentChip;                         // the chip neither answers nor takes words
  d2xx::Status failWriteStatus = d2xx::kIoError;
  d2xx::Status failReadStatus = d2xx::kIoError;
  bool noSyncAnswer = false;                    // the MPSSE does not answer unknown opcodes
};

struct MorvaIdentity {
  std::uint32_t appVersion = 0x02010400;   // v2.1.4.0
  std::uint32_t bootVersion = 0x01000200;  // v1.0.2.0
  std::uint32_t serialNumber = 240117;
  double temperatureC = 34.0;              // mean temperature; it drifts around this value
  double calibrationSeconds = 4.0;         // time from setting CALRUN until the data are ready
};

struct ChannelSetup {
  ChipKind chip = ChipKind::None;
  std::uint8_t hwaPins = 0;            // hardware address strapped on the chip's pins
  double maxSpiClockHz = 12.5e6;       // above this clock the chip's answers arrive one bit late
  // Bus time from the end of an RD0 word until the holding register is loaded; the program's
  // default wait of 22 pauses after the word just covers it.
  double rd0FetchSeconds = 1.8e-6;
  SignalSetup signal;
  MorvaIdentity morva;
  std::map<std::uint8_t, std::uint8_t> eeprom;  // EEPROM bytes that differ from the factory image
  FaultSetup faults;
  bool inUse = false;                  // held by another program: listed without serial, not openable
};

inline ChannelSetup ChannelWith(ChipKind chip) {
  ChannelSetup setup;
  setup.chip = chip;
  return setup;
}

struct AdapterSetup {
  std::string serial = "SX240001";                  // channel serials append "A" and "B"
  std::string description = "KELVOR - USB to SPI";  // channel descriptions append " A" and " B"
  std::uint32_t type = d2xx::kType2232H;
  std::optional<std::uint32_t> flags;               // default: the high-speed flag on high-speed types
  bool hasChannelB = true;
  ChannelSetup channelA = ChannelWith(ChipKind::Taliq);
  ChannelSetup channelB = ChannelWith(ChipKind::Morva);
  double unplugAt = -1.0;     // seconds after start; negative: never (or, repeating, one period)
  double replugAfter = -1.0;  // seconds after an unplug; negative: stays away
  double unplugEvery = -1.0;  // seconds between repeated unplugs; negative: once at most
  double unplugFor = 1.0;     // seconds each repeated unplug lasts

  // Whether the schedule has the adapter unplugged `elapsed` seconds after the start.
  bool ScheduledAway(double elapsed) const;
  bool HasSchedule() const { return unplugAt >= 0.0 || unplugEvery > 0.0; }

  std::uint32_t EffectiveFlags() const;
};

struct Scenario {
  std::vector<AdapterSetup> adapters;

  // One adapter "SX240001" (FT2232H) with a KV-Taliq on channel A and a Morva module on channel B.
  static Scenario Default();
};

// Parses the scenario text format (see the README); on failure `error` names the line.
bool ParseScenario(std::string_view text, Scenario& scenario, std::string& error);
bool LoadScenarioFile(const std::string& path, Scenario& scenario, std::string& error);

}  // namespace sim
