// The Taliq interpolator chip, in its two variants KV-Taliq and KV-TalqM.
#pragma once

#include <cstdint>

#include "simulator/interpolator_chip.h"

namespace sim {

class TaliqChip : public InterpolatorChip {
 public:
  enum class Variant { Taliq, TalqM };
  enum TriggerBit : std::uint16_t {
    kTriggeredByTimer = 1u << 10,
    kTriggerOverflow = 1u << 11,
  };

  TaliqChip(Variant variant, const ChannelSetup& setup, Clock clock);

  void PowerOn() override;

 protected:
  FrontEnd CurrentFrontEnd() const override;
  double CountsPerPeriod() const override;
  std::uint16_t ErrorBits(const Measurement& m) const override;
  std::uint16_t StoredErrorMask() const override;
  bool ReadSpecific(std::uint8_t alignedAddress, std::uint32_t& value) override;
  void ConfigChanged(int word, std::uint32_t before) override;

 private:
  // Latches the count into MVAL at every tick of the trigger timer that has passed.
  void RunTriggerTimer();
  double TriggerPeriod();
  // Error detection: bit k of the active (bits 16-21) or store (bits 24-29) group of CFG1 enables
  // the status bits of error k.
  std::uint16_t ErrorMask(int firstBit) const;

  const Variant variant_;
  std::int64_t lastTrigger_ = 0;
  std::uint32_t mval_ = 0;
  bool mvalUnread_ = false;
  bool timerTriggered_ = false;
  bool overflow_ = false;
};

}  // namespace sim
