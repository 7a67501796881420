/*
 * Lays out the main window's tool bars and its four measurement dock bars, and keeps that
 * arrangement in the profile between starts. AddMeasurementBar fills the four slots that Bar later
 * reads by channel and number, so all four must be added before Reset or Load runs. Load restores
 * the stored state and geometry and falls back to DefaultSize and Reset when either is missing or
 * rejected. Save writes the same two keys that Load reads. Reset puts the tool bar on the top row,
 * the dialog bar on a second row, and the bars in a two-by-two grid.
 */
#include "SarnixApp/shell/frame_dock_layout.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QToolBar>

#include <algorithm>

namespace {

// The default widths of the two columns, left and right; they also give the proportion in which
// Reset splits the window's width.
constexpr int kDefaultMeasurement1Width = 301;
constexpr int kDefaultMeasurement2Width = 385;
// Room left for the window's frame and title bar, which the window's own size leaves out.
constexpr int kFrameAllowance = 40;

// The row height that fits both bars' size hints, so neither bar of the row is cut off.
int TallestHint(QDockWidget& one, QDockWidget& other) {
  return std::max(one.sizeHint().height(), other.sizeHint().height());
}

}  // namespace

FrameDockLayout::FrameDockLayout(QMainWindow& window, QToolBar& toolBar, QToolBar& dialogBar)
    : window_(window), toolBar_(toolBar), dialogBar_(dialogBar) {}

// Each call takes the next of the four slots, in the order Bar expects; std::array::at throws
// std::out_of_range on a fifth call. The bar can be closed, moved and floated, and its object name
// is what saveState and restoreState match it by.
QDockWidget& FrameDockLayout::AddMeasurementBar(const QString& title, const QString& objectName, QWidget& dialog) {
  auto* bar = new QDockWidget(title, &window_);
  bar->setObjectName(objectName);
  bar->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                   QDockWidget::DockWidgetFloatable);
  bar->setWidget(&dialog);
  bars_.at(barCount_++) = bar;
  return *bar;
}

// Removing the tool bars before adding them again keeps the break in place, so the dialog bar
// always ends up on its own row below the tool bar.
void FrameDockLayout::Reset() {
  for (QToolBar* bar : {&toolBar_, &dialogBar_}) window_.removeToolBar(bar);
  window_.addToolBar(Qt::TopToolBarArea, &toolBar_);
  window_.addToolBarBreak(Qt::TopToolBarArea);
  window_.addToolBar(Qt::TopToolBarArea, &dialogBar_);
  toolBar_.show();
  dialogBar_.show();

  // Bars that float or were moved are first taken out of the window, so the splits below start
  // from a clean layout.
  for (QDockWidget* bar : bars_) {
    window_.removeDockWidget(bar);
    bar->setFloating(false);
  }
  // Channel 0's bars become the two columns. Each of channel 1's bars is then split in below its
  // column, giving measurement 1 on the left and measurement 2 on the right.
  QDockWidget& taliq1 = Bar(0, 1);
  QDockWidget& taliq2 = Bar(0, 2);
  window_.addDockWidget(Qt::LeftDockWidgetArea, &taliq1);
  window_.splitDockWidget(&taliq1, &taliq2, Qt::Horizontal);
  window_.splitDockWidget(&taliq1, &Bar(1, 1), Qt::Vertical);
  window_.splitDockWidget(&taliq2, &Bar(1, 2), Qt::Vertical);
  for (QDockWidget* bar : bars_) bar->show();
  // The two columns share the window's width in the default proportion; each row is as tall as
  // its taller bar needs, so both bars of a chip are equal and nothing is cut off.
  const int room = std::max(window_.width(), kDefaultMeasurement1Width + kDefaultMeasurement2Width);
  // For a window 1000 wide: first = 1000 × 301 / 686 = 438, and the second column gets 562. A
  // window narrower than 686 is treated as 686, which gives exactly 301 and 385.
  const int first = room * kDefaultMeasurement1Width / (kDefaultMeasurement1Width + kDefaultMeasurement2Width);
  window_.resizeDocks({&taliq1, &taliq2}, {first, room - first}, Qt::Horizontal);
  const int taliqHeight = TallestHint(taliq1, taliq2);
  const int morvaHeight = TallestHint(Bar(1, 1), Bar(1, 2));
  window_.resizeDocks({&taliq1, &taliq2, &Bar(1, 1), &Bar(1, 2)}, {taliqHeight, taliqHeight, morvaHeight, morvaHeight},
                      Qt::Vertical);
}

// The screen's available area, less kFrameAllowance in height, caps each dimension separately. On
// an area of 1366×728 the bound is 1366×688, which gives 690×688. Without a screen the full
// 690×780 is returned.
QSize FrameDockLayout::DefaultSize() const {
  const QSize wanted(kDefaultWidth, kDefaultHeight);
  const QScreen* screen = window_.screen();
  if (screen == nullptr) return wanted;
  return wanted.boundedTo(screen->availableGeometry().size() - QSize(0, kFrameAllowance));
}

// A missing key reads as an empty array. An empty state, or a geometry or state that Qt rejects,
// gives the default size and arrangement instead.
void FrameDockLayout::Load(QSettings& profile, const QString& section) {
  profile.beginGroup(section);
  const QByteArray state = profile.value(QStringLiteral("WindowState")).toByteArray();
  const QByteArray geometry = profile.value(QStringLiteral("WindowGeometry")).toByteArray();
  profile.endGroup();
  if (!state.isEmpty() && window_.restoreGeometry(geometry) && window_.restoreState(state)) return;
  window_.resize(DefaultSize());
  Reset();
}

// Writes the same two keys that Load reads, inside the same group.
void FrameDockLayout::Save(QSettings& profile, const QString& section) const {
  profile.beginGroup(section);
  profile.setValue(QStringLiteral("WindowState"), window_.saveState());
  profile.setValue(QStringLiteral("WindowGeometry"), window_.saveGeometry());
  profile.endGroup();
}
