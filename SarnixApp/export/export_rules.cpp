#include "SarnixApp/export/export_rules.h"

#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/string_ex.h"

ExportEnabling ExportEnablingFor(bool running, bool directoryExists) {
  return {.DataType = !running,
          .Browse = !running,
          .Format = !running,
          .Overwrite = !running,
          .Start = !running && directoryExists};
}

QString FileNameText(unsigned id, const QString& fileName) {
  return CStringEx::Format(StringTableText(id).toUtf8().constData(), fileName.toUtf8().constData()).Text();
}

QString ExportResultText(ExportStatus status, const QString& fileName, const std::string& errorText) {
  switch (status) {
    case ExportStatus::Completed:
      return StringTableText(ids::kExportCompleted);
    case ExportStatus::Declined:
      return FileNameText(ids::kExportDeclined, fileName);
    case ExportStatus::Failed:
      return QString::fromStdString(errorText);
    case ExportStatus::Running:
    case ExportStatus::Cancelled:
      break;
  }
  return {};
}
