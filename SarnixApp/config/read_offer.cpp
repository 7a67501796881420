#include "SarnixApp/config/read_offer.h"

bool CReadOffer::Offerable(int channel) {
  if (!hooks_.connected(channel)) {
    offered_[channel] = false;
    return false;
  }
  return !offered_[channel] && !hooks_.busy(channel);
}

void CReadOffer::OnDeviceStatusChanged() {
  if (Offerable(0) && !questionOpen_) {
    offered_[0] = true;
    questionOpen_ = true;
    hooks_.ask([this](bool yes) { Answered(yes); });
    return;  // channel B follows the answer
  }
  if (!questionOpen_) OfferChannelB(false);
}

void CReadOffer::Answered(bool yes) {
  questionOpen_ = false;
  // The question may be answered after the sensor has gone or got busy.
  if (yes && hooks_.connected(0) && !hooks_.busy(0)) hooks_.startRead(0);
  if (hooks_.questionsSuppressed()) hooks_.rememberAnswer(yes);
  OfferChannelB(yes);
}

void CReadOffer::OfferChannelB(bool yes) {
  if (!Offerable(1)) return;
  if (!yes && !hooks_.readAutomatically()) return;
  offered_[1] = true;
  hooks_.startRead(1);
}
