// The debug window's text model: line padding, the character limit, the check boxes' effect and
// the announcement of changes to a view.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SarnixApp/shell/debug_text_model.h"

namespace {

// One padding case holds the pane that is printed to, the printed text, and the expected contents
// of both panes afterwards. The name becomes the test's name and is what PrintTo shows in failure
// messages.
struct PaddingCase {
  const char* name;
  DebugPane pane;
  std::string text;
  QString programText;
  QString sarnixText;
};
void PrintTo(const PaddingCase& padding, std::ostream* out) { *out << padding.name; }

class DebugTextPaddingTest : public ::testing::TestWithParam<PaddingCase> {};

// Each line end printed to one pane adds one empty line to the other pane. "\r\n" counts as a
// single line end and is stored as "\n", so "ok\r\n\r\n" becomes "ok\n\n" with two empty lines
// opposite.
TEST_P(DebugTextPaddingTest, TheOtherPaneGetsOneEmptyLinePerLineEnd) {
  const PaddingCase& c = GetParam();
  DebugTextModel model;
  model.Print(c.pane, c.text);
  EXPECT_EQ(model.Text(DebugPane::Program), c.programText);
  EXPECT_EQ(model.Text(DebugPane::Sarnix), c.sarnixText);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DebugTextPaddingTest,
    ::testing::Values(PaddingCase{"ThreeLineEnds", DebugPane::Program, "a\nb\nc\n", "a\nb\nc\n", "\n\n\n"},
                      PaddingCase{"NoLineEnd", DebugPane::Program, "Open device SX24 channel A...",
                                  "Open device SX24 channel A...", ""},
                      PaddingCase{"CarriageReturnLineEnds", DebugPane::Program, "ok\r\n\r\n", "ok\n\n", "\n\n"},
                      PaddingCase{"SarnixPaneMirrorsIt", DebugPane::Sarnix, "x\r\ny\n", "\n\n", "x\ny\n"},
                      PaddingCase{"EmptyText", DebugPane::Program, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A text without a line end leaves its line open, so "ok\r\n" finishes the same Program line and
// pads Sarnix with one "\n". Sarnix's "status...\n" then pads Program, giving "...ok\n\n".
// Program's two line ends add the last two "\n" to Sarnix.
TEST(DebugTextModelTest, InterleavedPrintsKeepTheLinesSideBySide) {
  DebugTextModel model;
  model.Print(DebugPane::Program, "Open device SX24 channel A...");
  model.Print(DebugPane::Program, "ok\r\n");
  model.Print(DebugPane::Sarnix, "status 0x00000000\n");
  model.Print(DebugPane::Program, "two\nlines\n");
  EXPECT_EQ(model.Text(DebugPane::Program), "Open device SX24 channel A...ok\n\ntwo\nlines\n");
  EXPECT_EQ(model.Text(DebugPane::Sarnix), "\nstatus 0x00000000\n\n\n");
}

TEST(DebugTextModelTest, AnOffPaneTakesNoTextButKeepsItsPadding) {
  DebugTextModel model;
  model.Print(DebugPane::Program, "kept\n");
  // With printing off, "dropped\n" is neither stored nor used to pad Sarnix, which stays "\n".
  model.SetPrinting(DebugPane::Program, false);
  model.Print(DebugPane::Program, "dropped\n");
  EXPECT_EQ(model.Text(DebugPane::Program), "kept\n");
  EXPECT_EQ(model.Text(DebugPane::Sarnix), "\n");

  // The other pane still prints, and the padding keeps both panes' lines side by side.
  model.Print(DebugPane::Sarnix, "device\n");
  // Line ends printed to the other pane still pad the switched-off pane, so "device\n" adds the
  // second "\n" to Program.
  EXPECT_EQ(model.Text(DebugPane::Program), "kept\n\n");
  EXPECT_EQ(model.Text(DebugPane::Sarnix), "\ndevice\n");

  model.SetPrinting(DebugPane::Program, true);
  model.Print(DebugPane::Program, "again");
  // Once printing is switched back on, new text follows straight after the padding.
  EXPECT_EQ(model.Text(DebugPane::Program), "kept\n\nagain");
}

TEST(DebugTextModelTest, TheOldest8192CharactersGoOnceFewerThan2048AreFree) {
  DebugTextModel model;
  const std::string oldest(8192, 'a');
  // The first print leaves 524288 - 2049 characters in the pane, so 2049 are free before "c".
  const std::string rest(524288 - 2048 - 1 - 8192, 'b');
  model.Print(DebugPane::Program, oldest + rest);
  model.Print(DebugPane::Program, "c");  // 2049 free before it: nothing goes
  EXPECT_EQ(model.Text(DebugPane::Program).size(), 524288 - 2048);
  EXPECT_TRUE(model.Text(DebugPane::Program).startsWith(u'a'));

  // Appending "d" would leave only 2047 free, so the oldest 8192 characters, all the 'a's, are
  // cut: 524288 - 2048 - 8192 + 1 characters remain.
  model.Print(DebugPane::Program, "d");  // 2048 free: the 'a's go
  const QString text = model.Text(DebugPane::Program);
  EXPECT_EQ(text.size(), 524288 - 2048 - 8192 + 1);
  EXPECT_EQ(text, QString::fromStdString(rest + "cd"));
}

TEST(DebugTextModelTest, ALongTextIsKeptWholeAndThePaneStaysWithinItsLimit) {
  DebugTextModel model;
  model.Print(DebugPane::Program, std::string(520000, 'a'));
  const std::string longText = std::string(6000, 'b') + "\n";
  // 520000 + 6001 would leave fewer than 2048 free. One cut of 8192 is enough, leaving 520000 -
  // 8192 + 6001 = 517809 characters, with the whole of the long text at the end.
  model.Print(DebugPane::Program, longText);
  QString text = model.Text(DebugPane::Program);
  EXPECT_LE(text.size(), 524288);
  EXPECT_TRUE(text.endsWith(QString::fromStdString(longText)));
  EXPECT_EQ(text.size(), 520000 - 8192 + 6001);

  // A text larger than a whole pane leaves only its newest characters.
  std::string huge(524288 + 100, 'x');
  // huge has 524388 characters, and its first 100 are 'y'. Only the newest 524288 survive, so
  // every 'y', and all of the earlier text, is gone.
  huge.replace(0, 100, std::string(100, 'y'));
  model.Print(DebugPane::Program, huge);
  text = model.Text(DebugPane::Program);
  EXPECT_EQ(text, QString(524288, u'x'));
}

TEST(DebugTextModelTest, ClearEmptiesBothPanes) {
  DebugTextModel model;
  model.Print(DebugPane::Program, "a\nb\n");
  model.Print(DebugPane::Sarnix, "c\n");
  model.Clear();
  EXPECT_TRUE(model.Text(DebugPane::Program).isEmpty());
  EXPECT_TRUE(model.Text(DebugPane::Sarnix).isEmpty());
}

TEST(DebugTextModelTest, AViewLearnsWhatToDropAndWhatToAppend) {
  DebugTextModel model;
  model.Print(DebugPane::Program, "first\n");
  // Positions count characters since the model was made, not since the last clear. ChangeSince
  // takes the end the view reached last time and returns first (the oldest position still held),
  // end (the position after the newest character) and the text to append from the view's old end.
  DebugPaneChange change = model.ChangeSince(DebugPane::Program, 0);
  EXPECT_EQ(change.first, 0);
  EXPECT_EQ(change.end, 6);
  EXPECT_EQ(change.appended, "first\n");

  model.Print(DebugPane::Program, "second\n");
  change = model.ChangeSince(DebugPane::Program, change.end);
  EXPECT_EQ(change.first, 0);
  EXPECT_EQ(change.appended, "second\n");

  // After a clear the view drops everything it shows and starts again with the new text.
  model.Clear();
  model.Print(DebugPane::Program, "third");
  change = model.ChangeSince(DebugPane::Program, change.end);
  // The view holds positions 0 to 13 ("first\nsecond\n"). After the clear the oldest held position
  // is 13, so the view drops everything before it and appends "third" to reach 18.
  EXPECT_EQ(change.first, 13);
  EXPECT_EQ(change.end, 18);
  EXPECT_EQ(change.appended, "third");
}

TEST(DebugTextModelTest, ChangesAreAnnouncedOnceUntilAViewTakesThem) {
  DebugTextModel model;
  int announcements = 0;
  // The lambda is connected directly, so it counts each emission as it happens.
  QObject::connect(&model, &DebugTextModel::TextChanged, [&announcements] { ++announcements; });
  model.Print(DebugPane::Program, "a");
  model.Print(DebugPane::Sarnix, "b");
  model.Clear();
  // Both prints and the clear fall within one announcement, because no view has called ChangeSince
  // in between.
  EXPECT_EQ(announcements, 1);

  // Calling ChangeSince counts as the view taking the change, so the next print announces again.
  model.ChangeSince(DebugPane::Program, 0);
  model.Print(DebugPane::Program, "c");
  EXPECT_EQ(announcements, 2);

  // A text the pane does not take changes nothing and announces nothing.
  model.ChangeSince(DebugPane::Program, 0);
  model.SetPrinting(DebugPane::Program, false);
  model.Print(DebugPane::Program, "d\n");
  EXPECT_EQ(announcements, 2);
}

}  // namespace
