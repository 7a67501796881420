// The program's registered messages and the small layer that delivers them, standing in for
// registered window messages: a message target lives on one thread; posting queues the message
// for that thread; sending calls the handler directly on that thread and blocks a caller on any
// other thread until the handler has run.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

namespace msg {

// Full registered names: the message name, a hyphen and a GUID in braces.
inline constexpr std::string_view kDeviceStatusChanged =
    "WM_USER_DEVICE_STATUS_CHANGED-{3F8FD2D2-2FBA-4899-9CD6-1D8936C77DF1}";
inline constexpr std::string_view kDeviceStatusChangedThread =
    "WM_USER_DEVICE_STATUS_CHANGED_THREAD-{3F8FD2D2-2FBA-4899-9CD6-1D8936C77DF1}";
inline constexpr std::string_view kNewFpgaValuesCalc = "WM_USER_NEW_FPGA_VALUES_CALC-{A5DCEA4A-47E5-452b-BAF1-E3354FF1C0D1}";
inline constexpr std::string_view kDeviceScanFinished = "WM_USER_DEVICE_SCAN_FINISHED-{E5564334-B9EC-4f5f-B6D3-EFACEED7DC42}";
inline constexpr std::string_view kReadConfigDataFinished =
    "WM_USER_READ_CONFIG_DATA_FINISHED-{E5564334-B9EC-4f5f-B6D3-EFACEED7DC42}";
inline constexpr std::string_view kChangeParameterDlgTalq =
    "WM_USER_CHANGE_PARAMETER_DLG_TALQ-{810CF1E9-9A3C-48ca-95F1-FD2C22223EF7}";
inline constexpr std::string_view kChangeParameterDlgMorva =
    "WM_USER_CHANGE_PARAMETER_DLG_Morva-{810CF1E9-9A3C-48ca-95F1-FD2C22223EF7}";
inline constexpr std::string_view kShowStatus = "WM_USER_SHOW_STATUS-{9AF71900-BFC3-11d4-905E-0090279A3936}";
inline constexpr std::string_view kShowIndicator = "WM_USER_SHOW_INDICATOR-{350A6295-B2BD-4fb6-BD7A-631FB9220340}";
inline constexpr std::string_view kThemeSwitchBeforeChanging =
    "WM_USER_THEMESWITCH_BEFORE_CHANGING-{F2206B52-EAFC-47a4-A218-E02E36C41B65}";
inline constexpr std::string_view kThemeSwitchAfterChanging =
    "WM_USER_THEMESWITCH_AFTER_CHANGING-{629C431E-3021-481d-A271-3117007A596B}";
inline constexpr std::string_view kCloseAboutDlg = "WM_USER_CLOSE_ABOUT_DLG-{91A39CE7-0C53-4937-BDF7-0DCC8B19F3BA}";
inline constexpr std::string_view kPrintOut1 = "WM_USER_PRINT_OUT1-{DBCBB9B6-8B1F-477e-A3EF-6B84A7D31729}";
inline constexpr std::string_view kPrintOut2 = "WM_USER_PRINT_OUT2-{DBCBB9B6-8B1F-477e-A3EF-6B84A7D31729}";
inline constexpr std::string_view kClearOutputWin = "WM_USER_CLEAR_OUTPUT_WIN-{BD763D2F-D214-4b02-B8A9-B607B43BFE9A}";
inline constexpr std::string_view kShowOutputWin = "WM_USER_SHOW_OUTPUT_WIN-{B8FEEFF3-CF5C-4856-8193-9B4ED6A4CB2D}";
inline constexpr std::string_view kDestroyOutputWin = "WM_USER_DESTROY_OUTPUT_WIN-{6D554DC5-EBB3-451a-B656-9D8768D21132}";
inline constexpr std::string_view kScrollUpdate = "WM_USER_SCROLL_UPDATE-{DA3D932A-874E-423a-816D-13717A2D9E11}";
inline constexpr std::string_view kOnlineMessungGrafikInvalidate =
    "WM_USER_ONLINE_MESSUNG_GRAFIK_INVALIDATE-{6947CCA9-2BE8-406a-AC47-BFCB3994F544}";
inline constexpr std::string_view kGrafikUpdateAndInvalidate =
    "WM_USER_GRAFIK_UPDATE_AND_INVALIDATE-{6D3A240E-A4FE-45a4-B887-"
    "E7095E26F8DB}";
// Acquisition worker -> document window: a batch could not be appended to the stream file (wparam:
// the channel, lparam: the system's error number).
inline constexpr std::string_view kStreamWriteFailed =
    "WM_USER_STREAM_WRITE_FAILED-{0C5E3B7A-6F1D-4E29-9A8B-2D47C1E8F5B3}";
// Acquisition worker -> document window: reading samples began to fail, or works again (wparam:
// the channel, lparam: the read's status, 0 when it works again).
inline constexpr std::string_view kSampleReadChanged =
    "WM_USER_SAMPLE_READ_CHANGED-{7B2E0C91-4D3A-4F86-B1C5-9E0A2D6F3B48}";

}  // namespace msg

// Receives registered messages on the thread it lives on. Handlers run on that thread only.
class MessageTarget : public QObject {
 public:
  using Handler = std::function<void(std::uintptr_t wparam, std::intptr_t lparam)>;

  explicit MessageTarget(QObject* parent = nullptr) : QObject(parent) {}

  // Messages are named by the msg:: constants (static storage: the views are kept while queued).
  // Installs the handler of a message; a message without one is dropped on delivery.
  void On(std::string_view message, Handler handler);

  // Queues the message for the target's thread; callable from any thread, never blocks.
  void Post(std::string_view message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
  // Runs the handler now on the target's thread, waiting for it when called from another thread.
  void Send(std::string_view message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);

 private:
  void Deliver(std::string_view message, std::uintptr_t wparam, std::intptr_t lparam);

  std::map<std::string_view, Handler> handlers_;
};
