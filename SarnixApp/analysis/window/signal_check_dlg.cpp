/*
 * Dialog that runs a RecordingCheck on one channel and shows its progress. When the check sends
 * Finished, it shows the verdict, the diagrams and the figure table, and it saves PDF or JSON
 * reports of that outcome. Loaded tolerances apply only to the next Run; a stored outcome keeps
 * its own tolerances for reports. UpdateButtons runs after each state change, so Run, Cancel and
 * the save buttons follow check_.IsRunning() and whether an outcome exists.
 */
#include "SarnixApp/analysis/window/signal_check_dlg.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "SarnixApp/analysis/report/check_diagrams.h"
#include "SarnixApp/analysis/report/check_report_json.h"
#include "SarnixApp/analysis/window/check_diagrams_view.h"

namespace analysis {
namespace {

// These bound the duration spin box: 1 to 3600 seconds, starting at 20.
constexpr double kDefaultSeconds = 20;
constexpr double kMaxSeconds = 3600;

// The size is passed explicitly because a string_view need not be null-terminated.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString Number(double value) { return std::isfinite(value) ? QString::number(value, 'f', 2) : QStringLiteral("-"); }

// The verdict's colour three parts white: light enough for black text in both themes' tables.
QColor VerdictBackground(Verdict verdict) {
  // Each channel is mixed 1:3 with 255. A colour of (255, 0, 0) becomes (255, 191, 191), since 765
  // / 4 truncates to 191.
  const QColor colour = VerdictColour(verdict);
  return QColor((colour.red() + 3 * 255) / 4, (colour.green() + 3 * 255) / 4, (colour.blue() + 3 * 255) / 4);
}

// These are twelve headers. ShowFigures builds its cells in this order: columns 2 to 5 hold raw
// values and 6 to 9 hold corrected ones.
const QStringList kColumns = {"Figure", "Unit", "Raw min", "Raw mean", "Raw max", "Raw", "Corrected min",
                              "Corrected mean", "Corrected max", "Corrected", "Pass band", "Limits"};

}  // namespace

CSignalCheckDlg::CSignalCheckDlg(int channel, CStreamRingFile& stream, const AcquisitionState& state,
                                 std::function<CheckReportHeader()> describe, QWidget* parent)
    : QDialog(parent), channel_(channel), describe_(std::move(describe)), check_(channel, stream, state) {
  // Channel 0 gets one title; every other channel gets the second.
  setWindowTitle(channel == 0 ? tr("Signal Check - Taliq") : tr("Signal Check - Morva Module"));
  setSizeGripEnabled(true);

  seconds_ = new QDoubleSpinBox(this);
  seconds_->setRange(1, kMaxSeconds);
  seconds_->setDecimals(0);
  seconds_->setSuffix(tr(" s"));
  seconds_->setValue(kDefaultSeconds);
  tolerancesName_ = new QLabel(tr("chip limits (default)"), this);
  auto* loadTolerances = new QPushButton(tr("&Tolerances..."), this);
  auto* saveTolerances = new QPushButton(tr("Save T&olerances..."), this);
  run_ = new QPushButton(tr("&Run"), this);
  // As the default button, Run is pressed by Enter.
  run_->setDefault(true);
  cancel_ = new QPushButton(tr("Cancel"), this);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);

  auto* settings = new QHBoxLayout;
  auto* durationLabel = new QLabel(tr("&Duration:"), this);
  // As the buddy, the label's Alt+D shortcut focuses the spin box.
  durationLabel->setBuddy(seconds_);
  settings->addWidget(durationLabel);
  settings->addWidget(seconds_);
  settings->addSpacing(12);
  settings->addWidget(new QLabel(tr("Tolerances:"), this));
  settings->addWidget(tolerancesName_, 1);
  settings->addWidget(loadTolerances);
  settings->addWidget(saveTolerances);
  settings->addSpacing(12);
  settings->addWidget(run_);
  settings->addWidget(cancel_);

  verdict_ = new QLabel(this);
  QFont big = verdict_->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  verdict_->setFont(big);
  message_ = new QLabel(tr("The check analyses the channel's recording while measuring."), this);
  message_->setWordWrap(true);
  corrected_ = new QCheckBox(tr("Show the c&orrected values"), this);
  auto* status = new QHBoxLayout;
  status->addWidget(progress_, 1);
  status->addWidget(verdict_);
  status->addWidget(corrected_);

