// The Signal Check window of one channel: the check's duration and tolerances, Run with progress
// and Cancel, the three diagrams and the figures table coloured by verdict, and the report saved as
// PDF or JSON. The check itself (RecordingCheck) runs off the window's thread.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "SarnixApp/analysis/check_tolerances.h"
#include "SarnixApp/analysis/recording_check.h"
#include "SarnixApp/analysis/report/check_report_pdf.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace analysis {

class CheckDiagramsView;

class CSignalCheckDlg : public QDialog {
 public:
  // `describe` gives the report's device lines (adapter, chip, EEPROM words) at the time of saving.
  CSignalCheckDlg(int channel, CStreamRingFile& stream, const AcquisitionState& state,
                  std::function<CheckReportHeader()> describe, QWidget* parent = nullptr);

  // Shows a finished check as if it had just run (for tests and pictures).
  void ShowOutcome(std::shared_ptr<const CheckOutcome> outcome);

 private:
  void Run();
  void LoadTolerances();
  void SaveTolerances();
  void SavePdf();
  void SaveJson();
  void ShowFigures();
  void ShowMessage(const QString& text, bool error = false);
  void UpdateButtons();
  CheckReportHeader Header() const;

  const int channel_;
  std::function<CheckReportHeader()> describe_;
  RecordingCheck check_;
  CheckTolerances tolerances_ = CheckTolerances::Defaults();
  std::shared_ptr<const CheckOutcome> outcome_;

  QDoubleSpinBox* seconds_;
  QLabel* tolerancesName_;
  QPushButton* run_;
  QPushButton* cancel_;
  QProgressBar* progress_;
  QLabel* verdict_;
  QLabel* message_;
  QCheckBox* corrected_;
  CheckDiagramsView* diagrams_;
  QTableWidget* figures_;
  QPushButton* savePdf_;
  QPushButton* saveJson_;
};

}  // namespace analysis
