/*
 * Parses the arguments into ProgramOptions in one pass, checking each option as it comes and
 * stopping at the first problem with its text in `error`. Options that take a value accept it
 * attached after "=" or as the next argument; TakeValue reads it either way and moves the loop
 * index past it. --measure is only kept during the pass and checked after it, because its rule
 * depends on whether --screenshot appears anywhere on the line. ProgramUsage builds its list of
 * dialog names from the same table that the --open check searches.
 */
#include "SarnixApp/shell/program_options.h"

#include <QDir>
#include <QFileInfo>
#include <QSize>

#include "SarnixApp/shell/openable_dialogs.h"

namespace {

constexpr int kLongestMeasurementSeconds = 3600;
constexpr int kSmallestWindowSide = 200;
constexpr int kLargestWindowSide = 16384;

// "1600x1000"; each side within the limits.
bool ParseWindowSize(const QString& text, QSize& size) {
  // The split is on a lower-case 'x' only, so "1600X1000", "1600" and "1x2x3" give a part count
  // other than two and are rejected.
  const QStringList sides = text.split(QLatin1Char('x'));
  if (sides.size() != 2) return false;
  bool widthNumber = false;
  bool heightNumber = false;
  // toInt clears its flag for text that is not a number, so "abcx900" gives a width of 0 with
  // widthNumber false and is rejected below.
  size = QSize(sides[0].toInt(&widthNumber), sides[1].toInt(&heightNumber));
  const auto fits = [](int side) { return side >= kSmallestWindowSide && side <= kLargestWindowSide; };
  return widthNumber && heightNumber && fits(size.width()) && fits(size.height());
}

// The value of an option written as "--name VALUE" or "--name=VALUE"; advances `index` past it.
bool TakeValue(const QStringList& arguments, qsizetype& index, const QString& name, QString& value, QString& error) {
  const QString& argument = arguments[index];
  // The prefix includes the '=', so "--tracefile" never matches; mid skips the name and the '=',
  // so "--trace=bus.log" gives "bus.log".
  if (argument.startsWith(name + QLatin1Char('='))) {
    value = argument.mid(name.size() + 1);
  } else if (index + 1 < arguments.size()) {
    // Moving the index here means the loop's own ++index steps past the value, so the value is
    // never read as an option or a document.
    value = arguments[++index];
  } else {
    error = QStringLiteral("%1 needs a value").arg(name);
    return false;
  }
  // "--trace=" and an empty next argument both count as a missing value.
  if (value.isEmpty()) error = QStringLiteral("%1 needs a value").arg(name);
  return !value.isEmpty();
}

QString OpenableDialogNames() {
  QStringList names;
  for (const OpenableDialog& dialog : kOpenableDialogs) {
    // Name is a string_view, so its length is passed explicitly rather than relying on a
    // terminating zero.
    names.append(QString::fromLatin1(dialog.Name.data(), static_cast<qsizetype>(dialog.Name.size())));
  }
  return names.join(QStringLiteral(", "));
}

bool Is(const QString& argument, const QString& name) {
  // "--open" and "--open=about" match; "--opener" does not.
  return argument == name || argument.startsWith(name + QLatin1Char('='));
}

}  // namespace

