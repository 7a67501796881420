// Where the main window's bars sit: the four measurement bars (dock bars holding the measurement
// dialogs) beside the tool bar and the dialog bar, the default arrangement that View › Reset
// Window Layout puts back, and the arrangement kept in the profile for the next start.
#pragma once

#include <QSize>
#include <QString>

#include <array>

class QDockWidget;
class QMainWindow;
class QSettings;
class QToolBar;
class QWidget;

class FrameDockLayout {
 public:
  // The window's size without a stored layout, as far as the screen's available area allows.
  static constexpr int kDefaultWidth = 690;
  static constexpr int kDefaultHeight = 780;
  QSize DefaultSize() const;

  FrameDockLayout(QMainWindow& window, QToolBar& toolBar, QToolBar& dialogBar);

  // Puts `dialog` into a new dock bar: the bars come in the order of Bar, channel 0's bars 1
  // and 2, then channel 1's.
  QDockWidget& AddMeasurementBar(const QString& title, const QString& objectName, QWidget& dialog);
  QDockWidget& Bar(int channel, int number) const { return *bars_.at(static_cast<std::size_t>(channel * 2 + number - 1)); }

  // The bars at their default places and sizes.
  void Reset();
  // The arrangement and the window's place from `section` of the profile; without them the
  // default size and arrangement.
  void Load(QSettings& profile, const QString& section);
  void Save(QSettings& profile, const QString& section) const;

 private:
  QMainWindow& window_;
  QToolBar& toolBar_;
  QToolBar& dialogBar_;
  std::array<QDockWidget*, 4> bars_{};
  std::size_t barCount_ = 0;
};