  diagrams_ = new CheckDiagramsView(this);
  figures_ = new QTableWidget(0, static_cast<int>(kColumns.size()), this);
  figures_->setHorizontalHeaderLabels(kColumns);
  figures_->verticalHeader()->hide();
  figures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  figures_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  figures_->horizontalHeader()->setStretchLastSection(true);

  savePdf_ = new QPushButton(tr("Save &PDF..."), this);
  saveJson_ = new QPushButton(tr("Save &JSON..."), this);
  auto* close = new QPushButton(tr("Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(message_, 1);
  buttons->addWidget(savePdf_);
  buttons->addWidget(saveJson_);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(settings);
  layout->addLayout(status);
  layout->addWidget(diagrams_, 3);
  layout->addWidget(figures_, 2);
  layout->addLayout(buttons);
  resize(1100, 720);

  connect(run_, &QPushButton::clicked, this, &CSignalCheckDlg::Run);
  // Cancelling keeps outcome_, so the previous outcome can still be viewed and saved.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    check_.Cancel();
    progress_->setValue(0);
    ShowMessage(tr("The check was cancelled."));
    UpdateButtons();
  });
  connect(loadTolerances, &QPushButton::clicked, this, &CSignalCheckDlg::LoadTolerances);
  connect(saveTolerances, &QPushButton::clicked, this, &CSignalCheckDlg::SaveTolerances);
  connect(savePdf_, &QPushButton::clicked, this, &CSignalCheckDlg::SavePdf);
  connect(saveJson_, &QPushButton::clicked, this, &CSignalCheckDlg::SaveJson);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Before any outcome this passes a null pointer, and the view shows its placeholder.
  connect(corrected_, &QCheckBox::toggled, this, [this](bool corrected) { diagrams_->SetOutcome(outcome_, corrected); });
  // Progress values go straight to the bar, whose range is 0 to 100.
  connect(&check_, &RecordingCheck::Progress, progress_, &QProgressBar::setValue);
  connect(&check_, &RecordingCheck::Failed, this, [this](const QString& why) {
    ShowMessage(why, true);
    UpdateButtons();
  });
  connect(&check_, &RecordingCheck::Finished, this, &CSignalCheckDlg::ShowOutcome);
  // No outcome exists yet, so this starts with both save buttons disabled.
  UpdateButtons();
}

void CSignalCheckDlg::Run() {
  QString why;
  // The duration is rounded to milliseconds, so 20 s becomes 20000 ms. If Start refuses, `why`
  // gives the reason and the buttons are left as they were.
  if (!check_.Start(std::chrono::milliseconds(std::llround(seconds_->value() * 1000)), tolerances_, why)) {
    ShowMessage(why, true);
    return;
  }
  ShowMessage(tr("Recording %1 s of channel %2...").arg(seconds_->value()).arg(channel_ == 0 ? "A" : "B"));
  UpdateButtons();
}

void CSignalCheckDlg::ShowOutcome(std::shared_ptr<const CheckOutcome> outcome) {
  outcome_ = std::move(outcome);
  const CheckResult& result = outcome_->result;
  verdict_->setText(tr("Verdict: %1").arg(Text(result.VerdictText())));
  QPalette colours = verdict_->palette();
  // Too few periods forces the fail colour, matching the "too few periods" text.
  colours.setColor(QPalette::WindowText, VerdictColour(result.tooFewPeriods ? Verdict::Fail : result.verdict));
  verdict_->setPalette(colours);
  // The two-argument arg fills %2 and %3. The period count and sample figures come from the raw
  // sequence.
  ShowMessage(tr("%1 periods, direction %2, %3 periods/s; %4 samples over %5 s")
                  .arg(result.raw.analysis.periods.size())
                  .arg(Text(DirectionName(result.direction)), Number(result.meanSpeed))
                  .arg(result.raw.analysis.samples)
                  .arg(Number(result.raw.analysis.seconds)));
  // The view keeps the raw or corrected choice currently set in the check box.
  diagrams_->SetOutcome(outcome_, corrected_->isChecked());
  ShowFigures();
  UpdateButtons();
}

