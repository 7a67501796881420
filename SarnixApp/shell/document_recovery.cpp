#include "SarnixApp/shell/document_recovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SarnixApp/acquisition/document_file.h"
#include "SarnixApp/acquisition/talq_doc.h"

namespace {

std::filesystem::path ToPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

}  // namespace

DocumentRecovery::DocumentRecovery(const QString& folder)
    : documentPath_(QDir(folder).filePath(QStringLiteral("recovered.sarnix"))),
      namePath_(QDir(folder).filePath(QStringLiteral("recovered.name"))) {}

bool DocumentRecovery::Keep(const CTalqDoc& document, std::string& error) const {
  QDir().mkpath(QFileInfo(documentPath_).absolutePath());
  if (!SaveDocument(ToPath(documentPath_), document.Data(), error)) return false;
  QFile name(namePath_);
  if (!name.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      name.write(QString::fromStdU16String(document.PathName().u16string()).toUtf8()) < 0) {
    error = "the name of the kept document cannot be written to " + namePath_.toStdString();
    return false;
  }
  return true;
}

bool DocumentRecovery::Pending() const { return QFileInfo(documentPath_).isFile(); }

QString DocumentRecovery::StoodFor() const {
  QFile name(namePath_);
  return name.open(QIODevice::ReadOnly) ? QString::fromUtf8(name.readAll()) : QString();
}

QString DocumentRecovery::Title() const {
  const QString path = StoodFor();
  return path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
}

bool DocumentRecovery::Restore(CTalqDoc& document, std::string& error) const {
  const QString stoodFor = StoodFor();
  if (!document.Load(ToPath(documentPath_), error)) return false;
  document.SetPathName(ToPath(stoodFor));
  document.SetModifiedFlag(true);
  Discard();
  return true;
}

void DocumentRecovery::Discard() const {
  QFile::remove(documentPath_);
  QFile::remove(namePath_);
}
