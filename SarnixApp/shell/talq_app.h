// The application object: runs start-up and exit in their fixed order and owns what lives for the
// whole run: the settings, the device model and the record of the open adapter, the two stream
// ring files, the application lock, the debug output window, the value tables, the document and
// the main window.
#pragma once

#include <QString>

#include <memory>
#include <mutex>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/controls/wheel_needs_focus.h"
#include "SarnixApp/device/talq_modell.h"
#include "SarnixApp/scope/value_catalogue.h"
#include "SarnixApp/shell/about_dlg.h"
#include "SarnixApp/shell/app_settings.h"
#include "SarnixApp/shell/document_recovery.h"
#include "SarnixApp/shell/recent_file_list.h"

class CMainFrame;
class COutputWin;
class CTalqDoc;
class DocumentCommands;
class QSettings;

class CTalqApp {
 public:
  CTalqApp();
  // Removes the stream files.
  ~CTalqApp();
  CTalqApp(const CTalqApp&) = delete;
  CTalqApp& operator=(const CTalqApp&) = delete;

  // Start-up; false when it ended early (bridge libraries missing, no document, no window).
  // `documentPath` may be empty: then the most recent document is opened if it still exists.
  bool InitInstance(const QString& documentPath);
  // A run nobody watches (the screenshot run): messages go to standard error and no question waits
  // for an answer. Set before InitInstance.
  void SetUnattended(bool unattended) { unattended_ = unattended; }
  bool Unattended() const { return unattended_; }
  // "SarnixApp: text" on standard error.
  static void ReportOnStandardError(const QString& text);
  // Exit: the window and the document go first, then the stream files, the bridge libraries, the
  // debug window, and last the settings are written. Safe to call after a failed start-up.
  void ExitInstance();
  // Before an exit nobody was asked about (a termination signal): unsaved changes are kept for the
  // next start, which offers them.
  void KeepUnsavedDocument();

  SettingsBlock& Settings() { return settings_; }
  AcquisitionState& State() { return state_; }
  CTalqModell& Model() { return model_; }
  std::recursive_mutex& AppLock() { return appLock_; }
  d2xx::DeviceInfoRecord& CurrentAdapter() { return currentAdapter_; }
  CStreamRingFile (&Streams())[2] { return streams_; }
  bool MakerMode() const { return makerMode_; }
  void SetMakerMode(bool on) { makerMode_ = on; }
  const ProgramInfo& Program() const { return program_; }
  // The profile section that keeps the window layout and theme: "Sarnix_v<version>".
  QString LayoutSection() const;

  COutputWin* OutputWin() { return outputWin_.get(); }
  CTalqDoc* Document() { return document_.get(); }
  DocumentCommands* Documents() { return documentCommands_.get(); }
  CMainFrame* MainFrame() { return frame_.get(); }
  RecentFileList& RecentFiles() { return recentFiles_; }
  const CDynamicArray<_STRUCT_WERTE_XY>& ValueCatalogue() const { return valueCatalogue_; }
  const CDynamicArray<_STRUCT_WERTE_OSZI>& TimeBases() const { return timeBases_; }

  // The profile "Sarnix-Monitor" / "Sarnix".
  static std::unique_ptr<QSettings> OpenProfile();

 private:
  // Opens the named document, else the most recent one that still exists, else a new one.
  void OpenStartDocument(const QString& documentPath);
  void DocumentReplaced();
  // Where a document ended by a signal is kept: beside the profile.
  static DocumentRecovery Recovery();

  SettingsBlock settings_;
  bool settingsRead_ = false;
  AcquisitionState state_;
  bool makerMode_ = false;
  bool unattended_ = false;
  CTalqModell model_;
  std::recursive_mutex appLock_;
  d2xx::DeviceInfoRecord currentAdapter_{};
  CStreamRingFile streams_[2];
  ProgramInfo program_;
  RecentFileList recentFiles_;
  CDynamicArray<_STRUCT_WERTE_XY> valueCatalogue_;
  CDynamicArray<_STRUCT_WERTE_OSZI> timeBases_;
  CWheelNeedsFocus wheelNeedsFocus_;  // installed on the application while the program runs
  std::unique_ptr<COutputWin> outputWin_;
  std::unique_ptr<CTalqDoc> document_;
  std::unique_ptr<DocumentCommands> documentCommands_;
  std::unique_ptr<CMainFrame> frame_;
};
