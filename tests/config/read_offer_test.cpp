// The read offer over a fake pair of channels: one question per connection of channel A, channel
// B following the answer, nothing while a chip is busy or a question is open, and the remembered
// answer when the question is suppressed.
#include "SarnixApp/config/read_offer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ReadOfferTest : public ::testing::Test {
 protected:
  ReadOfferTest() : offer_(Hooks()) {}

  CReadOffer::Hooks Hooks() {
    CReadOffer::Hooks hooks;
    hooks.connected = [this](int channel) { return connected_[channel]; };
    hooks.busy = [this](int channel) { return busy_[channel]; };
    hooks.ask = [this](std::function<void(bool)> answered) {
      ++questions_;
      if (suppressed_) {
        answered(readAutomatically_);
      } else {
        pending_ = std::move(answered);
      }
    };
    hooks.startRead = [this](int channel) { reads_.push_back(channel); };
    hooks.readAutomatically = [this] { return readAutomatically_; };
    hooks.rememberAnswer = [this](bool yes) { readAutomatically_ = yes; };
    hooks.questionsSuppressed = [this] { return suppressed_; };
    return hooks;
  }

  void Answer(bool yes) {
    ASSERT_TRUE(pending_);
    auto answered = std::move(pending_);
    pending_ = nullptr;
    answered(yes);
  }

  bool connected_[2] = {true, true};
  bool busy_[2] = {false, false};
  bool suppressed_ = false;
  bool readAutomatically_ = false;
  int questions_ = 0;
  std::function<void(bool)> pending_;
  std::vector<int> reads_;
  CReadOffer offer_;
};

TEST_F(ReadOfferTest, OneQuestionPerConnectionAndYesReadsBothChips) {
  offer_.OnDeviceStatusChanged();
  offer_.OnDeviceStatusChanged();  // while the question is open
  EXPECT_EQ(questions_, 1);
  EXPECT_TRUE(reads_.empty()) << "channel B waits for the answer";
  Answer(true);
  EXPECT_EQ(reads_, (std::vector<int>{0, 1}));
  offer_.OnDeviceStatusChanged();
  EXPECT_EQ(questions_, 1) << "the same connection is not asked again";
  EXPECT_EQ(reads_.size(), 2u);

  connected_[0] = connected_[1] = false;
  offer_.OnDeviceStatusChanged();
  connected_[0] = connected_[1] = true;
  offer_.OnDeviceStatusChanged();
  EXPECT_EQ(questions_, 2) << "a new connection is asked again";
}

TEST_F(ReadOfferTest, NoReadsNothingUnlessTheAnswerIsRemembered) {
  offer_.OnDeviceStatusChanged();
  Answer(false);
  EXPECT_TRUE(reads_.empty());
  EXPECT_FALSE(readAutomatically_) << "nothing suppressed, nothing remembered";

  // Channel B alone, reconnected: follows the remembered answer.
  readAutomatically_ = true;
  connected_[1] = false;
  offer_.OnDeviceStatusChanged();
  connected_[1] = true;
  offer_.OnDeviceStatusChanged();
  EXPECT_EQ(reads_, (std::vector<int>{1}));
}

TEST_F(ReadOfferTest, ASuppressedQuestionAnswersWithTheRememberedChoice) {
  suppressed_ = true;
  readAutomatically_ = true;
  offer_.OnDeviceStatusChanged();
  EXPECT_EQ(reads_, (std::vector<int>{0, 1}));
  EXPECT_FALSE(offer_.QuestionOpen());
}

TEST_F(ReadOfferTest, ABusyChipIsOfferedOnlyOnceItIsFree) {
  busy_[0] = true;
  busy_[1] = true;
  readAutomatically_ = true;
  offer_.OnDeviceStatusChanged();
  EXPECT_EQ(questions_, 0);
  EXPECT_TRUE(reads_.empty()) << "no read into a running EEPROM action";
  busy_[0] = false;
  busy_[1] = false;
  offer_.OnDeviceStatusChanged();
  EXPECT_EQ(questions_, 1);
  // The chip got busy while the user was deciding: the answer reads nothing into it.
  busy_[0] = true;
  Answer(true);
  EXPECT_EQ(reads_, (std::vector<int>{1}));
}

}  // namespace
