// The export dialog of one channel: choose the data type, the target folder, the output format and
// whether an existing file is overwritten, then export the channel's recording with progress; the
// export can be cancelled at any time. The dialog changes the export settings as the user edits
// them. Opened modally by the main window, which stops measuring while it is open.
//
// The start and the header line run on the window's timer, so the question about an existing file
// is asked from the window; the records are then written by a worker thread, whose progress the
// timer shows. A full ring of a million records thus takes about as long as the writer alone needs,
// and the window never waits for the disk.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <memory>

#include "SarnixApp/acquisition/export_writer.h"
#include "SarnixApp/controls/dialog_ex.h"
#include "SarnixApp/export/export_worker.h"
#include "SarnixApp/platform/window_timers.h"

class CStreamRingFile;
class CTextProgressCtrl;
struct SettingsBlock;

class CExportDlg : public CDialogEx {
  Q_OBJECT

 public:
  static constexpr int kExportTimer = 256;
  static constexpr int kExportTimerMilliseconds = 1;
  static constexpr int kProgressMilliseconds = 25;  // while the worker writes

  // `askOverwrite` answers the question about an existing file; by default a message box asks.
  CExportDlg(int channel, CStreamRingFile& stream, const CDynamicArray<_STRUCT_WERTE_XY>& catalogue,
             SettingsBlock& settings, QWidget* parent = nullptr, CExportWriter::AskOverwrite askOverwrite = {});
  ~CExportDlg() override;

  int Channel() const { return channel_; }
  // Also while a cancelled export winds up.
  bool IsExporting() const { return writer_ != nullptr || worker_ != nullptr; }

  // "Export": starts exporting into the file the settings name.
  void StartExport();
  // "Cancel" while exporting: says so at once; the export stops after the step under way and what
  // has been written stays.
  void AbortExport();
  // Closing the dialog also abandons a running export.
  void reject() override;

  QComboBox& DataType() { return *dataType_; }
  // The target folder, typed or chosen; a folder that exists is taken into the settings when its
  // entry is finished or the export starts.
  QLineEdit& Directory() { return *directory_; }
  QToolButton& Browse() { return *browse_; }
  QComboBox& Format() { return *format_; }
  QCheckBox& Overwrite() { return *overwrite_; }
  QLabel& Status() { return *status_; }
  CTextProgressCtrl& Progress() { return *progress_; }
  QPushButton& ExportButton() { return *export_; }
  QPushButton& CloseButton() { return *close_; }

 private:
  void CreateControls();
  void BrowseDirectory();
  void OnDirectoryEdited(const QString& typed);
  void TakeDirectory();
  void RefreshEnabling();
  void OnTimer(int id);
  // Start and header; then the worker takes over.
  void StepUntilPastHeader();
  void CollectWorker();
  OverwriteAnswer AskOverwrite(const std::string& fileName);
  void End(ExportStatus status, const std::string& errorText);
  void Finish(const QString& statusText);

  const int channel_;
  CStreamRingFile& stream_;
  const CDynamicArray<_STRUCT_WERTE_XY>& catalogue_;
  SettingsBlock& settings_;
  CExportWriter::AskOverwrite askOverwrite_;
  std::unique_ptr<CExportWriter> writer_;  // until the header is written
  std::unique_ptr<CExportWorker> worker_;  // from then on
  bool asking_ = false;                    // the overwrite question is open
  bool aborted_ = false;                   // the user cancelled; the worker winds up

  QComboBox* dataType_ = nullptr;
  QLineEdit* directory_ = nullptr;
  QToolButton* browse_ = nullptr;
  QComboBox* format_ = nullptr;
  QCheckBox* overwrite_ = nullptr;
  QLabel* status_ = nullptr;
  CTextProgressCtrl* progress_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* close_ = nullptr;
  WindowTimers timers_{this, [this](int id) { OnTimer(id); }};
};