bool ParseProgramOptions(const QStringList& arguments, ProgramOptions& options, QString& error) {
  // Clearing first means nothing from an earlier call survives in `options`.
  options = {};
  QString measure;
  QStringList given;
  for (qsizetype index = 0; index < arguments.size(); ++index) {
    const QString& argument = arguments[index];
    // Only --open may come more than once; a second value of any other would silently win.
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    if (name.startsWith(QLatin1String("--")) && name != QLatin1String("--open")) {
      if (given.contains(name)) {
        error = QStringLiteral("%1 is given more than once").arg(name);
        return false;
      }
      given.append(name);
    }
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      options.showHelp = true;
    } else if (argument == QLatin1String("--version")) {
      options.showVersion = true;
    } else if (argument == QLatin1String("--simulate")) {
      // A bare --simulate selects the default scenario; in "--simulate x", "x" becomes the
      // document path.
      options.scenario = std::string();  // the value is optional, so it must be attached with "="
    } else if (argument.startsWith(QLatin1String("--simulate="))) {
      // 11 is the length of "--simulate=".
      options.scenario = argument.mid(11).toStdString();
    } else if (Is(argument, QStringLiteral("--trace"))) {
      if (!TakeValue(arguments, index, QStringLiteral("--trace"), options.tracePath, error)) return false;
      // Only the folder has to exist; the trace file itself can be new.
      if (const QFileInfo trace(options.tracePath); !trace.absoluteDir().exists()) {
        error = QStringLiteral("--trace: %1 is not in an existing folder").arg(options.tracePath);
        return false;
      }
    } else if (Is(argument, QStringLiteral("--screenshot"))) {
      if (!TakeValue(arguments, index, QStringLiteral("--screenshot"), options.screenshotPath, error)) return false;
    } else if (Is(argument, QStringLiteral("--open"))) {
      QString name;
      if (!TakeValue(arguments, index, QStringLiteral("--open"), name, error)) return false;
      if (FindOpenableDialog(name.toStdString()) == nullptr) {
        error = QStringLiteral("--open knows no dialog %1").arg(name);
        return false;
      }
      options.openDialogs.append(name);
    } else if (Is(argument, QStringLiteral("--size"))) {
      QString size;
      if (!TakeValue(arguments, index, QStringLiteral("--size"), size, error)) return false;
      if (!ParseWindowSize(size, options.windowSize)) {
        error = QStringLiteral("--size takes WIDTHxHEIGHT, each %1 to %2 pixels").arg(kSmallestWindowSide).arg(kLargestWindowSide);
        return false;
      }
    } else if (Is(argument, QStringLiteral("--measure"))) {
      if (!TakeValue(arguments, index, QStringLiteral("--measure"), measure, error)) return false;
    } else if (argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
      error = QStringLiteral("unknown option %1").arg(argument);
      return false;
    } else if (options.documentPath.isEmpty()) {
      options.documentPath = argument;
    } else {
      error = QStringLiteral("only one document can be opened");
      return false;
    }
  }
  // TakeValue never stores an empty value, so an empty `measure` means the option was not given.
  if (!measure.isEmpty()) {
    bool number = false;
    options.measureSeconds = measure.toInt(&number);
    if (!number || options.measureSeconds < 1 || options.measureSeconds > kLongestMeasurementSeconds) {
      error = QStringLiteral("--measure takes 1 to %1 seconds").arg(kLongestMeasurementSeconds);
      return false;
    }
    // Checked after the loop, so "--measure 5 --screenshot a.png" and the reverse order are both
    // accepted.
    if (options.screenshotPath.isEmpty()) {
      error = QStringLiteral("--measure needs --screenshot");
      return false;
    }
  }
  return true;
}

QString ProgramUsage() {
  // %1 becomes the table's names joined by ", ".
  return QStringLiteral(
      "Usage: SarnixApp [OPTIONS] [DOCUMENT.sarnix]\n"
      "\n"
      "  --simulate[=SCENARIO]  use the emulated adapter (the default one, or the scenario file)\n"
      "  --trace FILE           write the emulated adapter's bus traffic to FILE\n"
      "  --open NAME            open a dialog at start (repeatable): %1\n"
      "  --screenshot FILE      start, wait until the chip is identified, save the window as PNG, exit;\n"
      "                         every open dialog goes to FILE with .NAME before the extension\n"
      "  --measure SECONDS      with --screenshot: measure this long before the picture is taken\n"
      "  --size WIDTHxHEIGHT    start with the main window this size, its bars arranged for it\n"
      "  --version              show the program's and the bridge libraries' versions\n"
      "  --help                 show this text\n")
      .arg(OpenableDialogNames());
}
