/*
 * Shows the debug text model in two coupled panes and places the window on a screen.
 * PlaceDebugWindow picks a work area and stands the window on its bottom edge. Each CEditDebug
 * remembers the model character range it shows; Follow trims characters the model has dropped and
 * appends new ones. CDebugWinDlg ties the check boxes to the model's printing flags and takes up
 * the queued TextChanged by calling ChangeSince for each pane. It couples scrolling by passing the
 * difference between successive reported first lines to the other pane.
 */
#include "SarnixApp/shell/debug_window.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace {

// The size set before placement; PlaceDebugWindow keeps only the 240-pixel height and stretches
// the width to the work area.
constexpr QSize kInitialSize(640, 240);

qint64 OverlapArea(const QRect& a, const QRect& b) {
  const QRect overlap = a.intersected(b);
  // The area is computed in qint64 so the product of two ints cannot overflow; rectangles that
  // miss each other give 0.
  return overlap.isEmpty() ? 0 : qint64{overlap.width()} * overlap.height();
}

qint64 SquaredGap(const QRect& a, const QRect& b) {
  // QRect's right() and bottom() are inclusive, so a rectangle ending at x 99 and one starting at
  // x 150 give dx 51; an axis on which they overlap contributes 0.
  const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
  const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
  return dx * dx + dy * dy;
}

// The screen sharing the most area with the rectangle, or the closest one when none touches it.
const ScreenArea& NearestScreen(const QRect& rect, const QList<ScreenArea>& screens) {
  // Precondition: screens is not empty. More overlap wins, and at equal overlap (such as none) the
  // smaller gap wins. On a full tie max_element keeps the earlier screen, which is the primary
  // one.
  return *std::max_element(screens.begin(), screens.end(), [&rect](const ScreenArea& a, const ScreenArea& b) {
    const qint64 overlapA = OverlapArea(rect, a.geometry);
    const qint64 overlapB = OverlapArea(rect, b.geometry);
    if (overlapA != overlapB) return overlapA < overlapB;
    return SquaredGap(rect, a.geometry) > SquaredGap(rect, b.geometry);
  });
}

// The primary screen comes first, as PlaceDebugWindow expects; without a primary screen the list
// is empty and the window stays where it is.
QList<ScreenArea> CurrentScreens() {
  QList<ScreenArea> screens;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return screens;
  screens.append({primary->geometry(), primary->availableGeometry()});
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) screens.append({screen->geometry(), screen->availableGeometry()});
  }
  return screens;
}

}  // namespace

QRect PlaceDebugWindow(const QRect& window, const QList<ScreenArea>& screens) {
  if (screens.isEmpty()) return window;
  const int primaryWidth = screens.front().geometry.width();
  // With a 1920-pixel primary screen, a window at x 100 is judged as if it were at x 2020, so a
  // screen right of the primary wins when there is one.
  const ScreenArea& screen =
      screens.size() == 1 ? screens.front() : NearestScreen(window.translated(primaryWidth, 0), screens);
  const QRect& area = screen.workArea;
  // bottom + 1 - height puts the window's last row on the work area's last row: for a work area
  // whose rows run from 0 to 1039 and a height of 240, the top is 800.
  return {area.left(), area.bottom() + 1 - window.height(), area.width(), window.height()};
}

CEditDebug::CEditDebug(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setUndoRedoEnabled(false);
  // Without wrapping one scroll step is one text line, which the pane coupling counts on.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // Scroll-bar clicks and drags and wheel turns all arrive as slider actions. The slider position
  // already holds the action's result; the value follows only afterwards.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this] { emit Scrolled(verticalScrollBar()->sliderPosition()); });
}

void CEditDebug::Follow(const DebugPaneChange& change) {
  // Counts the characters the model dropped since the last Follow, limited to what is shown. With
  // 0 to 1000 shown and first now 300, the first 300 go; after a Clear, first equals end and all
  // of the shown text goes.
  const qint64 stale = std::clamp<qint64>(change.first - shownFirst_, 0, shownEnd_ - shownFirst_);
  if (stale > 0) {
    QTextCursor front(document());
    front.setPosition(static_cast<int>(stale), QTextCursor::KeepAnchor);
    front.removeSelectedText();
  }
  if (!change.appended.isEmpty()) {
    QTextCursor back(document());
    back.movePosition(QTextCursor::End);
    back.insertText(change.appended);
    // The caret moves to the end only when text was added, which keeps the newest line in view.
    moveCursor(QTextCursor::End);
  }
  // Stores the model's range, so the next ChangeSince starts where this change ended.
  shownFirst_ = change.first;
  shownEnd_ = change.end;
}

// Without wrapping, the vertical scroll bar's value is the first visible line.
int CEditDebug::FirstVisibleLine() const { return verticalScrollBar()->value(); }

