// The dialog base with the document's update broadcast.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SarnixApp/controls/dialog_ex.h"
#include "tests/controls/widget_test_support.h"

namespace {

// One call to OnDocUpdate, with whether the dialog was visible at the moment it was called.
struct Update {
  CDocUpdateTarget* sender;
  int hint;
  void* hintObject;
  bool visibleThen;
};

// Records the order of the two overrides, so tests can check that controls are filled before the
// first refresh.
class RecordingDialog : public CDialogEx {
 public:
  std::vector<Update> updates;
  std::vector<std::string> calls;

  void OnDocUpdate(CDocUpdateTarget* sender, int hint, void* hintObject) override {
    updates.push_back({sender, hint, hintObject, isVisible()});
    calls.emplace_back("update");
  }

 protected:
  void TransferMembersToControls() override { calls.emplace_back("transfer"); }
};

class DialogExTest : public ::testing::Test {
 protected:
  // Both dialogs are registered but only one is shown, so each broadcast can be checked against
  // visibility.
  void SetUp() override {
    document_.AddDialog(&shown_);
    document_.AddDialog(&hidden_);
    shown_.show();
  }

  CDocumentEx document_;
  RecordingDialog shown_;
  RecordingDialog hidden_;
};

TEST_F(DialogExTest, BroadcastForVisibleDialogsSkipsHiddenOnes) {
  int values = 42;
  // When the last argument is true, the broadcast reaches only visible dialogs. When it is false,
  // as in the next call, hidden ones get it too.
  document_.UpdateAllDialogs(nullptr, kHintNewValues, &values, true);
  ASSERT_EQ(shown_.updates.size(), 1u);
  EXPECT_EQ(shown_.updates[0].hint, kHintNewValues);
  EXPECT_EQ(shown_.updates[0].hintObject, &values);
  EXPECT_TRUE(hidden_.updates.empty());

  document_.UpdateAllDialogs(nullptr, kHintDeviceStatus, nullptr, false);
  EXPECT_EQ(shown_.updates.size(), 2u);
  ASSERT_EQ(hidden_.updates.size(), 1u);
  EXPECT_EQ(hidden_.updates[0].hint, kHintDeviceStatus);
  // Registering a dialog sets its Document pointer to the document that holds it.
  EXPECT_EQ(hidden_.Document, &document_);
}

TEST_F(DialogExTest, ShowAndRefreshRefreshesUnlessHiddenOrMinimised) {
  // Minimising neither refreshes nor returns true. Hiding returns true without a refresh. Showing
  // returns false and refreshes once with the software-settings hint, with no sender or object,
  // while the dialog is already visible.
  EXPECT_FALSE(hidden_.ShowAndRefresh(kShowMinimize));
  EXPECT_TRUE(hidden_.isMinimized());
  EXPECT_TRUE(hidden_.updates.empty());

  EXPECT_TRUE(hidden_.ShowAndRefresh(kShowHide));
  EXPECT_FALSE(hidden_.isVisible());
  EXPECT_TRUE(hidden_.updates.empty());

  EXPECT_FALSE(hidden_.ShowAndRefresh(kShowShow));
  ASSERT_EQ(hidden_.updates.size(), 1u);
  const Update& refresh = hidden_.updates[0];
  EXPECT_EQ(refresh.sender, nullptr);
  EXPECT_EQ(refresh.hint, kHintSoftwareSettings);
  EXPECT_EQ(refresh.hintObject, nullptr);
  EXPECT_TRUE(refresh.visibleThen);
}

TEST_F(DialogExTest, InitialUpdateFillsTheControlsBeforeRefreshing) {
  // Each dialog has its controls filled before its first update.
  document_.InitialUpdateDialogs();
  const std::vector<std::string> expected{"transfer", "update"};
  EXPECT_EQ(shown_.calls, expected);
  EXPECT_EQ(hidden_.calls, expected);  // hidden dialogs too: their controls are ready when shown
  EXPECT_EQ(hidden_.updates[0].hint, kHintSoftwareSettings);
}

}  // namespace

namespace {

// Either side may be destroyed first without the other keeping a stale pointer.
TEST(DialogExLifetime, EitherSideMayGoFirst) {
  auto document = std::make_unique<CDocumentEx>();
  RecordingDialog staying;
  document->AddDialog(&staying);
  {
    RecordingDialog leaving;
    document->AddDialog(&leaving);
  }  // takes itself off the list
  document->UpdateAllDialogs(nullptr, kHintDeviceStatus);
  EXPECT_EQ(staying.updates.size(), 1u);
  // Walking the list finds only the dialog that stayed, and the position reaches kEndPosition
  // right after it.
  CDocumentEx::Position position = document->GetFirstDialogPosition();
  EXPECT_EQ(document->GetNextDialog(position), &staying);
  EXPECT_EQ(position, CDocumentEx::kEndPosition);

  // Destroying the document clears the Document pointer of each dialog still registered.
  document.reset();
  EXPECT_EQ(staying.Document, nullptr) << "the dialog outlives the document safely";
}

}  // namespace
