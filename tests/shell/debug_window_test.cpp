// The debug window and its owner, driven headless: the hook-up of the process-wide debug output,
// the check boxes, printing from several threads, the coupled panes, showing, hiding and clearing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/shell/output_win.h"

namespace {

// This is the text the pane widget displays, which catches up with the model only when the event
// loop runs.
QString Shown(DebugPane pane, CDebugWinDlg& window) { return window.Pane(pane).toPlainText(); }

// output_ is declared after settings_ and is built from it. The Sarnix check box writes
// ShowDebugOut back into that block. SetUp starts the output and asserts the window exists, so
// every test can dereference Window().
class OutputWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_.Start();
    ASSERT_NE(output_.Window(), nullptr);
  }

  CDebugWinDlg& Window() { return *output_.Window(); }
  DebugTextModel& Text() { return output_.Text(); }

  // Runs the event loop until both panes show what the model holds.
  bool PanesShowTheText() {
    // qWaitFor runs the event loop until both panes match the model or its default timeout runs
    // out, and then returns false.
    return QTest::qWaitFor([this] {
      return Shown(DebugPane::Program, Window()) == Text().Text(DebugPane::Program) &&
             Shown(DebugPane::Sarnix, Window()) == Text().Text(DebugPane::Sarnix);
    });
  }

  SettingsBlock settings_;
  COutputWin output_{settings_};
};

// The window starts hidden, has no parent, and starts with the PC Program box checked.
TEST_F(OutputWinTest, StartsHiddenWithItsTitleAndBoxes) {
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(Window().windowTitle(), "Sarnix - Debug Window");
  EXPECT_EQ(Window().parent(), nullptr);
  EXPECT_EQ(Window().PrintingBox(DebugPane::Program).text(), "PC Program");
  EXPECT_EQ(Window().PrintingBox(DebugPane::Sarnix).text(), "Sarnix");
  EXPECT_TRUE(Window().PrintingBox(DebugPane::Program).isChecked());
}

TEST(OutputWinSettingTest, TheSarnixBoxStartsFromTheSetting) {
  // When Start is called, ShowDebugOut alone decides whether the Sarnix box is checked, whether
  // its pane is enabled and whether the model takes Sarnix text: 1 turns all three on and 0 turns
  // them off.
  for (const int showDebugOut : {0, 1}) {
    SCOPED_TRACE(showDebugOut);
    SettingsBlock settings;
    settings.ShowDebugOut = showDebugOut;
    COutputWin output(settings);
    output.Start();
    EXPECT_EQ(output.Window()->PrintingBox(DebugPane::Sarnix).isChecked(), showDebugOut == 1);
    EXPECT_EQ(output.Window()->Pane(DebugPane::Sarnix).isEnabled(), showDebugOut == 1);
    output.Text().Print(DebugPane::Sarnix, "device\n");
    EXPECT_EQ(output.Text().Text(DebugPane::Sarnix), showDebugOut == 1 ? "device\n" : "");
  }
}

TEST(OutputWinHookUpTest, DebugOutputReachesTheLeftPaneOnlyWhileTheWindowExists) {
  SettingsBlock settings;
  COutputWin output(settings);
  // No window exists before Start, so this text never reaches the model.
  DebugPrint("before start\n");
  EXPECT_TRUE(output.Text().Text(DebugPane::Program).isEmpty());

  output.Start();
  DebugPrint("Open device %s channel A...", "SX24");
  DebugPrint("ok\r\n");
  // Both calls form one line with "\r\n" stored as "\n", and that line end pads Sarnix with one
  // empty line. The model holds the text as soon as DebugPrint returns.
  EXPECT_EQ(output.Text().Text(DebugPane::Program), "Open device SX24 channel A...ok\n");
  EXPECT_EQ(output.Text().Text(DebugPane::Sarnix), "\n");
  // The widget shows the text only after the event loop has run, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Shown(DebugPane::Program, *output.Window()) == "Open device SX24 channel A...ok\n"; }));
  EXPECT_EQ(Shown(DebugPane::Sarnix, *output.Window()), "\n");

  // End destroys the window, and later DebugPrint calls reach the model no more, while the model
  // keeps what it already holds.
  output.End();
  EXPECT_EQ(output.Window(), nullptr);
  DebugPrint("after end\n");
  EXPECT_EQ(output.Text().Text(DebugPane::Program), "Open device SX24 channel A...ok\n");
}

