// SarnixApp: the monitor program.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "SarnixApp/platform/termination_signals.h"
#include "SarnixApp/res/pictures.h"
#include "SarnixApp/shell/about_dlg.h"
#include "SarnixApp/shell/main_frame.h"
#include "SarnixApp/shell/openable_dialogs.h"
#include "SarnixApp/shell/program_options.h"
#include "SarnixApp/shell/screenshot_run.h"
#include "SarnixApp/shell/talq_app.h"
#include "platform/d2xx/backend_select.h"

namespace {

// Must run before the first device access creates the driver backend.
bool PrepareDriver(const ProgramOptions& options) {
  // The emulated adapter opens its trace file when its backend is built.
  if (!options.tracePath.isEmpty()) setenv("SARNIX_SIM_TRACE", options.tracePath.toLocal8Bit().constData(), 1);
  if (!options.scenario) return true;
  std::string error;
  if (d2xx::SelectBackend(d2xx::BackendKind::Simulator, *options.scenario, error)) return true;
  CTalqApp::ReportOnStandardError(QString::fromStdString(error));
  return false;
}

// Answers --help and --version: the exit status, or nothing when the options ask for neither.
std::optional<int> AnswerInformationRequest(const ProgramOptions& options) {
  if (options.showHelp) {
    std::fputs(qPrintable(ProgramUsage()), stdout);
    return 0;
  }
  if (!options.showVersion) return std::nullopt;
  CTalqModell model;
  if (model.LoadBridgeLibraries() != d2xx::kOk) {
    CTalqApp::ReportOnStandardError(QString::fromStdString(model.ErrorText(0, CTalqModell::kBridgeMissing)));
    return 1;
  }
  std::fputs(qPrintable(ProgramVersionReport(model)), stdout);
  return 0;
}

// The arguments as the window system has not yet seen them.
QStringList RawArguments(int argc, char* argv[]) {
  QStringList arguments;
  for (int index = 1; index < argc; ++index) arguments.append(QString::fromLocal8Bit(argv[index]));
  return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer sinceLaunch;
  sinceLaunch.start();
  // --help and --version answer before the window system starts, so they work without a display.
  // A command line with Qt's own options (-platform ...) is read once the application has taken those.
  {
    ProgramOptions early;
    QString error;  // reported once the application has read the command line
    if (ParseProgramOptions(RawArguments(argc, argv), early, error)) {
      if (const auto status = AnswerInformationRequest(early)) return *status;
    }
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sarnix Monitor"));
  QApplication::setWindowIcon(ProgramIcon(QStringLiteral("app")));
  QApplication::setDesktopFileName(QStringLiteral("sarnix-monitor"));  // the installed desktop entry
  QApplication::setQuitOnLastWindowClosed(false);

  ProgramOptions options;
  QString error;
  if (!ParseProgramOptions(application.arguments().mid(1), options, error)) {
    CTalqApp::ReportOnStandardError(error);
    std::fputs(qPrintable(ProgramUsage()), stderr);
    return 2;
  }
  if (const auto status = AnswerInformationRequest(options)) return *status;
  if (!PrepareDriver(options)) return 2;

  const bool screenshotRun = !options.screenshotPath.isEmpty();
  CTalqApp app;
  app.SetUnattended(screenshotRun);
  if (!app.InitInstance(options.documentPath)) {
    CTalqApp::ReportOnStandardError(
        QStringLiteral("start-up failed: the bridge libraries could not be "
                       "loaded from the program's folder"));
    return 1;
  }
  QObject::connect(app.MainFrame(), &CMainFrame::Closed, &application, &QApplication::quit);
  if (options.windowSize.isValid()) {
    app.MainFrame()->resize(options.windowSize);
    app.MainFrame()->ResetWindowLayout();
  }
  for (const QString& name : options.openDialogs) {
    app.MainFrame()->OpenDialog(*FindOpenableDialog(name.toStdString()));
  }
  if (!QuitOnTerminationSignals())
    CTalqApp::ReportOnStandardError(QStringLiteral("stopping by a signal will skip the orderly exit"));

  ScreenshotRun screenshot(app, options.screenshotPath, options.measureSeconds, sinceLaunch, options.openDialogs);
  if (screenshotRun) {
    QObject::connect(&screenshot, &ScreenshotRun::Finished, &application, [](int status, const QString& message) {
      if (status != 0) CTalqApp::ReportOnStandardError(message);
      QApplication::exit(status);
    });
    screenshot.Start();
  }
  int status = QApplication::exec();
  if (screenshotRun && !screenshot.Done()) {
    const int signal = TerminationSignal();
    const QString cause = signal != 0 ? QStringLiteral("interrupted by SIG") + QLatin1String(sigabbrev_np(signal))
                                      : QStringLiteral("ended");
    CTalqApp::ReportOnStandardError(cause + QStringLiteral(" before the picture was taken"));
    status = 1;
  }
  if (TerminationSignal() != 0) app.KeepUnsavedDocument();
  app.ExitInstance();
  return status;
}
