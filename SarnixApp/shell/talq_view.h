// The main window's client area. It paints only the window background, but owns the two timers
// that keep the program in touch with the adapter: once a second a device scan (while not
// measuring) and the chip identification; twice a second the status word of channel 0, which
// drives the connection indicator. The first scan runs as soon as the view gets its first update,
// and a chip is identified as soon as its adapter has opened, not a tick later. The chip is read
// on a thread of the view's own, one read at a time, so a chip that answers slowly or not at all
// never holds up the window; the results are taken in on the window's thread.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/document_ex.h"
#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/device/adapter_discovery.h"
#include "SarnixApp/device/talq_modell.h"
#include "SarnixApp/platform/window_timers.h"

class CTalqDialogBar;

class CTalqView : public QWidget, public CDocUpdateTarget {
  Q_OBJECT

 public:
  static constexpr int kScanTimer = 256;
  static constexpr int kScanMilliseconds = 1000;
  static constexpr int kStatusTimer = 512;
  static constexpr int kStatusMilliseconds = 500;

  // What the view reports to the frame and the document.
  struct Outputs {
    std::function<void(const QString& text)> showStatus;  // the device pane of the status bar
    std::function<void(int icon)> showIndicator;          // posted: 1 to 3
    std::function<void()> deviceStatusChanged;            // sent to the document, handled at once
  };

  // `currentAdapter` is the record of the open adapter, whose description is its display name.
  CTalqView(CTalqModell& model, AcquisitionState& state, AdapterDiscovery& discovery, CTalqDialogBar& dialogBar,
            const d2xx::DeviceInfoRecord& currentAdapter, Outputs outputs, QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  // The first update starts the timers; every update goes on to the dialog bar.
  void OnDocUpdate(CDocUpdateTarget* sender, int hint, void* hintObject) override;

  bool TimersStarted() const { return timers_.IsRunning(kScanTimer); }

 private:
  // What one identification read: the chip type per channel that was asked about and open.
  using Identification = std::array<std::optional<int>, 2>;

  void OnTimer(int id);
  void ScanAndIdentify();
  // Starts an identification on the reading thread; one that finds it busy runs when it is free.
  void Identify();
  void PollStatus();
  void TakeIdentification(const Identification& read);
  // The status word of channel 0, or none when it was not read.
  void TakeStatus(std::optional<std::uint32_t> status);

  CTalqModell& model_;
  AcquisitionState& state_;
  AdapterDiscovery& discovery_;
  CTalqDialogBar& dialogBar_;
  const d2xx::DeviceInfoRecord& currentAdapter_;
  const Outputs outputs_;
  int indicatorStep_ = 0;  // 0 … 7: the indicator shows icons 1, 2, 3, 2 on the even steps
  bool timersStartedOnce_ = false;
  bool identifyPosted_ = false;
  bool identifyWaiting_ = false;  // asked for while the reading thread was busy
  CChipChannel chipReads_{0};
  WindowTimers timers_{this, [this](int id) { OnTimer(id); }};
};