void CSignalCheckDlg::ShowFigures() {
  const CheckResult& result = outcome_->result;
  // The row count comes from the raw figures. Both results are judged over kCheckFigures, so row k
  // of the corrected figures is the same figure.
  figures_->setRowCount(static_cast<int>(result.raw.figures.size()));
  for (int row = 0; row < figures_->rowCount(); ++row) {
    const FigureResult& raw = result.raw.figures[static_cast<std::size_t>(row)];
    const FigureResult& corrected = result.corrected.figures[static_cast<std::size_t>(row)];
    // The tolerance columns use the raw figure's tolerance, which is looked up by the same key as
    // the corrected one.
    const Tolerance& t = raw.tolerance;
    const QStringList cells = {Text(raw.figure->label), Text(raw.figure->unit), Number(raw.min), Number(raw.mean),
                               Number(raw.max), Text(VerdictName(raw.verdict)), Number(corrected.min),
                               Number(corrected.mean), Number(corrected.max), Text(VerdictName(corrected.verdict)),
                               Number(t.passLow) + " .. " + Number(t.passHigh),
                               Number(t.limitLow) + " .. " + Number(t.limitHigh)};
    for (int column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      const bool rawColumn = column >= 2 && column <= 5;
      const bool correctedColumn = column >= 6 && column <= 9;
      if (rawColumn || correctedColumn) {
        item->setBackground(VerdictBackground(rawColumn ? raw.verdict : corrected.verdict));
        // Black text stays readable on the light verdict background in both light and dark themes.
        item->setForeground(Qt::black);
      }
      figures_->setItem(row, column, item);
    }
  }
}

void CSignalCheckDlg::LoadTolerances() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Tolerances"), {}, tr("Tolerances (*.tol);;All files (*)"));
  if (path.isEmpty()) return;
  // Loading goes into a separate object, so a failed load leaves tolerances_ as they were.
  CheckTolerances loaded;
  std::string error;
  if (!LoadTolerancesFile(path.toStdString(), loaded, error)) {
    ShowMessage(QString::fromStdString(error), true);
    return;
  }
  tolerances_ = std::move(loaded);
  tolerancesName_->setText(QFileInfo(path).fileName());
  // The outcome on screen keeps the tolerances it was judged with; only the next Run uses these.
  ShowMessage(tr("The next check uses the tolerances of %1.").arg(path));
}

void CSignalCheckDlg::SaveTolerances() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save Tolerances"), "signal-check.tol",
                                                    tr("Tolerances (*.tol);;All files (*)"));
  if (path.isEmpty()) return;
  std::string error;
  if (!SaveTolerancesFile(path.toStdString(), tolerances_, error)) {
    ShowMessage(QString::fromStdString(error), true);
  } else {
    ShowMessage(tr("The tolerances are saved in %1.").arg(path));
  }
}

CheckReportHeader CSignalCheckDlg::Header() const {
  // describe_ supplies the device details. The channel letter and the date are filled in here, and
  // the date is the time of saving.
  CheckReportHeader header = describe_();
  header.channel = channel_ == 0 ? "A" : "B";
  header.date = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  return header;
}

void CSignalCheckDlg::SavePdf() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save Report"), "signal-check.pdf", tr("PDF (*.pdf)"));
  if (path.isEmpty()) return;
  std::string error;
  // outcome_ is never null here, because the save buttons are enabled only once an outcome exists.
  // The report uses the outcome's own tolerances, not any loaded after the check.
  if (!WriteCheckReportPdf(path.toStdString(), Header(), outcome_->input, outcome_->result, outcome_->tolerances,
                           error)) {
    ShowMessage(QString::fromStdString(error), true);
  } else {
    ShowMessage(tr("The report is saved in %1.").arg(path));
  }
}

void CSignalCheckDlg::SaveJson() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save Report"), "signal-check.json", tr("JSON (*.json)"));
  if (path.isEmpty()) return;
  // QSaveFile replaces the target only on commit, so a failure leaves an existing file as it was.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(CheckReportJson(Header(), outcome_->result)) >= 0 && file.commit()) {
    ShowMessage(tr("The report is saved in %1.").arg(path));
  } else {
    ShowMessage(tr("Cannot write the report %1: %2").arg(path, file.errorString()), true);
  }
}

void CSignalCheckDlg::ShowMessage(const QString& text, bool error) {
  message_->setText(text);
  // Errors show in dark red; any other message clears the style sheet back to the default colour.
  message_->setStyleSheet(error ? QStringLiteral("color: #b00000") : QString());
}

void CSignalCheckDlg::UpdateButtons() {
  const bool running = check_.IsRunning();
  run_->setEnabled(!running);
  cancel_->setEnabled(running);
  seconds_->setEnabled(!running);
  // Saving needs an outcome and is blocked while a new check is recording.
  savePdf_->setEnabled(outcome_ != nullptr && !running);
  saveJson_->setEnabled(outcome_ != nullptr && !running);
}

}  // namespace analysis
