// A termination signal (a logout, a kill from a script) ends the program in order without any
// question, and the unsaved document waits for the next start.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <csignal>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/platform/termination_signals.h"
#include "SarnixApp/shell/document_recovery.h"

namespace {

// A window that, like the main window with unsaved changes, would keep the program open to ask.
class AskingWindow : public QWidget {
 public:
  // Counts calls to closeEvent. Ignoring the event keeps the window open, as a window asking about
  // unsaved changes would.
  int closeRequests = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closeRequests;
    event->ignore();
  }
};

// SIGTERM is raised from inside the event loop, and a 10-second timer exits with 1 if the signal
// fails to end the loop. A return of 0 with no close requests shows the loop ended without closing
// the window.
TEST(TerminationSignals, EndTheEventLoopWithoutAskingTheWindows) {
  // The handlers must be in place before the signal is raised, otherwise SIGTERM's default action
  // would end the test process itself.
  ASSERT_TRUE(QuitOnTerminationSignals());
  AskingWindow window;
  window.show();
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  bool timedOut = false;
  QTimer::singleShot(10000, [&timedOut] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(TerminationSignal(), SIGTERM);
  EXPECT_EQ(window.closeRequests, 0);
}

// Members are built in declaration order, so the model, the stream files, the settings and the
// state exist before document_ takes them. The recovery data lives under "profile" in a temporary
// folder.
class DocumentRecoveryTest : public ::testing::Test {
 protected:
  QTemporaryDir folder_;
  CTalqModell model_;
  CStreamRingFile streams_[2];
  SettingsBlock settings_;
  AcquisitionState state_;
  CTalqDoc document_{model_, streams_, settings_, state_};
  DocumentRecovery recovery_{QDir(folder_.path()).filePath("profile")};
};

TEST_F(DocumentRecoveryTest, AKeptDocumentComesBackUnderItsNameWithItsChanges) {
  EXPECT_FALSE(recovery_.Pending());
  // Keep stores the document's path and changed data. Title gives the file-name part of that path.
  document_.SetPathName("/work/setups/line 4.sarnix");
  document_.Data().TalqEepId = 0x42;
  std::string error;
  ASSERT_TRUE(recovery_.Keep(document_, error)) << error;
  ASSERT_TRUE(recovery_.Pending());
  EXPECT_EQ(recovery_.Title(), "line 4.sarnix");

  // A second document built on the same parts receives the kept data. After Restore it counts as
  // modified, and nothing is pending any more.
  CTalqDoc next(model_, streams_, settings_, state_);
  ASSERT_TRUE(recovery_.Restore(next, error)) << error;
  EXPECT_EQ(next.Data().TalqEepId, 0x42);
  EXPECT_EQ(next.PathName(), std::filesystem::path("/work/setups/line 4.sarnix"));
  EXPECT_TRUE(next.IsModified()) << "still to be saved";
  EXPECT_FALSE(recovery_.Pending()) << "offered once";
}

TEST_F(DocumentRecoveryTest, AnUntitledDocumentIsKeptAsUntitled) {
  document_.Data().TalqEepId = 0x43;
  std::string error;
  ASSERT_TRUE(recovery_.Keep(document_, error)) << error;
  EXPECT_EQ(recovery_.Title(), "Untitled");
  CTalqDoc next(model_, streams_, settings_, state_);
  ASSERT_TRUE(recovery_.Restore(next, error)) << error;
  EXPECT_TRUE(next.PathName().empty());
  EXPECT_EQ(next.Title(), "Untitled");
  // Discard drops whatever is kept, so Pending turns false.
  recovery_.Discard();
  EXPECT_FALSE(recovery_.Pending());
}

}  // namespace
