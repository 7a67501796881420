// The streaming page: the folder and size of the two stream files and the fill level of channel
// A's file. A change that empties the files asks first when they hold records, and none is
// possible while measuring, when the acquisition is appending to them.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

#include "SarnixApp/config/config_context.h"
#include "SarnixApp/platform/window_timers.h"

class CEditReplace;
class CFilenameEdit;
class CTextProgressCtrl;

class CConfigPageStreamingDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFillTimer = 256;
  static constexpr int kFillMilliseconds = 100;

  // `chooseFolder` picks a folder starting at the given one (empty when cancelled); by default a
  // folder dialog.
  CConfigPageStreamingDlg(ConfigContext& context, std::function<QString(const QString&)> chooseFolder = {},
                          QWidget* parent = nullptr);
  ~CConfigPageStreamingDlg() override;

  void UpdateFromDocument();
  // The fill-level timer's work.
  void UpdateFillLevel();

  void BrowseFolder();
  // Applies the size typed into the field.
  void ApplySize();
  void ResetStreams();

  CFilenameEdit& Directory() { return *directory_; }
  QToolButton& Browse() { return *browse_; }
  CEditReplace& Size() { return *size_; }
  QLabel& SizeText() { return *sizeText_; }
  CTextProgressCtrl& FillLevel() { return *fill_; }
  QPushButton& ResetButton() { return *reset_; }
  QLabel& MeasuringNote() { return *measuringNote_; }

 private:
  // Makes `change` to the settings and empties the streams, after asking when they hold records;
  // false when the user declined or the streams could not be reopened (then the settings are
  // as before).
  bool ChangeStreams(const std::function<void(SettingsBlock&)>& change);
  void ShowSettings();

  ConfigContext& context_;
  std::function<QString(const QString&)> chooseFolder_;
  CFilenameEdit* directory_ = nullptr;
  QToolButton* browse_ = nullptr;
  CEditReplace* size_ = nullptr;
  QLabel* sizeText_ = nullptr;
  CTextProgressCtrl* fill_ = nullptr;
  QPushButton* reset_ = nullptr;
  QLabel* measuringNote_ = nullptr;
  std::unique_ptr<WindowTimers> timers_;
};
