/*
 * Searches for a working SPI clock divisor for channel A and applies divisors chosen by hand.
 * Update reads the device state and decides whether the periodic search timer runs. Each tick
 * passes the current chip type and divisor to ClockSearch and applies the divisor it returns.
 * Every divisor change goes through Apply, which writes the setting and reopens the adapter only
 * while Changeable holds.
 */
#include "SarnixApp/config/automatic_clock.h"

#include "SarnixApp/config/chip_channel.h"

CAutomaticClock::CAutomaticClock(ConfigContext& context, std::array<CChipChannel*, 2> channels, QObject* parent)
    : QObject(parent), context_(context), channels_(channels), timers_(this, [this](int) { SearchStep(); }) {
  for (CChipChannel* channel : channels_) {
    // This forwards one signal to another and drops the busy flag, so listeners read Changeable()
    // again.
    connect(channel, &CChipChannel::BusyChanged, this, &CAutomaticClock::ChangeableChanged);
  }
  Update();
}

bool CAutomaticClock::Changeable() const {
  return !context_.state.MeasurementActive && !channels_[0]->IsBusy() && !channels_[1]->IsBusy();
}

void CAutomaticClock::Update() {
  const bool open = context_.model.IsDeviceOpen(0);
  const int chipType = context_.state.ChipType[0];
  if (context_.settings.SPI_ClockDivisor_Auto && open) {
    // A different chip type restarts the search state, and so does the first chip after 0.
    if (chipType != lastChipType_) {
      lastChipType_ = chipType;
      search_.Restart();
    }
    // The timer is armed only when it is not already running, so repeated device updates do not
    // re-arm it.
    if (!search_.Finished() && !Searching()) timers_.Set(kSearchTimer, kSearchMilliseconds);
    return;
  }
  timers_.Kill(kSearchTimer);
  // The remembered chip type is forgotten only when the device closes, so the next chip that
  // answers counts as a change; switching the search off alone keeps the search state.
  if (!open) {
    lastChipType_ = 0;
    search_.Restart();
  }
}

void CAutomaticClock::SetAutomatic(bool on) {
  context_.settings.SPI_ClockDivisor_Auto = on ? 1 : 0;
  if (on) {
    search_.Restart();
    Apply(static_cast<int>(kClockDivisorRange.minimum));
  }
  Update();
}

void CAutomaticClock::Apply(int divisor) {
  // An unchanged divisor neither reopens the adapter nor emits DivisorChanged.
  if (divisor == context_.settings.SPI_ClockDivisor) return;
  if (Changeable()) {
    context_.settings.SPI_ClockDivisor = static_cast<std::uint16_t>(divisor);
    if (context_.model.IsDeviceOpen(0) && context_.reopenAdapter) context_.reopenAdapter();
  }
  emit DivisorChanged();
}

void CAutomaticClock::SearchStep() {
  if (!Changeable()) return;  // tried again at the next tick
  const ClockSearch::Step step = search_.Tick(context_.state.ChipType[0], context_.settings.SPI_ClockDivisor);
  // One step can both finish the search and return a divisor, so the timer is stopped before the
  // last divisor is applied.
  if (step.Finished) timers_.Kill(kSearchTimer);
  if (step.NewDivisor) Apply(*step.NewDivisor);
}
