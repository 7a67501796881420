// The chip actions of one channel (EEPROM program, verify and read, register reads and writes,
// calibration commands): at most one runs at a time, on a thread of its own, so the window stays
// responsive and two multi-step sequences never interleave on the bus. Every page that works on
// the channel's chip shares the channel's object and asks it whether the chip is free.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <thread>

class CChipChannel : public QObject {
  Q_OBJECT

 public:
  // Called on the worker thread after each step of an action.
  using Progress = std::function<void(int done, int total)>;
  // Runs on the worker thread; it keeps its result where its Done reads it.
  using Work = std::function<void(const Progress& progress)>;
  // Runs on this object's thread once the work has ended.
  using Done = std::function<void()>;

  explicit CChipChannel(int channel, QObject* parent = nullptr);
  // Waits for a running action; its Done is dropped.
  ~CChipChannel() override;
  CChipChannel(const CChipChannel&) = delete;
  CChipChannel& operator=(const CChipChannel&) = delete;

  int Channel() const { return channel_; }
  bool IsBusy() const { return busy_; }

  // Starts `work`, unless an action runs (then false and nothing happens). `done` runs only while
  // `receiver` still exists.
  bool Run(QObject* receiver, Work work, Done done);

 signals:
  void BusyChanged(bool busy);
  void ProgressChanged(int done, int total);

 private:
  void Finish(const QPointer<QObject>& receiver, const Done& done);

  const int channel_;
  bool busy_ = false;
  std::thread worker_;
};
