/*
 * Builds the streaming page, shows the stream folder and maximum record count from the settings,
 * and shows channel A's fill level, refreshed every kFillMilliseconds. Choosing a folder, changing
 * the size and resetting all go through ChangeStreams. ChangeStreams refuses while measuring, asks
 * before discarding records, applies the settings change and reopens the streams through the
 * document, rolling the settings back if that fails. After each of these actions the page reloads
 * its fields and enabling from the settings.
 */
#include "SarnixApp/config/streaming_page.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "SarnixApp/acquisition/stream_location.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/config/program_page_rules.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/controls/filename_edit.h"
#include "SarnixApp/controls/group_line.h"
#include "SarnixApp/controls/text_progress_ctrl.h"
#include "SarnixApp/res/string_table.h"

CConfigPageStreamingDlg::CConfigPageStreamingDlg(ConfigContext& context,
                                                 std::function<QString(const QString&)> chooseFolder, QWidget* parent)
    : QWidget(parent), context_(context), chooseFolder_(std::move(chooseFolder)) {
  // Without an injected chooser, a folder dialog titled from the string table is used.
  if (!chooseFolder_) {
    chooseFolder_ = [this](const QString& start) {
      return QFileDialog::getExistingDirectory(this, StringTableText(ids::kSelectStreamDirectory), start);
    };
  }
  directory_ = new CFilenameEdit(this);
  directory_->setObjectName(QStringLiteral("streamDirectory"));
  browse_ = new QToolButton(this);
  browse_->setObjectName(QStringLiteral("browse"));
  browse_->setText(QStringLiteral("..."));
  size_ = new CEditReplace(this);
  size_->setObjectName(QStringLiteral("streamSize"));
  size_->SetMode(kModeDecimal, true);
  size_->SetLimitText(7);
  size_->SetMinimum(static_cast<quint32>(kMaxSampleCountRange.minimum));
  size_->SetMaximum(static_cast<quint32>(kMaxSampleCountRange.maximum));
  size_->setMaximumWidth(size_->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 12);
  sizeText_ = new QLabel(this);
  sizeText_->setObjectName(QStringLiteral("sizeText"));
  fill_ = new CTextProgressCtrl(this);
  fill_->setObjectName(QStringLiteral("fillLevel"));
  fill_->SetShowPercent(false);
  fill_->setMinimumHeight(fill_->fontMetrics().height() + 8);
  reset_ = new QPushButton(QStringLiteral("Reset stream"), this);
  reset_->setObjectName(QStringLiteral("resetStream"));
  reset_->setAutoDefault(false);
  measuringNote_ = new QLabel(StringTableText(ids::kStreamsLockedWhileMeasuring), this);
  measuringNote_->setObjectName(QStringLiteral("measuringNote"));

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(directory_, 1);
  folderRow->addWidget(browse_);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(size_);
  sizeRow->addWidget(sizeText_, 1);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(QStringLiteral("Target directory:"), folderRow);
  form->addRow(QStringLiteral("Max. size:"), sizeRow);
  form->addRow(QStringLiteral("Fill level:"), fill_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new CGroupLine(QStringLiteral("Stream files"), this));
  layout->addLayout(form);
  layout->addWidget(reset_, 0, Qt::AlignLeft);
  layout->addWidget(measuringNote_);
  layout->addStretch();

  connect(browse_, &QToolButton::clicked, this, &CConfigPageStreamingDlg::BrowseFolder);
  connect(size_, &QLineEdit::editingFinished, this, &CConfigPageStreamingDlg::ApplySize);
  connect(reset_, &QPushButton::clicked, this, &CConfigPageStreamingDlg::ResetStreams);
  timers_ = std::make_unique<WindowTimers>(this, [this](int) { UpdateFillLevel(); });
  timers_->Set(kFillTimer, kFillMilliseconds);
  ShowSettings();
  UpdateFromDocument();
}

CConfigPageStreamingDlg::~CConfigPageStreamingDlg() = default;

