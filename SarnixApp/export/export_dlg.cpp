#include "SarnixApp/export/export_dlg.h"

#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>

#include "SarnixApp/controls/text_progress_ctrl.h"
#include "SarnixApp/export/export_rules.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/app_settings.h"

namespace {

constexpr int kListItemHeight = 15;
constexpr int kDirectoryFieldWidth = 320;

bool IsExistingDirectory(const QString& directory) { return !directory.isEmpty() && QFileInfo(directory).isDir(); }

// Completes the folders of what is typed.
QCompleter* FolderCompleter(QObject* parent) {
  auto* completer = new QCompleter(parent);
  auto* folders = new QFileSystemModel(completer);
  folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folders->setRootPath(QString());
  completer->setModel(folders);
  return completer;
}

QComboBox* DropDownList(const QStringList& items, int selection, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->addItems(items);
  for (int item = 0; item < list->count(); ++item) {
    list->setItemData(item, QSize(0, kListItemHeight), Qt::SizeHintRole);
  }
  list->setCurrentIndex(selection);
  return list;
}

}  // namespace

CExportDlg::CExportDlg(int channel, CStreamRingFile& stream, const CDynamicArray<_STRUCT_WERTE_XY>& catalogue,
                       SettingsBlock& settings, QWidget* parent, CExportWriter::AskOverwrite askOverwrite)
    : CDialogEx(parent),
      channel_(channel),
      stream_(stream),
      catalogue_(catalogue),
      settings_(settings),
      askOverwrite_(std::move(askOverwrite)) {
  setWindowTitle(QStringLiteral("Export - ") + StringTableText(channel == 0 ? ids::kTaliq : ids::kMorvaModule));
  setModal(true);
  CreateControls();
  RefreshEnabling();
}

// Before the stream and the catalogue may go: an export still running is the user's abort.
CExportDlg::~CExportDlg() {
  worker_.reset();
  writer_.reset();
}

