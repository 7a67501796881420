// The rules of the software and streaming pages without their widgets: the texts they show, how
// a typed value becomes a setting, and the automatic search for an SPI clock the chip answers at.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "SarnixApp/shell/app_settings.h"

// "= 10.00 MHz" and the like for the SPI clock of `divisor`; empty while channel A is closed.
QString ClockFrequencyText(bool channelOpen, bool highSpeedBridge, int divisor,
                           const QLocale& locale = QLocale::system());

// The wait after RD0 is kept in steps of 250 ns; the page shows nanoseconds.
constexpr int kWaitStepNanoseconds = 250;
std::uint8_t WaitSettingFromNanoseconds(std::uint32_t nanoseconds);
// Shorter waits than this may read the holding register before the chip has loaded it.
constexpr int kSafeWaitSetting = 6;

// The scale typed by the user ("," or "." as decimal point); none when it holds no number.
std::optional<double> ParseDisplayScale(const QString& text);
// "1.0", "0.1", ... "0.00000001" with the locale's decimal point, one per display resolution.
QStringList DisplayResolutionItems(const QLocale& locale = QLocale::system());

// "Samples (= 6.87 MByte)" for a stream size, "1234 Samples (= 0.08 MByte)" for a fill level.
QString StreamSizeText(int records, const QLocale& locale = QLocale::system());
QString StreamFillText(int records, const QLocale& locale = QLocale::system());

// A stored value brought into its page's range.
int Clamped(long long value, SettingRange range);

// The automatic clock search: starting at the smallest divisor, one step slower per tick until a
// chip is identified; past kLastDivisor it gives up and goes back to the smallest divisor.
class ClockSearch {
 public:
  // 60 MHz / 2 / 40 = 750 kHz on a high-speed bridge: a chip that does not answer there is not
  // held back by the clock.
  static constexpr int kLastDivisor = 39;

  struct Step {
    bool Finished;
    std::optional<int> NewDivisor;  // the divisor to apply, if it changes
  };

  void Restart() { finished_ = false; }
  bool Finished() const { return finished_; }
  Step Tick(int chipType, int divisor);

 private:
  bool finished_ = false;
};
