#include "SarnixApp/shell/screenshot_run.h"

#include <QPixmap>
#include <QPushButton>

#include "SarnixApp/shell/main_frame.h"
#include "SarnixApp/shell/talq_app.h"
#include "SarnixApp/shell/talq_dialog_bar.h"

ScreenshotRun::ScreenshotRun(CTalqApp& app, QString path, int measureSeconds)
    : app_(app), path_(std::move(path)), measureSeconds_(measureSeconds) {
  poll_.setInterval(100);
  connect(&poll_, &QTimer::timeout, this, &ScreenshotRun::Check);
}

void ScreenshotRun::Start() {
  clock_.start();
  poll_.start();
}

void ScreenshotRun::Check() {
  if (app_.State().ChipType[0] == 0) {
    if (clock_.elapsed() < kIdentifyTimeoutMilliseconds) return;
    poll_.stop();
    emit Finished(1, QStringLiteral("no chip was identified within %1 s").arg(kIdentifyTimeoutMilliseconds / 1000));
    return;
  }
  poll_.stop();
  if (measureSeconds_ <= 0) {
    TakePicture();
    return;
  }
  QPushButton& startStop = app_.MainFrame()->DialogBar().StartStopButton();
  if (!app_.State().MeasurementActive) startStop.click();
  QTimer::singleShot(measureSeconds_ * 1000, this, &ScreenshotRun::TakePicture);
}

void ScreenshotRun::TakePicture() {
  const QPixmap picture = app_.MainFrame()->grab();
  if (picture.isNull()) {
    emit Finished(1, QStringLiteral("the main window could not be grabbed"));
  } else if (!picture.save(path_, "PNG")) {
    emit Finished(1, QStringLiteral("the picture could not be written to %1").arg(path_));
  } else {
    emit Finished(0, {});
  }
}
