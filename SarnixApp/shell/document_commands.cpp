#include "SarnixApp/shell/document_commands.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <string>

#include "SarnixApp/res/string_table.h"

namespace {

// The string table writes file filters the Windows way: "name|pattern|name|pattern|".
QString QtFileFilter() {
  const QStringList parts = StringTableText(ids::kDocumentFilter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  for (qsizetype index = 0; index + 1 < parts.size(); index += 2) filters.append(parts[index]);
  return filters.join(QStringLiteral(";;"));
}

std::filesystem::path ToPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }
QString FromPath(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

}  // namespace

DocumentPrompts StandardDocumentPrompts(std::function<QWidget*()> parent) {
  DocumentPrompts prompts;
  const QString appTitle = StringTableText(ids::kAppTitle);
  prompts.askSaveChanges = [parent, appTitle](const QString& title) {
    return QMessageBox::question(parent(), appTitle, QStringLiteral("Save changes to %1?").arg(title),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  };
  prompts.confirmEarlierVersionSave = [parent] {
    return QMessageBox::warning(parent(), StringTableText(ids::kNote), StringTableText(ids::kEarlierVersionQuestion),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
  prompts.showError = [parent, appTitle](const QString& text) { QMessageBox::critical(parent(), appTitle, text); };
  prompts.chooseOpenPath = [parent](const QString& directory) {
    return QFileDialog::getOpenFileName(parent(), QString(), directory, QtFileFilter());
  };
  prompts.chooseSavePath = [parent](const QString& directory, const QString& suggestedName) {
    QFileDialog dialog(parent(), QString(), QDir(directory).filePath(suggestedName), QtFileFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(StringTableText(ids::kDocumentType).mid(1));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
  };
  prompts.offerRecovery = [parent, appTitle](const QString& title) {
    return QMessageBox::question(parent(), appTitle,
                                 QStringLiteral("The program was ended without saving the changes to %1. "
                                                "Open the document with these changes?")
                                     .arg(title),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  };
  return prompts;
}

DocumentPrompts UnattendedDocumentPrompts(std::function<void(const QString& text)> report) {
  DocumentPrompts prompts;
  prompts.askSaveChanges = [](const QString&) { return QMessageBox::No; };
  prompts.confirmEarlierVersionSave = [] { return false; };
  prompts.showError = std::move(report);
  prompts.chooseOpenPath = [](const QString&) { return QString(); };
  prompts.chooseSavePath = [](const QString&, const QString&) { return QString(); };
  prompts.offerRecovery = [](const QString&) { return QMessageBox::Cancel; };
  return prompts;
}

DocumentCommands::DocumentCommands(CTalqDoc& document, SettingsBlock& settings, RecentFileList& recentFiles,
                                   DocumentPrompts prompts, std::function<void()> documentReplaced)
    : document_(document),
      settings_(settings),
      recentFiles_(recentFiles),
      prompts_(std::move(prompts)),
      documentReplaced_(std::move(documentReplaced)) {}

bool DocumentCommands::KeepForRecovery(const DocumentRecovery& recovery) {
  if (!document_.IsModified()) return true;
  std::string error;
  if (recovery.Keep(document_, error)) return true;
  prompts_.showError(QStringLiteral("The unsaved changes could not be kept: %1").arg(QString::fromStdString(error)));
  return false;
}

bool DocumentCommands::OfferRecovery(const DocumentRecovery& recovery) {
  if (!recovery.Pending()) return false;
  switch (prompts_.offerRecovery(recovery.Title())) {
    case QMessageBox::Yes:
      break;
    case QMessageBox::No:
      recovery.Discard();
      return false;
    default:
      return false;
  }
  std::string error;
  const bool restored = recovery.Restore(document_, error);
  if (!restored) prompts_.showError(QString::fromStdString(error));
  documentReplaced_();
  return restored;
}

bool DocumentCommands::SaveModified() {
  if (!document_.IsModified()) return true;
  switch (prompts_.askSaveChanges(QString::fromStdString(document_.Title()))) {
    case QMessageBox::Yes:
      return OnFileSave();
    case QMessageBox::No:
      return true;
    default:
      return false;
  }
}

void DocumentCommands::NewDocument() {
  document_.NewDocument();
  documentReplaced_();
}

bool DocumentCommands::OnFileNew() {
  if (!SaveModified()) return false;
  NewDocument();
  return true;
}

void DocumentCommands::OnFileOpen() {
  const QString path = prompts_.chooseOpenPath(QString::fromStdString(settings_.DocumentDirectory));
  if (path.isEmpty()) return;
  // Choosing the open document again reads it anew from disk.
  if (IsOpenDocument(path) && !OnFileNew()) return;
  OpenDocumentFile(path);
  RememberDirectory(path);
}

void DocumentCommands::OnOpenRecentFile(int index) {
  if (index < 0 || index >= recentFiles_.Entries().size()) return;
  const QString path = recentFiles_.Entries()[index];
  if (IsOpenDocument(path) && !OnFileNew()) return;
  if (!SaveModified()) return;
  if (!LoadDocumentFile(path)) recentFiles_.Remove(recentFiles_.Entries().indexOf(path));
}

bool DocumentCommands::IsOpenDocument(const QString& path) const {
  return !document_.PathName().empty() && QFileInfo(path) == QFileInfo(FromPath(document_.PathName()));
}

bool DocumentCommands::OpenDocumentFile(const QString& path) { return SaveModified() && LoadDocumentFile(path); }

bool DocumentCommands::LoadDocumentFile(const QString& path) {
  std::string error;
  const bool opened = document_.Load(ToPath(path), error);
  if (opened) {
    recentFiles_.Add(path);
  } else {
    prompts_.showError(QStringLiteral("The document %1 could not be opened:\n%2")
                           .arg(QDir::toNativeSeparators(path), QString::fromStdString(error)));
  }
  documentReplaced_();
  return opened;
}

bool DocumentCommands::OnFileSave() {
  if (document_.PathName().empty()) return OnFileSaveAs();
  return DoSave(FromPath(document_.PathName()));
}

bool DocumentCommands::OnFileSaveAs() {
  const QString suggested = QString::fromStdString(document_.Title()) +
                            (document_.PathName().empty() ? StringTableText(ids::kDocumentType) : QString());
  const QString path = prompts_.chooseSavePath(QString::fromStdString(settings_.DocumentDirectory), suggested);
  if (path.isEmpty()) return false;
  // A refused or failed save keeps the document's old name, so it never names a file it is not in.
  const bool saved = DoSave(path);
  if (saved) {
    document_.SetPathName(ToPath(path));
    recentFiles_.Add(path);
  }
  RememberDirectory(path);
  return saved;
}

bool DocumentCommands::DoSave(const QString& path) {
  if (document_.EarlierVersion() && !prompts_.confirmEarlierVersionSave()) return false;
  std::string error;
  if (document_.Save(ToPath(path), error)) return true;
  prompts_.showError(QStringLiteral("The document could not be saved as %1:\n%2")
                         .arg(QDir::toNativeSeparators(path), QString::fromStdString(error)));
  return false;
}

void DocumentCommands::RememberDirectory(const QString& path) {
  settings_.DocumentDirectory = QDir::toNativeSeparators(QFileInfo(path).absolutePath()).toStdString();
}