TEST_F(OutputWinTest, UncheckingABoxStopsItsPaneButLeavesItsText) {
  DebugPrint("one\n");
  Text().Print(DebugPane::Sarnix, "two\n");
  ASSERT_TRUE(PanesShowTheText());

  // Clicking the Sarnix box turns off that pane's printing, disables its widget and sets
  // ShowDebugOut to 0 in the shared settings block.
  Window().PrintingBox(DebugPane::Sarnix).click();
  EXPECT_EQ(settings_.ShowDebugOut, 0);
  EXPECT_FALSE(Window().Pane(DebugPane::Sarnix).isEnabled());
  Text().Print(DebugPane::Sarnix, "dropped\n");

  Window().PrintingBox(DebugPane::Program).click();
  EXPECT_FALSE(Window().Pane(DebugPane::Program).isEnabled());
  DebugPrint("dropped too\n");

  // Neither dropped text was stored or used for padding, so the panes keep only "one\n" and
  // "two\n" with one pad line each.
  ASSERT_TRUE(PanesShowTheText());
  EXPECT_EQ(Shown(DebugPane::Program, Window()), "one\n\n");
  EXPECT_EQ(Shown(DebugPane::Sarnix, Window()), "\ntwo\n");

  // A second click turns the pane back on and writes ShowDebugOut = 1.
  Window().PrintingBox(DebugPane::Sarnix).click();
  EXPECT_EQ(settings_.ShowDebugOut, 1);
  EXPECT_TRUE(Window().Pane(DebugPane::Sarnix).isEnabled());
}

// A thread stuck in a print can never be joined, so a stuck thread ends the test program.
void JoinWithin(std::vector<std::thread>& threads, std::vector<std::future<void>>& finished,
                std::chrono::seconds limit) {
  // A single deadline covers all the futures, so the total wait is bounded by limit. The threads
  // are joined only after every future is ready, so no join can block.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (auto& done : finished) {
    if (done.wait_until(deadline) != std::future_status::ready) {
      std::fputs("a printing thread is stuck while the window's thread is busy\n", stderr);
      std::abort();
    }
  }
  for (auto& thread : threads) thread.join();
}

// Splits a pane's text into its non-empty lines, grouped by the thread number they start with.
std::map<int, std::vector<int>> LinesByThread(const QString& text) {
  std::map<int, std::vector<int>> lines;
  // Pad lines are empty and dropped by SkipEmptyParts. Any line that does not match the pattern is
  // skipped. Each thread's numbers are kept in the order they appear in the text.
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
    int thread = 0;
    int number = 0;
    if (std::sscanf(line.toStdString().c_str(), "thread %d line %d", &thread, &number) == 2) {
      lines[thread].push_back(number);
    }
  }
  return lines;
}

