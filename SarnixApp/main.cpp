// SarnixApp: the monitor program.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SarnixApp/platform/termination_signals.h"
#include "SarnixApp/res/pictures.h"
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

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer sinceLaunch;
  sinceLaunch.start();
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
  if (options.showHelp) {
    std::fputs(qPrintable(ProgramUsage()), stdout);
    return 0;
  }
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
  app.ExitInstance();
  return status;
}
