// Finding and opening the USB adapter: a short-lived scan thread rebuilds the FTDI device list
// (the view starts one a second while not measuring); back on the user-interface thread the
// supported adapters are listed, the adapter is opened when the choice is clear (the only one, or
// the one whose serial the current adapter record names), the user is asked when it is not, and
// an open adapter that disappears is closed.
//
// The decisions live here, apart from the dialog that shows the list (CDeviceSelectDlg), so the
// main frame wires the reports to its windows through Hooks and tests can watch them.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/device/talq_modell.h"
#include "SarnixApp/platform/window_messages.h"
#include "SarnixApp/shell/app_settings.h"

class AdapterDiscovery : public QObject {
  Q_OBJECT

 public:
  // Display name of an adapter whose two channels are both open.
  static constexpr const char* kDualChannelName = "KELVOR - SARNIXD";

  // What goes to other windows; all run on the user-interface thread. Empty hooks are skipped.
  struct Hooks {
    std::function<void(const QString& text)> showStatus;  // the main frame's device status pane
    std::function<void(int icon)> showIndicator;          // the connection indicator, 0 = none
    std::function<void()> deviceStatusChanged;            // the document restarts or stops sampling
    std::function<void()> closeAboutBox;
    std::function<void(const QString& text)> showError;   // a message box
    std::function<void()> showDialog;                     // centre, show and focus the selection dialog
  };

  // `currentAdapter` is the record of the open adapter; before the first opening its serial names
  // the adapter to prefer, which stays preferred through removals and failed openings until the
  // user picks another one. `appLock` guards the model's device list and the opening.
  AdapterDiscovery(CTalqModell& model, std::recursive_mutex& appLock, d2xx::DeviceInfoRecord& currentAdapter,
                   AcquisitionState& state, const SettingsBlock& settings, Hooks hooks);
  // Waits for a running scan; its result is dropped.
  ~AdapterDiscovery() override;
  AdapterDiscovery(const AdapterDiscovery&) = delete;
  AdapterDiscovery& operator=(const AdapterDiscovery&) = delete;

  // Starts a scan unless one is running. Its result is handled on this object's thread.
  void StartDeviceScan();
  // The user picked a row (or the dialog forwards one): select it, prefer it and open its adapter.
  void SelectAdapter(int row);
  // The serial of the adapter to open when several are attached: the user's last choice, else the
  // first adapter opened; empty before either.
  const std::string& PreferredSerial() const { return preferredSerial_; }
  // Closes the open adapter (if any) and reports it; frees the device list in any case.
  void OnDeviceRemoved(const std::string& commonSerial);
  // Opens the adapter with this serial (its common or its channel-A serial) and no other, without
  // asking, however many are attached: a station with several adapters runs one monitor for each.
  // Empty: the choice is made as usual.
  void RequireAdapter(std::string serial) { requiredSerial_ = std::move(serial); }
  // Brings up the selection dialog (an open about box closes first).
  void ShowDialog();
  // Forgets everything found, so the next scan lists the adapters anew and opens one if the
  // adapter is closed by then (after a clock divisor change).
  void ResetAdapterList();

  // One text per adapter, in list order: its common serial, "(in use)" for a channel another
  // program holds, and "  (in use)" after the serial of the open adapter.
  std::vector<QString> RowTexts() const;
  // The selected row, or -1.
  int SelectedRow() const { return selectedRow_; }

 signals:
  // The rows or the selection changed.
  void RowsChanged();

 private:
  void RunScan();
  void OnDeviceScanFinished();
  // Rebuilds the adapter array from the model's device list; false when the count is unchanged.
  bool TakeDeviceList();
  void OpenRow(int row);
  void OnAdapterSelected();
  void AdoptOpenedAdapter(const d2xx::DeviceInfoRecord& adapter);
  void ReportNoDevice();
  // The row of the adapter with this serial, or -1.
  int RowOf(std::string_view serial) const;

  CTalqModell& model_;
  std::recursive_mutex& appLock_;
  d2xx::DeviceInfoRecord& currentAdapter_;
  AcquisitionState& state_;
  const SettingsBlock& settings_;
  const Hooks hooks_;

  std::vector<d2xx::DeviceInfoRecord> adapters_;  // the channel A record of each supported adapter
  int knownDeviceCount_ = -1;                     // NumDevices of the last scan handled; -1: none yet
  int selectedRow_ = -1;
  std::string preferredSerial_;
  std::string requiredSerial_;

  MessageTarget messages_;  // receives the scan thread's message on the user-interface thread
  std::thread scanThread_;
  std::atomic<bool> scanRunning_ = false;
};
