// The monitor's command line: an optional document file to open, the emulated adapter instead of
// real ones, a trace of the bus, and the screenshot run that documents the program.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

struct ProgramOptions {
  QString documentPath;                 // empty: none named
  std::optional<std::string> scenario;  // set: the emulated adapter; empty text: its default scenario
  QString tracePath;                    // the emulated adapter's bus trace
  QString screenshotPath;               // set: start, wait for the chip, save the window and exit
  int measureSeconds = 0;               // with a screenshot: measure this long first
  QStringList openDialogs;              // --open: names of openable dialogs, in order
  QSize windowSize;                     // --size: the main window's size at start; invalid: none given
  bool showHelp = false;
  bool showVersion = false;
};

// Parses the arguments after the program name; false with `error` set when they make no sense.
bool ParseProgramOptions(const QStringList& arguments, ProgramOptions& options, QString& error);

// The usage text printed for --help and after an error.
QString ProgramUsage();
