/*
 * Carries out --screenshot. A 5 ms timer polls the application state until a chip is identified or
 * the timeout passes. The run then either takes the pictures at once, or clicks the start/stop
 * button, measures for the given seconds while watching how long the event loop stays busy, and
 * takes them afterwards. The pictures are the main window and every visible dialog from the
 * openable table, each as a PNG. Each outcome ends in Finish, which marks the run done and emits
 * Finished with its exit status.
 */
#include "SarnixApp/shell/screenshot_run.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

#include "SarnixApp/shell/main_frame.h"
#include "SarnixApp/shell/openable_dialogs.h"
#include "SarnixApp/shell/talq_app.h"
#include "SarnixApp/shell/talq_dialog_bar.h"

namespace {

// Often enough that the moment of the identification is known to a few milliseconds.
constexpr int kPollMilliseconds = 5;

}  // namespace

ScreenshotRun::ScreenshotRun(CTalqApp& app, QString path, int measureSeconds, QElapsedTimer sinceLaunch,
                             QStringList openedNames)
    : app_(app),
      path_(std::move(path)),
      measureSeconds_(measureSeconds),
      openedNames_(std::move(openedNames)),
      sinceLaunch_(sinceLaunch) {
  poll_.setInterval(kPollMilliseconds);
  connect(&poll_, &QTimer::timeout, this, &ScreenshotRun::Check);
}

void ScreenshotRun::Start() {
  clock_.start();
  poll_.start();
}

void ScreenshotRun::Check() {
  // A zero first element of ChipType counts as no chip identified yet, so the poll keeps waiting
  // until the timeout.
  if (app_.State().ChipType[0] == 0) {
    if (clock_.elapsed() < kIdentifyTimeoutMilliseconds) return;
    poll_.stop();
    // 20000 / 1000 gives "20 s" in the message.
    Finish(1, QStringLiteral("no chip was identified within %1 s").arg(kIdentifyTimeoutMilliseconds / 1000));
    return;
  }
  // The poll stops before the report, so the identification time is printed once.
  poll_.stop();
  std::printf("SarnixApp: chip identified %lld ms after the launch\n", static_cast<long long>(sinceLaunch_.elapsed()));
  std::fflush(stdout);
  if (measureSeconds_ <= 0) {
    TakePicture();
    return;
  }
  StartMeasuring();
}

void ScreenshotRun::StartMeasuring() {
  QPushButton& startStop = app_.MainFrame()->DialogBar().StartStopButton();
  // The button is clicked only when no measurement is active, so a measurement already running is
  // left running.
  if (!app_.State().MeasurementActive) startStop.click();
  measuringCpuStart_ = std::clock();
  measuring_.start();
  WatchEventLoop(true);
  // The wait is the measuring time in milliseconds: 5 seconds gives 5000.
  QTimer::singleShot(measureSeconds_ * 1000, this, [this] {
    WatchEventLoop(false);
    const double cpuSeconds = static_cast<double>(std::clock() - measuringCpuStart_) / CLOCKS_PER_SEC;
    // std::clock counts processor time, so 2 s of it over 10000 ms of wall time gives 100 * 2 *
    // 1000 / 10000 = 20 % of one core.
    std::printf("SarnixApp: measuring took %.2f %% of one core\n", 100.0 * cpuSeconds * 1000.0 / measuring_.elapsed());
    std::printf("SarnixApp: the event loop kept the window waiting %lld ms at most while measuring\n",
                static_cast<long long>(longestBusyMilliseconds_));
    std::fflush(stdout);
    TakePicture();
  });
}

// The longest stretch the event loop worked without looking for new events, from the first event it
// handled after waking to its next wait: how long a click could have waited. Watched through the
// loop's own signal and an event filter, so the watching adds no wake-up to the processor time
// measured meanwhile.
void ScreenshotRun::WatchEventLoop(bool watch) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!watch) {
    // Drops every connection from the dispatcher to this object, including the aboutToBlock
    // handler added below.
    disconnect(dispatcher, nullptr, this, nullptr);
    QCoreApplication::instance()->removeEventFilter(this);
    return;
  }
  connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
    // A wait with no event handled since the previous one leaves nothing to record.
    if (!busy_.isValid()) return;
    longestBusyMilliseconds_ = std::max(longestBusyMilliseconds_, busy_.elapsed());
    // Invalidating lets the next event seen by the filter start a new stretch.
    busy_.invalidate();
  });
  QCoreApplication::instance()->installEventFilter(this);
}

bool ScreenshotRun::eventFilter(QObject* watched, QEvent* event) {
  // Only the first event after a wait starts the timer; events after it in the same stretch leave
  // it running. Passing to the base class filters nothing out.
  if (!busy_.isValid()) busy_.start();
  return QObject::eventFilter(watched, event);
}

QString ScreenshotRun::DialogPicturePath(const QString& path, const QString& dialogName) {
  // Path "shot.png" with name "configuration:taliq" gives "shot.configuration-taliq.png"; "shot"
  // gives "shot.configuration-taliq". completeBaseName keeps earlier dots, so "a.b.png" gives
  // "a.b.NAME.png".
  const QString name = QString(dialogName).replace(QLatin1Char(':'), QLatin1Char('-'));
  const QFileInfo file(path);
  if (file.suffix().isEmpty()) return path + QLatin1Char('.') + name;
  return QDir(file.path()).filePath(file.completeBaseName() + QLatin1Char('.') + name + QLatin1Char('.') + file.suffix());
}

bool ScreenshotRun::SaveDialogPictures(QString& failure) const {
  QList<const QWidget*> saved;  // several names may open one dialog
  for (const OpenableDialog& entry : kOpenableDialogs) {
    QWidget* dialog = app_.MainFrame()->CommandDialog(entry.Command);
    if (dialog == nullptr || !dialog->isVisible() || saved.contains(dialog)) continue;
    saved.append(dialog);
    QString name = QString::fromLatin1(entry.Name.data(), static_cast<qsizetype>(entry.Name.size()));
    // The last matching --open name wins: "--open configuration --open configuration:streaming"
    // names the picture "configuration-streaming", since both entries use the same command.
    for (const QString& opened : openedNames_) {
      const OpenableDialog* openedEntry = FindOpenableDialog(opened.toStdString());
      if (openedEntry != nullptr && openedEntry->Command == entry.Command) name = opened;
    }
    const QString path = DialogPicturePath(path_, name);
    if (!dialog->grab().save(path, "PNG")) {
      failure = QStringLiteral("the picture of %1 could not be written to %2").arg(name, path);
      return false;
    }
  }
  return true;
}

void ScreenshotRun::TakePicture() {
  const QPixmap picture = app_.MainFrame()->grab();
  QString dialogFailure;
  // The main picture is written before the dialogs', so a failing dialog picture still leaves the
  // main file on disk, with exit status 1.
  if (picture.isNull()) {
    Finish(1, QStringLiteral("the main window could not be grabbed"));
  } else if (!picture.save(path_, "PNG")) {
    Finish(1, QStringLiteral("the picture could not be written to %1").arg(path_));
  } else if (!SaveDialogPictures(dialogFailure)) {
    Finish(1, dialogFailure);
  } else if (measureSeconds_ > 0 && !app_.State().MeasurementActive) {
    // The picture shows how it ended, but it is not the measuring that was asked for.
    Finish(1, QStringLiteral("measuring stopped before the picture was taken"));
  } else {
    Finish(0, {});
  }
}

void ScreenshotRun::Finish(int exitStatus, const QString& message) {
  // Set before the emit, so a slot that calls Done already sees true.
  done_ = true;
  emit Finished(exitStatus, message);
}
