// What the export dialog allows and says in each state, and how it runs the writer between two
// turns of the event loop. Kept free of widgets so tests and the benchmark drive them directly.
//
// The writer's own steps of 100 records take well under a millisecond; one step per timer tick
// would stretch an export of a full ring over minutes. The dialog therefore runs as many steps as
// fit in one slice of time per tick: the export takes about as long as the writer alone, and the
// window still answers input (Cancel included) between two slices.
#pragma once

#include <QString>

#include <chrono>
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

// The longest the writer keeps the window's thread at a time.
inline constexpr std::chrono::milliseconds kExportSlice{15};

// Runs writer steps until the export ends or `slice` has passed; returns the writer's status.
ExportStatus RunExportSlice(CExportWriter& writer, std::chrono::steady_clock::duration slice = kExportSlice);

// A text of the string table with "%s" filled with a file name.
QString FileNameText(unsigned id, const QString& fileName);

// The status line once an export has ended with `status` (not Running, not Cancelled).
// `fileName` is the file's name without its folder.
QString ExportResultText(ExportStatus status, const QString& fileName, const std::string& errorText);
