// The SPI clock of channel A: a divisor chosen on the software page, or found by the automatic
// search. While the search is on and channel A is open without an identified chip, the clock gets
// one step slower every two seconds until the chip answers (ClockSearch), whether the
// configuration dialog is shown or not. A new clock reopens the adapter, and only while nothing
// samples or works on the chips.
#pragma once

#include <QObject>

#include <array>

#include "SarnixApp/config/config_context.h"
#include "SarnixApp/config/program_page_rules.h"
#include "SarnixApp/platform/window_timers.h"

class CChipChannel;

class CAutomaticClock : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSearchTimer = 256;
  static constexpr int kSearchMilliseconds = 2000;

  CAutomaticClock(ConfigContext& context, std::array<CChipChannel*, 2> channels, QObject* parent = nullptr);

  // After a device change: starts the search for a chip that has not answered yet, or stops it.
  void Update();
  // Switched on, the search starts again at the smallest divisor.
  void SetAutomatic(bool on);
  // A divisor chosen by hand or by the search; refused while the clock cannot change.
  void Apply(int divisor);
  // The clock may change (and reopen the adapter) only while nothing samples or works on the chips.
  bool Changeable() const;
  bool Searching() const { return timers_.IsRunning(kSearchTimer); }
  // One step of the search: the timer's work.
  void SearchStep();

 signals:
  // The divisor in use changed, or a new one was refused: what shows it shows the settings' again.
  void DivisorChanged();
  // A chip action started or ended on either channel.
  void ChangeableChanged();

 private:
  ConfigContext& context_;
  std::array<CChipChannel*, 2> channels_;
  ClockSearch search_;
  int lastChipType_ = 0;
  WindowTimers timers_;
};