void CExportDlg::CreateControls() {
  auto* layout = new QGridLayout(this);
  layout->setHorizontalSpacing(8);
  layout->setColumnStretch(1, 1);

  dataType_ = DropDownList({StringTableText(ids::kMeasureData), StringTableText(ids::kRawData)},
                           settings_.ExportType, this);
  connect(dataType_, &QComboBox::currentIndexChanged, this, [this](int index) {
    settings_.ExportType = index;
    RefreshEnabling();
  });
  layout->addWidget(new QLabel(QStringLiteral("Data type:"), this), 0, 0);
  layout->addWidget(dataType_, 0, 1, 1, 2);

  directory_ = new QLineEdit(QString::fromStdString(settings_.ExportDirectory), this);
  directory_->setObjectName(QStringLiteral("exportDirectory"));
  directory_->setMinimumWidth(kDirectoryFieldWidth);  // room for the last folders of a usual path
  directory_->setCompleter(FolderCompleter(directory_));
  directory_->setClearButtonEnabled(true);
  connect(directory_, &QLineEdit::textChanged, this, &CExportDlg::OnDirectoryEdited);
  connect(directory_, &QLineEdit::editingFinished, this, &CExportDlg::TakeDirectory);
  browse_ = new QToolButton(this);
  browse_->setText(QStringLiteral("..."));
  connect(browse_, &QToolButton::clicked, this, &CExportDlg::BrowseDirectory);
  layout->addWidget(new QLabel(QStringLiteral("Target directory:"), this), 1, 0);
  layout->addWidget(directory_, 1, 1);
  layout->addWidget(browse_, 1, 2);

  format_ = DropDownList({QStringLiteral("Table processing (.csv)"), QStringLiteral("MATLAB (.dat2)")},
                         settings_.ExportFormat, this);
  connect(format_, &QComboBox::currentIndexChanged, this, [this](int index) { settings_.ExportFormat = index; });
  layout->addWidget(new QLabel(QStringLiteral("Output format:"), this), 2, 0);
  layout->addWidget(format_, 2, 1, 1, 2);

  overwrite_ = new QCheckBox(QStringLiteral("Overwrite files"), this);
  overwrite_->setChecked(settings_.ExportOverwrite != 0);
  connect(overwrite_, &QCheckBox::toggled, this, [this](bool on) { settings_.ExportOverwrite = on ? 1 : 0; });
  layout->addWidget(overwrite_, 3, 1, 1, 2);

  status_ = new QLabel(this);
  status_->setWordWrap(true);
  status_->setObjectName(QStringLiteral("exportStatus"));
  layout->addWidget(status_, 4, 0, 1, 3);
  progress_ = new CTextProgressCtrl(this);
  progress_->setMinimumHeight(18);
  layout->addWidget(progress_, 5, 0, 1, 3);
  layout->setRowStretch(6, 1);

  export_ = new QPushButton(QStringLiteral("Export"), this);
  export_->setDefault(true);
  close_ = new QPushButton(StringTableText(ids::kClose), this);
  connect(export_, &QPushButton::clicked, this, &CExportDlg::StartExport);
  connect(close_, &QPushButton::clicked, this, [this] { IsExporting() && !aborted_ ? AbortExport() : reject(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(export_);
  buttons->addWidget(close_);
  layout->addLayout(buttons, 7, 0, 1, 3);
  OnDirectoryEdited(directory_->text());
}

void CExportDlg::BrowseDirectory() {
  const QString folder = QFileDialog::getExistingDirectory(this, StringTableText(ids::kSelectExportDirectory),
                                                           QString::fromStdString(settings_.ExportDirectory));
  if (folder.isEmpty()) return;
  directory_->setText(QDir::toNativeSeparators(folder));
  TakeDirectory();
}

// What is typed is checked at once; a folder that does not exist is named and nothing can be
// exported until the field holds one that does.
void CExportDlg::OnDirectoryEdited(const QString& typed) {
  const QString folder = typed.trimmed();
  if (IsExistingDirectory(folder)) {
    status_->clear();
  } else {
    status_->setText(folder.isEmpty() ? QStringLiteral("Choose the folder the file goes to.")
                                      : QStringLiteral("The folder %1 does not exist.").arg(folder));
  }
  RefreshEnabling();
}

// Only a finished entry of a folder that exists reaches the settings, so they keep the last usable
// one meanwhile.
void CExportDlg::TakeDirectory() {
  const QString folder = directory_->text().trimmed();
  if (IsExistingDirectory(folder)) settings_.ExportDirectory = QDir::toNativeSeparators(folder).toStdString();
}

void CExportDlg::RefreshEnabling() {
  const ExportEnabling enabling = ExportEnablingFor(IsExporting(), IsExistingDirectory(directory_->text().trimmed()));
  directory_->setEnabled(enabling.Browse);
  dataType_->setEnabled(enabling.DataType);
  browse_->setEnabled(enabling.Browse);
  format_->setEnabled(enabling.Format);
  overwrite_->setEnabled(enabling.Overwrite);
  export_->setEnabled(enabling.Start);
}

void CExportDlg::StartExport() {
  if (IsExporting() || !IsExistingDirectory(directory_->text().trimmed())) return;
  TakeDirectory();
  const auto format = static_cast<ExportFormat>(settings_.ExportFormat);
  const ExportOptions options{.Channel = channel_,
                              .Type = static_cast<ExportType>(settings_.ExportType),
                              .Format = format,
                              .Path = ExportFilePath(settings_.ExportDirectory, format),
                              .Overwrite = settings_.ExportOverwrite != 0};
  writer_ = std::make_unique<CExportWriter>(stream_, catalogue_, options,
                                            [this](const std::string& fileName) { return AskOverwrite(fileName); });
  progress_->SetRange32(0, writer_->ProgressRange());
  progress_->SetPos(0);
  status_->setText(StringTableText(ids::kExportRunning));
  close_->setText(StringTableText(ids::kCancel));
  timers_.Set(kExportTimer, kExportTimerMilliseconds);
  RefreshEnabling();
}

void CExportDlg::OnTimer(int id) {
  if (id != kExportTimer) return;
  if (writer_) {
    StepUntilPastHeader();
  } else if (worker_) {
    CollectWorker();
  }
}

void CExportDlg::StepUntilPastHeader() {
  ExportStatus status = writer_->Step();
  while (status == ExportStatus::Running && !writer_->IsPastHeader()) status = writer_->Step();
  if (status != ExportStatus::Running) {
    End(status, writer_->ErrorText());
    return;
  }
  worker_ = std::make_unique<CExportWorker>(std::move(writer_));
  timers_.Set(kExportTimer, kProgressMilliseconds);
}

void CExportDlg::CollectWorker() {
  const bool finished = worker_->IsFinished();  // first: the worker sets its last progress before
  progress_->SetPos(worker_->ProgressPosition());
  if (!finished) return;
  const ExportStatus status = worker_->Status();
  const std::string errorText = worker_->ErrorText();
  worker_.reset();
  if (aborted_) {
    Finish(StringTableText(ids::kUserAbort));
    return;
  }
  End(status, errorText);
}

void CExportDlg::End(ExportStatus status, const std::string& errorText) {
  if (status == ExportStatus::Cancelled) {
    Finish({});
    reject();
    return;
  }
  const auto format = static_cast<ExportFormat>(settings_.ExportFormat);
  const QString fileName = QString::fromStdString(ExportFilePath(settings_.ExportDirectory, format).filename().string());
  Finish(ExportResultText(status, fileName, errorText));
}

OverwriteAnswer CExportDlg::AskOverwrite(const std::string& fileName) {
  // The timer waits while the user thinks, so no tick steps in under the question.
  timers_.Kill(kExportTimer);
  OverwriteAnswer answer = OverwriteAnswer::No;
  asking_ = true;
  if (askOverwrite_) {
    answer = askOverwrite_(fileName);
  } else {
    const auto button = QMessageBox::question(
        this, windowTitle(), FileNameText(ids::kOverwriteQuestion, QString::fromStdString(fileName)),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    answer = button == QMessageBox::Yes ? OverwriteAnswer::Yes
             : button == QMessageBox::No ? OverwriteAnswer::No
                                         : OverwriteAnswer::Cancel;
  }
  asking_ = false;
  if (answer != OverwriteAnswer::Cancel) timers_.Set(kExportTimer, kExportTimerMilliseconds);
  return answer;
}

void CExportDlg::AbortExport() {
  // The writer is waiting for the answer inside its step; it learns of a Cancel from the answer.
  if (!IsExporting() || asking_ || aborted_) return;
  if (!worker_) {
    Finish(StringTableText(ids::kUserAbort));
    return;
  }
  // Said at once; the timer collects the worker when it has stopped.
  worker_->Stop();
  aborted_ = true;
  status_->setText(StringTableText(ids::kUserAbort));
  close_->setText(StringTableText(ids::kClose));
}

void CExportDlg::Finish(const QString& statusText) {
  timers_.Kill(kExportTimer);
  writer_.reset();  // an export not yet complete keeps what it wrote
  aborted_ = false;
  status_->setText(statusText);
  close_->setText(StringTableText(ids::kClose));
  RefreshEnabling();
}

void CExportDlg::reject() {
  AbortExport();
  CDialogEx::reject();
}