TEST_F(OutputWinTest, ThreadsPrintWhileTheWindowThreadIsBusy) {
  // Threads 0 to 2 print through DebugPrint into the Program pane, and thread 3 prints straight
  // into the model's Sarnix pane. Each thread prints 400 lines while this thread runs no events.
  constexpr int kProgramThreads = 3;
  constexpr int kLines = 400;
  const auto printLines = [](const std::function<void(const std::string&)>& print) {
    for (int line = 0; line < kLines; ++line) print(" line " + std::to_string(line) + "\r\n");
  };
  std::vector<std::thread> threads;
  std::vector<std::future<void>> finished;
  for (int thread = 0; thread <= kProgramThreads; ++thread) {
    std::promise<void> done;
    finished.push_back(done.get_future());
    // Each thread captures its own number and takes its promise by move. The lambda is mutable
    // because set_value is not a const member.
    threads.emplace_back([&, thread, done = std::move(done)]() mutable {
      // The last thread prints device-side texts into the right pane.
      printLines([&](const std::string& rest) {
        const std::string text = "thread " + std::to_string(thread) + rest;
        if (thread < kProgramThreads) {
          DebugPrint("%s", text.c_str());
        } else {
          Text().Print(DebugPane::Sarnix, text);
        }
      });
      done.set_value();
    });
  }
  // This thread handles no events until every printer is through.
  JoinWithin(threads, finished, std::chrono::seconds(30));

  // inOrder is 0 to 399. Each thread's lines must appear whole, not mixed into other lines, and in
  // the order they were printed.
  std::vector<int> inOrder(kLines);
  for (int line = 0; line < kLines; ++line) inOrder[line] = line;
  const auto program = LinesByThread(Text().Text(DebugPane::Program));
  const auto sarnix = LinesByThread(Text().Text(DebugPane::Sarnix));
  ASSERT_EQ(program.size(), std::size_t{kProgramThreads});
  for (const auto& [thread, numbers] : program) EXPECT_EQ(numbers, inOrder) << "thread " << thread;
  ASSERT_EQ(sarnix.size(), 1u);
  EXPECT_EQ(sarnix.at(kProgramThreads), inOrder);
  // Each line end also pads the other pane. Program therefore holds 1200 own plus 400 pad line
  // ends, and Sarnix 400 own plus 1200 pad: 1600 each.
  EXPECT_EQ(Text().Text(DebugPane::Program).count(u'\n'), (kProgramThreads + 1) * kLines);
  EXPECT_EQ(Text().Text(DebugPane::Sarnix).count(u'\n'), (kProgramThreads + 1) * kLines);

  ASSERT_TRUE(PanesShowTheText());
  // An equal block count shows that the two widgets are still aligned line for line after the
  // burst.
  EXPECT_EQ(Window().Pane(DebugPane::Program).blockCount(), Window().Pane(DebugPane::Sarnix).blockCount());
}

TEST_F(OutputWinTest, ThePanesFollowTheModelPastItsLimit) {
  // About 600000 characters in 100-line batches, the window catching up after each batch, so it
  // drops the oldest text from panes that already show it.
  const std::string line(49, '-');
  // Each line is five digits, 49 dashes and a line end, 55 characters in all. There are 120
  // batches of 100 lines, and the last line is numbered 11999.
  for (int batch = 0; batch < 120; ++batch) {
    for (int i = 0; i < 100; ++i) DebugPrint("%05d%s\n", batch * 100 + i, line.c_str());
    ASSERT_TRUE(PanesShowTheText()) << "batch " << batch;
  }
  const QString shown = Shown(DebugPane::Program, Window());
  EXPECT_LE(shown.size(), 524288);
  // The first line, 00000, must have been dropped from the widget and not only from the model.
  EXPECT_FALSE(shown.startsWith("00000"));
  EXPECT_TRUE(shown.endsWith("11999" + QString::fromStdString(line) + "\n"));
}

