#include "SarnixApp/shell/talq_view.h"

#include <memory>

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/device/device_texts.h"
#include "SarnixApp/shell/talq_dialog_bar.h"

CTalqView::CTalqView(CTalqModell& model, AcquisitionState& state, AdapterDiscovery& discovery,
                     CTalqDialogBar& dialogBar, const d2xx::DeviceInfoRecord& currentAdapter, Outputs outputs,
                     QWidget* parent)
    : QWidget(parent),
      model_(model),
      state_(state),
      discovery_(discovery),
      dialogBar_(dialogBar),
      currentAdapter_(currentAdapter),
      outputs_(std::move(outputs)) {
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);
}

void CTalqView::OnInitialUpdate() {
  OnDocUpdate(nullptr, kHintSoftwareSettings, nullptr);
  dialogBar_.UpdateEnabling();
}

void CTalqView::OnDocUpdate(CDocUpdateTarget*, int hint, void*) {
  if (!timersStartedOnce_) {
    timersStartedOnce_ = true;
    timers_.Set(kScanTimer, kScanMilliseconds);
    timers_.Set(kStatusTimer, kStatusMilliseconds);
    // Posted, so the window is shown first.
    QMetaObject::invokeMethod(this, &CTalqView::ScanAndIdentify, Qt::QueuedConnection);
  }
  // An adapter that has just opened gets its chips identified at once; posted, because the
  // identification itself reports a change, which comes back here.
  const bool unidentified = (model_.IsDeviceOpen(0) && state_.ChipType[0] == 0) ||
                            (model_.IsDeviceOpen(1) && state_.ChipType[1] == 0);
  if (hint == kHintDeviceStatus && unidentified && !identifyPosted_) {
    identifyPosted_ = true;
    QMetaObject::invokeMethod(this, &CTalqView::Identify, Qt::QueuedConnection);
  }
  dialogBar_.OnUpdate(hint);
}

void CTalqView::OnTimer(int id) {
  if (id == kScanTimer) ScanAndIdentify();
  if (id == kStatusTimer) PollStatus();
}

void CTalqView::ScanAndIdentify() {
  if (!state_.MeasurementActive) discovery_.StartDeviceScan();
  Identify();
}

void CTalqView::Identify() {
  identifyPosted_ = false;
  auto read = std::make_shared<Identification>();
  // The Morva module is identified once per adapter selection.
  const bool morvaUnknown = state_.ChipType[1] == 0;
  const bool started = chipReads_.Run(
      this,
      [this, read, morvaUnknown](const CChipChannel::Progress&) {
        if (model_.IsDeviceOpen(0)) (*read)[0] = model_.GetChipType(0);
        if (morvaUnknown && model_.IsDeviceOpen(1)) (*read)[1] = model_.GetChipType(1);
      },
      [this, read] { TakeIdentification(*read); });
  identifyWaiting_ = !started;
}

void CTalqView::TakeIdentification(const Identification& read) {
  // The adapter may have been closed while the chip was read: a type read before belongs to nothing.
  if (read[0] && model_.IsDeviceOpen(0) && *read[0] != state_.ChipType[0]) {
    state_.ChipType[0] = *read[0];
    DebugPrintAt(kDebugChips, "Channel A: chip %s\r\n", qPrintable(ChipText(*read[0])));
    const QString adapterName = QString::fromStdString(CTalqModell::CleanDescription(currentAdapter_.Description));
    outputs_.showStatus(DeviceStatusText(adapterName, ChipText(*read[0])));
    outputs_.deviceStatusChanged();
  }
  // The status pane names channel 0 only.
  if (read[1] && model_.IsDeviceOpen(1) && state_.ChipType[1] == 0 && *read[1] != 0) {
    state_.ChipType[1] = *read[1];
    DebugPrintAt(kDebugChips, "Channel B: Morva module identified\r\n");
    outputs_.deviceStatusChanged();
  }
  if (identifyWaiting_) Identify();
}

void CTalqView::PollStatus() {
  // Without an identified chip the status counts as 0 and the indicator stands still; while the
  // last read still waits for its answer this tick passes.
  if (!model_.IsDeviceOpen(0) || state_.ChipType[0] == 0) {
    TakeStatus(std::nullopt);
    return;
  }
  auto status = std::make_shared<std::optional<std::uint32_t>>();
  chipReads_.Run(
      this,
      [this, status](const CChipChannel::Progress&) {
        std::uint32_t word = 0;
        if (model_.ReadRegister32(0, chip::reg::kStat, word) == d2xx::kOk) *status = word;
      },
      [this, status] {
        TakeStatus(*status);
        if (identifyWaiting_) Identify();
      });
}

void CTalqView::TakeStatus(std::optional<std::uint32_t> read) {
  const std::uint32_t status = read.value_or(0);
  if (read) {
    static constexpr int kIconOfStep[] = {1, 0, 2, 0, 3, 0, 2, 0};
    if (const int icon = kIconOfStep[indicatorStep_]; icon != 0) outputs_.showIndicator(icon);
    indicatorStep_ = (indicatorStep_ + 1) % 8;
  }
  if (state_.StatusWord[0].exchange(status) != status && Document != nullptr) {
    Document->UpdateAllViews(nullptr, kHintDeviceStatus);
    Document->UpdateAllDialogs(nullptr, kHintDeviceStatus);
  }
}
