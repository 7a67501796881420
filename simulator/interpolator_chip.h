// What the Taliq chip and the Morva module have in common: the register file, the moving encoder
// signal, the ADCs, the gain and offset controllers, status bits, commands and the EEPROM.
#pragma once

#include <array>
#include <cstdint>

#include "simulator/chip_eeprom.h"
#include "simulator/chip_model.h"
#include "simulator/encoder_signal.h"
#include "simulator/scenario.h"
#include "simulator/sim_clock.h"

namespace sim {

class InterpolatorChip : public ChipModel {
 public:
  // Register addresses shared by both chips.
  enum Register : std::uint8_t {
    kMval = 0x00,
    kCnt = 0x04,
    kStat = 0x08,
    kCmd = 0x0B,
    kCfg1 = 0x0C,
    kCfg2 = 0x10,
    kCntrlG = 0x14,
    kCntrlO = 0x18,
    kRsv = 0x1C,
    kEeprom = 0x20,
    kAdc = 0x24,
    kCadc = 0x28,
    kVel1 = 0x2C,
    kVel2 = 0x30,
  };
  enum Command : std::uint8_t {
    kResetCount = 0x01,
    kResetControllers = 0x02,
    kClearReference = 0x04,
    kReloadConfig = 0x08,
    kSetHardwareAddress = 0x20,
  };
  enum StatusBit : std::uint16_t {
    kEvLow = 1u << 0,
    kEcAdc = 1u << 1,
    kEsAdc = 1u << 2,
    kEFast = 1u << 3,
    kEcGain = 1u << 5,
    kEsGain = 1u << 6,
    kEcOff = 1u << 7,
    kEsOff = 1u << 8,
    kZStat = 1u << 12,
  };
  static constexpr std::uint8_t kProgrammedMarker = 0x99;

  std::uint32_t ReadRegister(std::uint8_t alignedAddress) override;
  void WriteByte(std::uint8_t address, std::uint8_t value) override;
  std::uint8_t HardwareAddress() const override { return hardwareAddress_; }
  void PowerOn() override;

  ChipEeprom& Eeprom() { return eeprom_; }

 protected:
  // The five configuration words 0x0C, 0x10, 0x14, 0x18, 0x1C.
  using ConfigWords = std::array<std::uint32_t, 5>;

  InterpolatorChip(const ChannelSetup& setup, Clock clock, std::uint8_t identification,
                   const ConfigWords& factoryConfig);

  // The chip's ADC front end as configured now.
  struct FrontEnd {
    double countsPerMv;      // ADC counts per millivolt at the sensor
    double fullScale;        // the ADC clips at plus or minus this many counts
    double correctedPerAdc;  // corrected-value units per ADC count at unit gain
    double correctedTarget;  // corrected amplitude the gain controller aims at
    double sinPolarity = 1.0;  // -1 where the chip inverts an input
    double cosPolarity = 1.0;
  };
  // One evaluation of the signal path.
  struct Measurement {
    double position = 0.0;
    int adcSin = 0, adcCos = 0;
    bool clipSin = false, clipCos = false;
    double corrSin = 0.0, corrCos = 0.0;
    double vector = 0.0;
    bool gainLimitSin = false, gainLimitCos = false;
    bool offsetLimitSin = false, offsetLimitCos = false;
    bool vectorLow = false, tooFast = false;
  };

  virtual FrontEnd CurrentFrontEnd() const = 0;
  virtual double CountsPerPeriod() const = 0;
  // Error bits the status word shows now, and which of them stay set until the status is read.
  virtual std::uint16_t ErrorBits(const Measurement& m) const = 0;
  virtual std::uint16_t StoredErrorMask() const { return 0; }
  // Chip-specific registers; return false for an address the chip leaves to the common part.
  virtual bool ReadSpecific(std::uint8_t alignedAddress, std::uint32_t& value);
  virtual bool WriteSpecific(std::uint8_t address, std::uint8_t value);
  // Called after a byte of a configuration word changed.
  virtual void ConfigChanged(int word, std::uint32_t before) { (void)word, (void)before; }
  // Called with the time of every evaluation, for state that runs on its own.
  virtual void Advance(double now) { (void)now; }

  std::uint32_t& Config(int word) { return config_[word]; }
  std::uint32_t Config(int word) const { return config_[word]; }
  std::int64_t Count() const { return CountAt(Now()); }
  std::int64_t CountAt(double t) const;
  std::uint32_t StatusWord();
  const Measurement& Current() const { return measurement_; }
  EncoderSignal& Signal() { return signal_; }
  double Now() const { return clock_(); }
  void ResetControllers();

  const ChannelSetup setup_;

 private:
  void Evaluate();
  void RunControllers(double seconds, const FrontEnd& frontEnd);
  // Controller codes that would cancel the sensor's errors, before the limits of the registers.
  double GainCode(double amplitudeError, const FrontEnd& frontEnd) const;
  double OffsetCode(double offsetMv, const FrontEnd& frontEnd) const;
  void ExecuteCommand(std::uint8_t code);
  void LoadConfigFromEeprom();
  std::uint32_t ReadConfigWord(int word) const;
  void WriteConfigByte(std::uint8_t address, std::uint8_t value);

  Clock clock_;
  const std::uint8_t identification_;
  EncoderSignal signal_;
  ChipEeprom eeprom_;
  ConfigWords config_{};
  std::uint8_t hardwareAddress_ = 0;

  double lastEvaluation_ = 0.0;
  double lastPosition_ = 0.0;
  std::int64_t countOffset_ = 0;
  bool referenceSeen_ = false;
  std::uint16_t storedErrors_ = 0;
  // Controller states in register units (gain 0..2047, offset in half ADC counts).
  double gainSin_ = 1024.0, gainCos_ = 1024.0;
  double offsetSin_ = 0.0, offsetCos_ = 0.0;
  Measurement measurement_;
};

}  // namespace sim