// setValue keeps the value inside the scroll bar's range and does not fire actionTriggered, so the
// pane that follows reports nothing back.
void CEditDebug::ScrollByLines(int lines) { verticalScrollBar()->setValue(FirstVisibleLine() + lines); }

void CEditDebug::keyPressEvent(QKeyEvent* event) {
  QPlainTextEdit::keyPressEvent(event);
  // Reported after every key, whether it scrolled or not; FollowScrolling ignores an unchanged
  // line.
  emit Scrolled(FirstVisibleLine());
}

CDebugWinDlg::CDebugWinDlg(DebugTextModel& text, SettingsBlock& settings)
    : text_(text),
      settings_(settings),
      sarnixBox_(QStringLiteral("Sarnix")),
      programBox_(QStringLiteral("PC Program")) {
  setWindowTitle(QStringLiteral("Sarnix - Debug Window"));
  QFont paneFont(QStringLiteral("Courier"), 10);
  paneFont.setStyleHint(QFont::TypeWriter);  // any fixed-pitch font where Courier is missing
  programPane_.setFont(paneFont);
  sarnixPane_.setFont(paneFont);

  auto* layout = new QGridLayout(this);
  layout->addWidget(&programBox_, 0, 0);
  layout->addWidget(&sarnixBox_, 0, 1);
  layout->addWidget(&programPane_, 1, 0);
  layout->addWidget(&sarnixPane_, 1, 1);
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);

  programBox_.setChecked(true);
  sarnixBox_.setChecked(settings_.ShowDebugOut != 0);
  // The model's flags are set from the boxes here, since toggled fires only on later changes.
  SetPrinting(DebugPane::Program, programBox_.isChecked());
  SetPrinting(DebugPane::Sarnix, sarnixBox_.isChecked());
  connect(&programBox_, &QCheckBox::toggled, this, [this](bool on) { SetPrinting(DebugPane::Program, on); });
  connect(&sarnixBox_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.ShowDebugOut = on ? 1 : 0;
    SetPrinting(DebugPane::Sarnix, on);
  });

  connect(&programPane_, &CEditDebug::Scrolled, this, [this](int line) { FollowScrolling(programPane_, line); });
  connect(&sarnixPane_, &CEditDebug::Scrolled, this, [this](int line) { FollowScrolling(sarnixPane_, line); });

  // Queued: printing threads announce new text, the panes take it up on the window's thread.
  connect(&text_, &DebugTextModel::TextChanged, this, &CDebugWinDlg::ShowLatestText, Qt::QueuedConnection);
  // Takes up text printed before the window existed and re-arms TextChanged.
  ShowLatestText();

  messages_.On(msg::kShowOutputWin,
               [this](std::uintptr_t command, std::intptr_t) { ShowWithCommand(static_cast<int>(command)); });

  resize(kInitialSize);
  // The window is resized first, so placement works with the 240-pixel height.
  setGeometry(PlaceDebugWindow(geometry(), CurrentScreens()));
}

void CDebugWinDlg::ShowWithCommand(int showCommand) {
  switch (showCommand) {
    case kShowHide:
      hide();
      break;
    case kShowNormal:
      showNormal();
      programPane_.moveCursor(QTextCursor::End);
      sarnixPane_.moveCursor(QTextCursor::End);
      break;
    case kShowMinimized:
      showMinimized();
      break;
    case kShowMaximized:
      showMaximized();
      break;
    // Any other show command simply shows the window.
    default:
      show();
      break;
  }
}

CEditDebug& CDebugWinDlg::Pane(DebugPane pane) { return pane == DebugPane::Program ? programPane_ : sarnixPane_; }

QCheckBox& CDebugWinDlg::PrintingBox(DebugPane pane) { return pane == DebugPane::Program ? programBox_ : sarnixBox_; }

void CDebugWinDlg::ShowLatestText() {
  for (const DebugPane pane : {DebugPane::Program, DebugPane::Sarnix}) {
    CEditDebug& view = Pane(pane);
    // Each pane asks for what lies after its own shown end, so each change is taken up once,
    // however late TextChanged arrives.
    view.Follow(text_.ChangeSince(pane, view.ShownEnd()));
  }
}

void CDebugWinDlg::SetPrinting(DebugPane pane, bool on) {
  // A disabled pane keeps showing its text; it only takes no more.
  Pane(pane).setEnabled(on);
  text_.SetPrinting(pane, on);
}

void CDebugWinDlg::FollowScrolling(CEditDebug& scrolled, int firstVisibleLine) {
  // Both panes share one last report, and the difference from it goes to the other pane: after a
  // report of 10, a program pane reporting 13 scrolls the Sarnix pane down 3 lines.
  if (lastScrollReport_ && firstVisibleLine != *lastScrollReport_) {
    CEditDebug& other = &scrolled == &programPane_ ? sarnixPane_ : programPane_;
    other.ScrollByLines(firstVisibleLine - *lastScrollReport_);
  }
  lastScrollReport_ = firstVisibleLine;
}
