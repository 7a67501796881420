// The screenshot run of --screenshot: waits until the adapter is open and the Taliq chip is
// identified, optionally measures for a while, then saves the main window as a PNG picture and ends
// the program, with exit status 0 only when the picture was written and, when asked for, measuring
// went on until the picture was taken. On the standard output it tells how long after the launch
// the chip was identified, how much processor time the measuring took and the longest the event
// loop kept the window waiting meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <ctime>

class CTalqApp;

class ScreenshotRun : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIdentifyTimeoutMilliseconds = 20000;

  // `sinceLaunch` runs from the start of the program; `openedNames` are the --open names in order:
  // a dialog's picture takes the last name that opened it (so a page of the configuration dialog is
  // named after the page).
  ScreenshotRun(CTalqApp& app, QString path, int measureSeconds, QElapsedTimer sinceLaunch,
                QStringList openedNames = {});
  void Start();
  // Whether Finished was emitted.
  bool Done() const { return done_; }
  // Where an open dialog's picture goes: `path` with ".NAME" before its extension, every ':' of
  // the name made '-'.
  static QString DialogPicturePath(const QString& path, const QString& name);

 protected:
  // While measuring: notes when the event loop starts handling events after a wait.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The run is over: 0 when the picture was saved; `message` says what went wrong otherwise.
  void Finished(int exitStatus, const QString& message);

 private:
  void Check();
  void StartMeasuring();
  void WatchEventLoop(bool watch);
  void TakePicture();
  // Every open dialog the command line can name; false with `failure` set when one is not saved.
  bool SaveDialogPictures(QString& failure) const;
  void Finish(int exitStatus, const QString& message);

  CTalqApp& app_;
  const QString path_;
  const int measureSeconds_;
  const QStringList openedNames_;
  QTimer poll_;
  QElapsedTimer clock_;
  const QElapsedTimer sinceLaunch_;
  QElapsedTimer measuring_;
  std::clock_t measuringCpuStart_ = 0;
  QElapsedTimer busy_;  // since the first event handled after the event loop's last wait
  qint64 longestBusyMilliseconds_ = 0;
  bool done_ = false;
};