void CConfigPageStreamingDlg::ShowSettings() {
  const SettingsBlock& settings = context_.settings;
  // The folder the files lie in: the chosen one, or the default private to the user and the adapter.
  const QString chosen = QString::fromStdString(settings.StreamDirectory);
  // A chosen folder is shown only if it is non-empty and still exists. Otherwise the page shows
  // the private default built from the open adapter's serial, and the settings are left unchanged.
  const QString folder = !chosen.isEmpty() && QDir(chosen).exists()
                             ? chosen
                             : QString::fromStdString(PrivateStreamDirectory(context_.model.OpenAdapterSerial()).string());
  directory_->SetPath(QDir::toNativeSeparators(folder));
  // The size is clamped for display only; the settings keep their stored value.
  const int size = Clamped(settings.MaxSampleCount, kMaxSampleCountRange);
  size_->SetValue(static_cast<quint32>(size), false);
  sizeText_->setText(StreamSizeText(size));
}

void CConfigPageStreamingDlg::UpdateFromDocument() {
  // The bar's range is reset to the current maximum before the position is refreshed, so a new
  // size rescales the bar.
  fill_->SetRange32(0, context_.settings.MaxSampleCount);
  fill_->SetPos(0);
  UpdateFillLevel();
  const bool measuring = context_.state.MeasurementActive != 0;
  // Browse, size and reset are disabled while measuring; the folder text field is not in this
  // list.
  for (QWidget* control : std::initializer_list<QWidget*>{browse_, size_, reset_}) control->setEnabled(!measuring);
  measuringNote_->setVisible(measuring);
}

void CConfigPageStreamingDlg::UpdateFillLevel() {
  // The timer keeps firing, but a hidden page skips the stream query.
  if (!isVisible()) return;
  const int records = context_.streams[0].GetRecordCount();
  fill_->SetPos(records);
  fill_->SetText(StreamFillText(records));
}

bool CConfigPageStreamingDlg::ChangeStreams(const std::function<void(SettingsBlock&)>& change) {
  if (context_.state.MeasurementActive) return false;
  // The question shows the larger of the two counts. For example, A with 120 records and B with 80
  // asks about 120.
  const int records = std::max(context_.streams[0].GetRecordCount(), context_.streams[1].GetRecordCount());
  if (records > 0 &&
      !ConfirmConfig(context_, this, QString::asprintf(qPrintable(StringTableText(ids::kEmptyRecordingsQuestion)), records))) {
    return false;
  }
  // A copy of the settings is taken so a failed reopen can restore them. The restored settings are
  // then reopened, any second error is ignored, and only the first error is shown.
  const SettingsBlock before = context_.settings;
  change(context_.settings);
  std::string error;
  if (!context_.document.OpenStreams(error)) {
    context_.settings = before;
    std::string ignored;
    context_.document.OpenStreams(ignored);  // back to the files that worked
    ShowConfigMessage(context_, this, QMessageBox::Critical, QString::fromStdString(error));
    return false;
  }
  return true;
}

void CConfigPageStreamingDlg::BrowseFolder() {
  const QString current = QString::fromStdString(context_.settings.StreamDirectory);
  const QString chosen = chooseFolder_(current);
  // A cancelled dialog (empty text) or the same folder changes nothing. A new folder is stored as
  // an absolute path with native separators and a trailing separator.
  if (!chosen.isEmpty() && QDir(chosen) != QDir(current)) {
    const std::string folder = QDir::toNativeSeparators(QDir(chosen).absolutePath() + QLatin1Char('/')).toStdString();
    ChangeStreams([&folder](SettingsBlock& settings) { settings.StreamDirectory = folder; });
  }
  // Runs even after a cancel or a declined question, so the fields return to the stored values.
  ShowSettings();
  UpdateFromDocument();
}

void CConfigPageStreamingDlg::ApplySize() {
  const int size = static_cast<int>(size_->GetValue());
  // A typed value equal to the stored size skips ChangeStreams, so the files are not emptied.
  if (size != context_.settings.MaxSampleCount) {
    ChangeStreams([size](SettingsBlock& settings) { settings.MaxSampleCount = size; });
  }
  ShowSettings();
  UpdateFromDocument();
}

// An empty change still empties and reopens both streams, after the same question and measuring
// check.
void CConfigPageStreamingDlg::ResetStreams() {
  ChangeStreams([](SettingsBlock&) {});
  UpdateFromDocument();
}
