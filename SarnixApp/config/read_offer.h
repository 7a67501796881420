// The offer to read the connected sensors' configuration from their EEPROMs: made once per
// connection of channel A, with one token per channel that is taken when the channel's offer is
// made and given back while the channel is not connected. Channel B follows channel A's answer,
// or the remembered one. A channel whose chip is busy with another action is not offered until a
// later status change finds it free, so an offer never overlaps a page's EEPROM work.
#pragma once

#include <array>
#include <functional>

class CReadOffer {
 public:
  struct Hooks {
    std::function<bool(int channel)> connected;  // open and its chip identified
    std::function<bool(int channel)> busy;
    // Asks the user (possibly later); `answered` gets true for Yes. A question the user has
    // suppressed answers at once with the remembered choice.
    std::function<void(std::function<void(bool yes)> answered)> ask;
    // Starts the channel's EEPROM read; its failures are reported by the page.
    std::function<void(int channel)> startRead;
    // The remembered answer (SensorReadAuto) and whether any question has been suppressed.
    std::function<bool()> readAutomatically;
    std::function<void(bool yes)> rememberAnswer;
    std::function<bool()> questionsSuppressed;
  };

  explicit CReadOffer(Hooks hooks) : hooks_(std::move(hooks)) {}

  // After each change of the device status.
  void OnDeviceStatusChanged();
  bool QuestionOpen() const { return questionOpen_; }

 private:
  void Answered(bool yes);
  void OfferChannelB(bool yes);
  // Gives the token back when the channel is gone; false when it cannot be offered now.
  bool Offerable(int channel);

  Hooks hooks_;
  std::array<bool, 2> offered_{};  // the token of each channel is taken
  bool questionOpen_ = false;
};
