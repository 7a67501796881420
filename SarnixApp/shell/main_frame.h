// The main window: the commands with their menus and tool bar (FrameCommands), the dialog bar,
// the four dockable measurement bars and their arrangement (FrameDockLayout), the status bar
// (FrameStatusBar) and the view in the middle. It owns the adapter discovery with its selection
// dialog, the oscilloscopes and the configuration dialog, opens the about box and the export
// dialogs, switches the maker mode and keeps the dialogs' places and show states in the profile.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <string_view>

#include "SarnixApp/device/adapter_discovery.h"
#include "SarnixApp/device/device_select_dlg.h"
#include "SarnixApp/platform/window_messages.h"
#include "SarnixApp/shell/dialog_show_states.h"
#include "SarnixApp/shell/frame_dock_layout.h"
#include "SarnixApp/shell/openable_dialogs.h"

namespace analysis {
class CSignalCheckDlg;
}
class CAboutDlg;
class CConfigDlg;
class COnlineMessungDlg;
class CExportDlg;
class CTalqApp;
class CTalqDialogBar;
class CTalqView;
class CVelMeasurement1Dlg;
class CVelMeasurement2Dlg;
class FrameCommands;
class FrameStatusBar;
class QDockWidget;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr const char* kMakerModeSuffix = " - *** KELVOR-Mode active ***";

  // Builds the whole window; the layout comes from the profile, or the default one.
  explicit CMainFrame(CTalqApp& app);
  ~CMainFrame() override;

  // After every New and Open: the view and the dialogs read the document again.
  void OnDocumentReplaced();
  // Before the window goes: remembers the adapter, closes it and saves the layout.
  void OnDestroy();

  // The commands' actions.
  void ToggleMakerMode();
  // Opens the modal export dialog of the channel without waiting for it to close; measuring pauses
  // while it is open.
  CExportDlg* ShowExportDialog(int channel);
  // The channel's Signal Check window, made at its first showing and kept while the frame lives.
  void ShowSignalCheck(int channel);
  void ShowOscilloscope(int channel);
  void ShowConfiguration();
  void ShowAboutBox();
  void ShowDebugWindow();
  void ChooseAdapter();
  void ResetWindowLayout();
  // A failed command changes nothing.
  void SendChipCommand(int channel, quint8 command);

  // The enabled states of the commands, from the device.
  void UpdateCommandUI();
  void UpdateTitle();

  // The frame's registered messages (show status, show indicator, close the about box).
  MessageTarget& Messages() { return messages_; }
  QAction* Command(int id) const;
  QMenu* DebugMenu() const;
  bool DebugMenuShown() const;
  QString DeviceText() const;
  int Indicator() const;
  // The lost-samples pane's text; empty while it is hidden.
  QString LostSamplesText() const;
  CTalqView& View() { return *view_; }
  CTalqDialogBar& DialogBar() { return *dialogBar_; }
  AdapterDiscovery& Discovery() { return *discovery_; }
  CDeviceSelectDlg& DeviceSelectDialog() { return *deviceSelectDlg_; }
  QDockWidget& MeasurementBar(int channel, int number) { return docks_->Bar(channel, number); }
  CVelMeasurement1Dlg& Measurement1(int channel) { return *measurement1_.at(channel); }
  CVelMeasurement2Dlg& Measurement2(int channel) { return *measurement2_.at(channel); }
  COnlineMessungDlg& Oscilloscope(int channel) { return *oscilloscopes_.at(channel); }
  // The dialog a command opens (see openable_dialogs.h), or none.
  QWidget* CommandDialog(int id) const;
  // Runs the dialog's command and shows the page it names.
  void OpenDialog(const OpenableDialog& dialog);
  CConfigDlg& Configuration() { return *configDlg_; }

 signals:
  // The user closed the window and agreed to lose or save the document's changes.
  void Closed();

 protected:
  // Asks to save the document's changes; Cancel keeps the window open.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A document file dropped on the window is opened.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateDialogBar();
  void CreateMeasurementBars();
  void CreateOscilloscopes();
  void CreateConfigDialog();
  // The oscilloscopes' and the configuration dialog's places on the screen, kept in the profile
  // for the next start.
  void SaveDialogPlacements();
  QString OscilloscopePlacementKey(int channel) const;
  QString ConfigPlacementKey() const;
  void CreateDiscovery();
  void CreateView();
  void ConnectMessages();
  // A message box that does not wait; standard error in an unattended run.
  void ShowError(const QString& text);
  // Measuring stopped because the recording failed or the chip went away: status bar, debug
  // window and a message.
  void OnRecordingFailed(const QString& why);
  // Reading a channel's samples began to fail (the text says why) or works again (empty): status
  // bar and debug window; measuring goes on.
  void OnSampleReadChanged(int channel, const QString& failure);
  // What measuring meets and goes on with: the status bar and the debug window.
  void Tell(const QString& text);
  // Before a new interval empties stream files that hold records: the streaming page's question.
  bool ConfirmNewRecording();
  // The device pane's text goes through the frame's show-status message, as from other windows.
  void SendShowStatus(const QString& text);
  void SendToDocument(std::string_view message);

  CTalqApp& app_;
  MessageTarget messages_;
  FrameCommands* commands_ = nullptr;
  QToolBar* dialogBarPanel_ = nullptr;
  CTalqDialogBar* dialogBar_ = nullptr;
  std::unique_ptr<FrameDockLayout> docks_;
  std::array<CVelMeasurement1Dlg*, 2> measurement1_{};
  std::array<CVelMeasurement2Dlg*, 2> measurement2_{};
  std::array<std::unique_ptr<COnlineMessungDlg>, 2> oscilloscopes_;  // top-level windows of their own
  std::array<QPointer<analysis::CSignalCheckDlg>, 2> signalChecks_;
  std::array<QPointer<CExportDlg>, 2> exportDialogs_;                // while open; they delete themselves
  std::unique_ptr<CConfigDlg> configDlg_;                             // a top-level window of its own
  FrameStatusBar* status_ = nullptr;
  std::unique_ptr<AdapterDiscovery> discovery_;
  std::unique_ptr<CDeviceSelectDlg> deviceSelectDlg_;
  CTalqView* view_ = nullptr;
  QPointer<CAboutDlg> aboutBox_;
  DialogShowStates showStates_;  // the modeless dialogs': restored at the first activation, stored at exit
  bool activated_ = false;  // the first activation has restored the dialogs
  bool destroyed_ = false;
};
