// The Morva module: an interpolator with a programmable-gain amplifier, temperature sensor,
// firmware and bootloader versions, and a calibration of its temperature compensation.
#pragma once

#include <cstdint>

#include "simulator/interpolator_chip.h"

namespace sim {

class MorvaModule : public InterpolatorChip {
 public:
  enum MorvaRegister : std::uint8_t {
    kAppVersion = 0x40,
    kBootVersion = 0x44,
    kSerial = 0x48,
    kTemperature = 0x4C,
    kTemperatureMax = 0x4E,
    kCalibrationStatus = 0x54,
    kStoreCalibration = 0x62,
  };
  enum CalibrationBit : std::uint32_t {
    kCalibrationAborted = 1u << 24,
    kCalibrationSignalLow = 1u << 25,
    kCalibrationNoMovement = 1u << 26,
    kCalibrationReady = 1u << 31,
  };
  static constexpr std::uint32_t kCalRun = 1u << 31;

  MorvaModule(const ChannelSetup& setup, Clock clock);

  void PowerOn() override;
  // How often the calibration data were stored in the module's EEPROM (for tests).
  int CalibrationStores() const { return calibrationStores_; }

 protected:
  FrontEnd CurrentFrontEnd() const override;
  double CountsPerPeriod() const override;
  std::uint16_t ErrorBits(const Measurement& m) const override;
  bool ReadSpecific(std::uint8_t alignedAddress, std::uint32_t& value) override;
  bool WriteSpecific(std::uint8_t address, std::uint8_t value) override;
  void ConfigChanged(int word, std::uint32_t before) override;
  void Advance(double now) override;

 private:
  double TemperatureAt(double now) const;
  // Automatic gain: the largest amplifier gain that keeps the signal within the ADC's range.
  void ChooseAmplifierGain();

  double temperature_ = 0.0;
  double temperatureMax_ = 0.0;
  std::uint16_t temperatureMaxLatch_ = 0;
  bool calibrating_ = false;
  double calibrationStart_ = 0.0;
  std::uint32_t calibrationStatus_ = 0;
  int calibrationStores_ = 0;
  int lastAutomaticGain_ = -1;  // the code the automatic gain chose last
  bool gainTooHigh_ = false;  // even the smallest gain clips: EPGAL
  bool gainTooLow_ = false;   // even the largest gain leaves the signal small: EPGAH
};

}  // namespace sim