TEST_F(OutputWinTest, ShowHideCloseAndShowAgainKeepTheText) {
  DebugPrint("kept\nacross hiding\n");
  // The first Show makes the window visible. Once the panes have caught up, the second Show moves
  // both carets to the end of the full text.
  output_.Show(kShowNormal);
  EXPECT_TRUE(Window().isVisible());
  ASSERT_TRUE(PanesShowTheText());
  output_.Show(kShowNormal);  // the carets go to the end only when shown normally
  EXPECT_TRUE(Window().Pane(DebugPane::Program).textCursor().atEnd());
  EXPECT_TRUE(Window().Pane(DebugPane::Sarnix).textCursor().atEnd());

  QTest::keyClick(&Window(), Qt::Key_Return);  // Enter does nothing
  EXPECT_TRUE(Window().isVisible());
  QTest::keyClick(&Window(), Qt::Key_Escape);  // Esc only hides
  EXPECT_FALSE(Window().isVisible());
  output_.Show(kShowNormal);
  EXPECT_TRUE(Window().isVisible());
  // Closing only hides the window: the same window object shows again below with its text intact.
  Window().close();
  EXPECT_FALSE(Window().isVisible());
  output_.Show(kShowNormal);
  EXPECT_EQ(Shown(DebugPane::Program, Window()), "kept\nacross hiding\n");

  // kShowHide hides the window without ending it.
  output_.Show(kShowHide);
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(OutputWinTest, ShowingFromAnotherThreadWaitsForTheWindow) {
  // Show is called from a thread other than the window's. This thread runs the event loop in
  // qWaitFor so the window can appear, and the join then shows that the call returned.
  std::thread shower([this] { output_.Show(kShowNormal); });
  ASSERT_TRUE(QTest::qWaitFor([this] { return Window().isVisible(); }));
  shower.join();
}

TEST_F(OutputWinTest, ClearEmptiesBothPanes) {
  DebugPrint("a\nb\n");
  Text().Print(DebugPane::Sarnix, "c\n");
  ASSERT_TRUE(PanesShowTheText());
  // Clear empties the model. On the next catch-up each view drops all it shows, and new text then
  // starts from an empty pane.
  output_.Clear();
  ASSERT_TRUE(PanesShowTheText());
  EXPECT_TRUE(Shown(DebugPane::Program, Window()).isEmpty());
  EXPECT_TRUE(Shown(DebugPane::Sarnix, Window()).isEmpty());
  DebugPrint("new\n");
  ASSERT_TRUE(PanesShowTheText());
  EXPECT_EQ(Shown(DebugPane::Program, Window()), "new\n");
}

TEST_F(OutputWinTest, ThePanesSplitTheWindowInHalves) {
  // With an odd width of 801 the halves can differ by one pixel at most. The panes must sit side
  // by side, not overlap and share a top edge.
  Window().resize(801, 300);
  output_.Show(kShowNormal);
  const QRect left = Window().Pane(DebugPane::Program).geometry();
  const QRect right = Window().Pane(DebugPane::Sarnix).geometry();
  EXPECT_LE(std::abs(left.width() - right.width()), 1);
  EXPECT_LT(left.right(), right.left());
  EXPECT_EQ(left.top(), right.top());
}

// User actions on a pane, each scrolling it up from the end of a long text.
struct ScrollAction {
  const char* name;
  std::function<void(CEditDebug&)> act;
};
void PrintTo(const ScrollAction& action, std::ostream* out) { *out << action.name; }

class CoupledScrollingTest : public OutputWinTest, public ::testing::WithParamInterface<ScrollAction> {
 protected:
  // 300 lines printed to Program give Program 300 lines and Sarnix 300 pad lines. At a height of
  // 300 only part of them is visible, so both panes can scroll up.
  void SetUp() override {
    OutputWinTest::SetUp();
    for (int line = 0; line < 300; ++line) DebugPrint("line %d\n", line);
    Window().resize(600, 300);
    output_.Show(kShowNormal);
    ASSERT_TRUE(PanesShowTheText());
    output_.Show(kShowNormal);  // both panes at their last line
  }

  CEditDebug& Left() { return Window().Pane(DebugPane::Program); }
  CEditDebug& Right() { return Window().Pane(DebugPane::Sarnix); }
};

void ScrollBarSteps(CEditDebug& pane, QAbstractSlider::SliderAction action, int steps) {
  // triggerAction performs the slider action as a user would, repeated steps times.
  for (int step = 0; step < steps; ++step) pane.verticalScrollBar()->triggerAction(action);
}

TEST_F(CoupledScrollingTest, TheFirstReportScrollsNothingThenFiveLinesScrollFive) {
  // The right pane must start well below its top, so that scrolling up is never stopped by the top
  // of the text.
  const int rightStart = Right().FirstVisibleLine();
  ASSERT_GT(rightStart, 20);
  ScrollBarSteps(Left(), QAbstractSlider::SliderSingleStepSub, 5);
  // The first user scroll of a pane only reports its position and moves nothing else, so five
  // steps on the left move the right pane by four.
  EXPECT_EQ(Right().FirstVisibleLine(), rightStart - 4);  // the first of the five steps was the first report

  const int leftBefore = Left().FirstVisibleLine();
  const int rightBefore = Right().FirstVisibleLine();
  // From the second report on, the other pane moves by exactly the same number of lines.
  ScrollBarSteps(Left(), QAbstractSlider::SliderSingleStepSub, 5);
  EXPECT_EQ(Left().FirstVisibleLine(), leftBefore - 5);
  EXPECT_EQ(Right().FirstVisibleLine(), rightBefore - 5);

  // One position is remembered for both panes, so the right pane's first step may move the left
  // one by the panes' offset; from then on the left pane follows step by step.
  ScrollBarSteps(Right(), QAbstractSlider::SliderSingleStepAdd, 1);
  // After the right pane's first step, which may shift the left pane by the panes' offset, three
  // more steps move the left pane by exactly three.
  const int leftFollowing = Left().FirstVisibleLine();
  ScrollBarSteps(Right(), QAbstractSlider::SliderSingleStepAdd, 3);
  EXPECT_EQ(Left().FirstVisibleLine(), leftFollowing + 3);
}

TEST_P(CoupledScrollingTest, AUserScrollOfOnePaneScrollsTheOther) {
  // Each pane makes its first report here, so the action below is a following move on both panes.
  ScrollBarSteps(Left(), QAbstractSlider::SliderSingleStepSub, 1);  // the first report, which scrolls nothing
  ScrollBarSteps(Right(), QAbstractSlider::SliderSingleStepSub, 1);
  const int leftBefore = Left().FirstVisibleLine();
  const int rightBefore = Right().FirstVisibleLine();

  GetParam().act(Left());
  const int moved = Left().FirstVisibleLine() - leftBefore;
  // The action must scroll the left pane up, and the right pane must move by the same number of
  // lines.
  EXPECT_LT(moved, 0);
  EXPECT_EQ(Right().FirstVisibleLine() - rightBefore, moved);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, CoupledScrollingTest,
    ::testing::Values(ScrollAction{"PageUpKey", [](CEditDebug& pane) { QTest::keyClick(&pane, Qt::Key_PageUp); }},
                      ScrollAction{"WheelTurn",
                                   [](CEditDebug& pane) {
                                     // The wheel event goes to the viewport at a point inside it.
                                     // An angle delta of (0, 120) is one upward notch of a
                                     // standard wheel.
                                     const QPointF inside(10, 10);
                                     QWheelEvent turn(inside, pane.viewport()->mapToGlobal(inside), QPoint(),
                                                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                      Qt::NoScrollPhase, false);
                                     QApplication::sendEvent(pane.viewport(), &turn);
                                   }},
                      ScrollAction{"ScrollBarPage",
                                   [](CEditDebug& pane) {
                                     ScrollBarSteps(pane, QAbstractSlider::SliderPageStepSub, 1);
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's rectangle before placement, the screens it may go on and the rectangle it must end
// in.
struct PlacementCase {
  const char* name;
  QRect window;
  QList<ScreenArea> screens;  // the primary screen first
  QRect expected;
};
void PrintTo(const PlacementCase& placement, std::ostream* out) { *out << placement.name; }

class DebugWindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(DebugWindowPlacementTest, StandsOnTheBottomOfAWorkAreaAsWideAsIt) {
  EXPECT_EQ(PlaceDebugWindow(GetParam().window, GetParam().screens), GetParam().expected);
}

// Each screen gives its full geometry and then its work area. The primary screen's work area is 40
// pixels shorter, and the left screen starts at y 56 with a work area 1000 tall.
const ScreenArea kPrimary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
const ScreenArea kRightScreen{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};
const ScreenArea kLeftScreen{{-1280, 56, 1280, 1024}, {-1280, 56, 1280, 1000}};

INSTANTIATE_TEST_SUITE_P(
    Screens, DebugWindowPlacementTest,
    ::testing::Values(
        PlacementCase{"OneScreen", {100, 100, 640, 240}, {kPrimary}, {0, 800, 1920, 240}},
        PlacementCase{"PrefersTheScreenRightOfThePrimary", {100, 100, 640, 240}, {kPrimary, kRightScreen},
                      {1920, 784, 1280, 240}},
        PlacementCase{"NearestWhenShiftedPastEveryScreen", {2500, 100, 640, 240}, {kPrimary, kRightScreen},
                      {1920, 784, 1280, 240}},
        PlacementCase{"ShiftedFromALeftScreenOntoThePrimary", {-1000, 100, 640, 240}, {kPrimary, kLeftScreen},
                      {0, 800, 1920, 240}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The widgets need one application object for the whole run, gone before the program's statics.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // With --gtest_list_tests, RUN_ALL_TESTS only prints the test names, so no widget is built
  // before it returns.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // listing needs no display
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
