// What the export dialog allows and says in each state. Kept free of widgets so tests drive the
// rules directly.
#pragma once

#include <QString>

#include <string>

#include "SarnixApp/acquisition/export_writer.h"

// Which controls can be used.
struct ExportEnabling {
  bool DataType = false;
  bool Browse = false;
  bool Format = false;
  bool Overwrite = false;
  bool Start = false;

  bool operator==(const ExportEnabling&) const = default;
};

// The settings can change only while no export runs; an export needs an existing folder.
ExportEnabling ExportEnablingFor(bool running, bool directoryExists);

// A text of the string table with "%s" filled with a file name.
QString FileNameText(unsigned id, const QString& fileName);

// The status line once an export has ended with `status` (not Running, not Cancelled).
// `fileName` is the file's name without its folder.
QString ExportResultText(ExportStatus status, const QString& fileName, const std::string& errorText);
