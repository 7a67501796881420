// The configuration pages' world for tests: the emulated adapter opened with both chips
// identified, a document with its stream files in a temporary folder, and a context whose
// messages and questions the test collects and answers.
#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/config/config_context.h"
#include "simulator/interpolator_chip.h"
#include "tests/support/emulated_device.h"
#include "tests/support/test_support.h"

// A test calls Start itself, optionally with a scenario, rather than relying on a SetUp. Messages
// and confirmation questions are collected in messages_ and questions_ instead of being shown, and
// confirm answers with confirmAnswer_.
class ConfigFixture : public ::testing::Test {
 protected:
  // One captured showMessage call: its icon and text.
  struct Message {
    QMessageBox::Icon icon;
    QString text;
  };

  // `scenario` is the emulated adapter's scenario text (empty: the default adapter).
  void Start(const std::string& scenario = {}) {
    // The profile (the suppressed questions) lives in the test's own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileFolder_.path());
    // Both formats are redirected, so the profile is written to the test's folder whichever format
    // is used.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profileFolder_.path());
    test_support::StartEmulatedDevice(scenario, backend_, model_);
    ASSERT_TRUE(model_);
    // Divisor 2 and wait 22 are set before OpenDevice.
    model_->SetSPIParameters(2, 22);
    ASSERT_EQ(model_->OpenDevice("SX240001A"), d2xx::kOk);
    // Chip types are taken from the emulated chips, so the pages see both channels identified.
    for (int channel : {0, 1}) state_.ChipType[channel] = model_->GetChipType(channel);
    settings_.StreamDirectory = folder_.path().toStdString() + "/";
    // A stream size of 1000, which the streaming page shows as StreamSizeText(1000).
    settings_.MaxSampleCount = 1000;
    // The document holds the model, streams, settings and state, all owned by the fixture.
    // TearDown resets the document before stopping the device.
    document_ = std::make_unique<CTalqDoc>(*model_, streams_, settings_, state_);
    ASSERT_TRUE(document_->CreateMessageWindow());
    // makerMode_ is read through a lambda at each call, so a test can change it after Start.
    context_ = std::make_unique<ConfigContext>(ConfigContext{*model_, state_, settings_, *document_, streams_, appLock_,
                                                             adapter_, [this] { return makerMode_; }, [] {}, {}, {}, {}});
    context_->showMessage = [this](QMessageBox::Icon icon, const QString& text) { messages_.push_back({icon, text}); };
    // Each question is recorded and answered with confirmAnswer_ as it stands at the moment of
    // asking.
    context_->confirm = [this](const QString& text) {
      questions_.push_back(text);
      return confirmAnswer_;
    };
    for (int channel : {0, 1}) channels_[channel] = std::make_unique<CChipChannel>(channel);
  }

  void TearDown() override {
    // Channels go first, then the document, then the emulated device, in the reverse order of
    // Start.
    for (auto& channel : channels_) channel.reset();
    document_.reset();
    test_support::StopEmulatedDevice(model_);
  }

  sim::InterpolatorChip& ChipModel(int channel) {
    // Casts the channel's chip to InterpolatorChip.
    return *static_cast<sim::InterpolatorChip*>(backend_->Adapter(0).Channel(channel).Chip());
  }
  // Reads the emulated EEPROM directly, without going through the adapter.
  std::uint8_t EepromByte(int channel, std::uint8_t address) { return ChipModel(channel).Eeprom().Bytes()[address]; }
  bool WaitUntilFree(int channel) {
    // Turns the event loop until the channel is no longer busy; returns false if RunUntil gives up
    // first.
    return test_support::RunUntil([&] { return !channels_[channel]->IsBusy(); });
  }

  QTemporaryDir folder_;
  QTemporaryDir profileFolder_;
  std::shared_ptr<sim::SimulatedBackend> backend_;
  std::unique_ptr<CTalqModell> model_;
  // One ring file per channel.
  CStreamRingFile streams_[2];
  SettingsBlock settings_ = DefaultSettings();
  AcquisitionState state_;
  std::recursive_mutex appLock_;
  d2xx::DeviceInfoRecord adapter_{};
  bool makerMode_ = false;
  bool confirmAnswer_ = true;
  std::vector<Message> messages_;
  std::vector<QString> questions_;
  std::unique_ptr<CTalqDoc> document_;
  std::unique_ptr<ConfigContext> context_;
  std::unique_ptr<CChipChannel> channels_[2];
};
