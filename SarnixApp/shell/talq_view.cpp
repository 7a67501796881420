#include "SarnixApp/shell/talq_view.h"

#include "SarnixApp/device/chip_registers.h"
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
  if (model_.IsDeviceOpen(0)) {
    const int type = model_.GetChipType(0);
    if (type != state_.ChipType[0]) {
      state_.ChipType[0] = type;
      const QString adapterName = QString::fromStdString(CTalqModell::CleanDescription(currentAdapter_.Description));
      outputs_.showStatus(DeviceStatusText(adapterName, ChipText(type)));
      outputs_.deviceStatusChanged();
    }
  }
  // The Morva module is identified once per adapter selection; the status pane names channel 0.
  if (model_.IsDeviceOpen(1) && state_.ChipType[1] == 0) {
    const int type = model_.GetChipType(1);
    if (type != state_.ChipType[1]) {
      state_.ChipType[1] = type;
      outputs_.deviceStatusChanged();
    }
  }
}

void CTalqView::PollStatus() {
  // Without an identified chip, or when the read fails, the status counts as 0 and the indicator
  // stands still.
  std::uint32_t status = 0;
  if (model_.IsDeviceOpen(0) && state_.ChipType[0] != 0 &&
      model_.ReadRegister32(0, chip::reg::kStat, status) == d2xx::kOk) {
    static constexpr int kIconOfStep[] = {1, 0, 2, 0, 3, 0, 2, 0};
    if (const int icon = kIconOfStep[indicatorStep_]; icon != 0) outputs_.showIndicator(icon);
    indicatorStep_ = (indicatorStep_ + 1) % 8;
  } else {
    status = 0;
  }
  if (state_.StatusWord[0].exchange(status) != status && Document != nullptr) {
    Document->UpdateAllViews(nullptr, kHintDeviceStatus);
    Document->UpdateAllDialogs(nullptr, kHintDeviceStatus);
  }
}
