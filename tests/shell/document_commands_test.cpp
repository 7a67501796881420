// The file commands of the document with scripted answers in place of message boxes and file
// dialogs; the recent-file list; the monitor's command line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <deque>
#include <memory>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/shell/document_commands.h"
#include "SarnixApp/shell/logo_picture.h"
#include "SarnixApp/shell/program_options.h"
#include "tests/support/test_support.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the user answers, and what the program asked and said.
struct Script {
  std::deque<QMessageBox::StandardButton> saveChanges;
  std::deque<bool> earlierVersion;
  QMessageBox::StandardButton recovery = QMessageBox::Cancel;
  QString recoveryOffered;
  QString openPath;
  QString savePath;
  int saveChangesAsked = 0;
  int earlierVersionAsked = 0;
  QStringList errors;
  QString saveDialogDirectory;
};

class DocumentCommandsTest : public ::testing::Test {
 protected:
  DocumentCommandsTest() {
    DocumentPrompts prompts;
    prompts.askSaveChanges = [this](const QString&) {
      ++script_.saveChangesAsked;
      const auto answer = script_.saveChanges.front();
      script_.saveChanges.pop_front();
      return answer;
    };
    prompts.confirmEarlierVersionSave = [this] {
      ++script_.earlierVersionAsked;
      const bool answer = script_.earlierVersion.front();
      script_.earlierVersion.pop_front();
      return answer;
    };
    prompts.showError = [this](const QString& text) { script_.errors << text; };
    prompts.offerRecovery = [this](const QString& title) {
      script_.recoveryOffered = title;
      return script_.recovery;
    };
    prompts.chooseOpenPath = [this](const QString&) { return script_.openPath; };
    prompts.chooseSavePath = [this](const QString& directory, const QString&) {
      script_.saveDialogDirectory = directory;
      return script_.savePath;
    };
    commands_ =
        std::make_unique<DocumentCommands>(document_, settings_, recent_, std::move(prompts), [this] { ++replaced_; });
  }

  QString PathIn(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QString DocumentPath() const { return QString::fromStdString(document_.PathName().string()); }
  void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // A document file of the first program version: 108 bytes.
  QByteArray OldestFormatFile() {
    QByteArray bytes = QByteArray::fromHex("FFFF01000800") + QByteArray("CTalqDoc");
    return bytes + QByteArray(108 - bytes.size(), '\x11');
  }

  QTemporaryDir dir_;
  CTalqModell model_;
  CStreamRingFile streams_[2];
  SettingsBlock settings_;
  AcquisitionState state_;
  CTalqDoc document_{model_, streams_, settings_, state_};
  RecentFileList recent_;
  Script script_;
  int replaced_ = 0;
  std::unique_ptr<DocumentCommands> commands_;
};

// Changes kept at a termination signal are offered once at the next start: Yes opens them, No
// throws them away, and a run nobody watches leaves them for later.
TEST_F(DocumentCommandsTest, ChangesKeptAtASignalAreOfferedAtTheNextStart) {
  const DocumentRecovery recovery(PathIn("profile"));
  EXPECT_TRUE(commands_->KeepForRecovery(recovery));
  EXPECT_FALSE(recovery.Pending()) << "nothing to keep without changes";
  struct Case {
    QMessageBox::StandardButton answer;
    bool opened;
    bool stillPending;
  };
  for (const Case& c : {Case{QMessageBox::Cancel, false, true}, Case{QMessageBox::No, false, false},
                        Case{QMessageBox::Yes, true, false}}) {
    SCOPED_TRACE(c.answer);
    document_.NewDocument();
    document_.Data().TalqEepId = 0x5A;
    document_.SetModifiedFlag();
    ASSERT_TRUE(commands_->KeepForRecovery(recovery));
    document_.NewDocument();
    script_.recovery = c.answer;
    EXPECT_EQ(commands_->OfferRecovery(recovery), c.opened);
    EXPECT_EQ(script_.recoveryOffered, "Untitled");
    EXPECT_EQ(document_.Data().TalqEepId == 0x5A, c.opened);
    EXPECT_EQ(document_.IsModified(), c.opened);
    EXPECT_EQ(recovery.Pending(), c.stillPending);
  }
}

TEST_F(DocumentCommandsTest, SaveAsNamesTheDocumentAndRemembersFileAndFolder) {
  document_.SetModifiedFlag();
  script_.savePath = PathIn("setup.sarnix");
  settings_.DocumentDirectory = dir_.path().toStdString();
  ASSERT_TRUE(commands_->OnFileSave()) << "a document without a name is saved as";

  EXPECT_EQ(script_.saveDialogDirectory, dir_.path());
  EXPECT_EQ(ReadAll(script_.savePath).size(), 2182);
  EXPECT_EQ(DocumentPath(), script_.savePath);
  EXPECT_EQ(document_.Title(), "setup.sarnix");
  EXPECT_FALSE(document_.IsModified());
  EXPECT_EQ(recent_.Entries(), QStringList{script_.savePath});
  EXPECT_EQ(QString::fromStdString(settings_.DocumentDirectory), QDir::toNativeSeparators(dir_.path()));
}

TEST_F(DocumentCommandsTest, ChoosingTheOpenDocumentAgainReadsItFromDisk) {
  script_.savePath = PathIn("setup.sarnix");
  ASSERT_TRUE(commands_->OnFileSaveAs());
  document_.Data().TalqEepId = 0x5A;  // changed in memory only, not marked

  script_.openPath = script_.savePath;
  commands_->OnFileOpen();
  EXPECT_EQ(document_.Data().TalqEepId, DocumentData{}.TalqEepId);
  EXPECT_EQ(DocumentPath(), script_.savePath);
  EXPECT_EQ(replaced_, 2) << "a New, then the Open";
  EXPECT_EQ(script_.saveChangesAsked, 0);
}

TEST_F(DocumentCommandsTest, ChangesAreSavedDiscardedOrKeptAsTheUserAnswers) {
  script_.savePath = PathIn("kept.sarnix");
  ASSERT_TRUE(commands_->OnFileSaveAs());

  document_.Data().TalqEepId = 0x33;
  document_.SetModifiedFlag();
  script_.saveChanges = {QMessageBox::Cancel};
  EXPECT_FALSE(commands_->OnFileNew());
  EXPECT_EQ(document_.Data().TalqEepId, 0x33);
  EXPECT_TRUE(document_.IsModified());

  script_.saveChanges = {QMessageBox::Yes};
  EXPECT_TRUE(commands_->OnFileNew());
  EXPECT_TRUE(document_.PathName().empty());
  EXPECT_FALSE(document_.IsModified());
  std::string error;
  ASSERT_TRUE(document_.Load(script_.savePath.toStdString(), error)) << error;
  EXPECT_EQ(document_.Data().TalqEepId, 0x33) << "Yes saved the changes first";

  document_.Data().TalqEepId = 0x44;
  document_.SetModifiedFlag();
  script_.saveChanges = {QMessageBox::No};
  EXPECT_TRUE(commands_->OnFileNew());
  ASSERT_TRUE(document_.Load(script_.savePath.toStdString(), error));
  EXPECT_EQ(document_.Data().TalqEepId, 0x33) << "No left the file alone";
}

TEST_F(DocumentCommandsTest, AnEarlierVersionDocumentIsSavedOnlyWhenTheUserAgrees) {
  const QString path = PathIn("first.sarnix");
  Write(path, OldestFormatFile());
  ASSERT_TRUE(commands_->OpenDocumentFile(path));
  ASSERT_TRUE(document_.EarlierVersion());
  // A file that cannot be read leaves the open document as it was, its format included.
  EXPECT_FALSE(commands_->OpenDocumentFile(PathIn("missing.sarnix")));
  ASSERT_EQ(DocumentPath(), path);
  EXPECT_TRUE(document_.EarlierVersion());

  script_.earlierVersion = {false};
  EXPECT_FALSE(commands_->OnFileSave());
  EXPECT_EQ(ReadAll(path), OldestFormatFile()) << "No leaves the file untouched";

  script_.earlierVersion = {true};
  EXPECT_TRUE(commands_->OnFileSave());
  EXPECT_EQ(ReadAll(path).size(), 2182);
  EXPECT_FALSE(document_.EarlierVersion());
  EXPECT_TRUE(commands_->OnFileSave());
  EXPECT_EQ(script_.earlierVersionAsked, 2) << "a current-format document saves without the question";
}

TEST_F(DocumentCommandsTest, ARefusedFileIsReportedAndLeavesANewUnnamedDocument) {
  script_.savePath = PathIn("good.sarnix");
  ASSERT_TRUE(commands_->OnFileSaveAs());
  document_.Data().TalqEepId = 0x21;
  const QString foreign = PathIn("foreign.sarnix");
  Write(foreign, QByteArray::fromHex("FFFF0300080043") + QByteArray("Other") + QByteArray(100, '\0'));

  EXPECT_FALSE(commands_->OpenDocumentFile(foreign));
  ASSERT_EQ(script_.errors.size(), 1);
  EXPECT_TRUE(script_.errors[0].contains("foreign.sarnix"));
  EXPECT_EQ(document_.Data(), DocumentData{});
  EXPECT_TRUE(document_.PathName().empty());
  EXPECT_EQ(recent_.Entries(), QStringList{script_.savePath}) << "only opened files are listed";
}

TEST_F(DocumentCommandsTest, ARecentFileThatIsGoneIsReportedAndLeavesTheList) {
  script_.savePath = PathIn("gone.sarnix");
  ASSERT_TRUE(commands_->OnFileSaveAs());
  script_.savePath = PathIn("here.sarnix");
  ASSERT_TRUE(commands_->OnFileSaveAs());
  ASSERT_TRUE(QFile::remove(PathIn("gone.sarnix")));
  ASSERT_EQ(recent_.Entries(), (QStringList{PathIn("here.sarnix"), PathIn("gone.sarnix")}));

  document_.SetModifiedFlag();
  script_.saveChanges = {QMessageBox::Cancel};
  commands_->OnOpenRecentFile(1);
  EXPECT_EQ(recent_.Entries().size(), 2) << "cancelled before it was tried";
  EXPECT_TRUE(script_.errors.isEmpty());

  script_.saveChanges = {QMessageBox::No};
  commands_->OnOpenRecentFile(1);
  EXPECT_EQ(script_.saveChangesAsked, 2) << "asked once per command";
  EXPECT_EQ(script_.errors.size(), 1);
  EXPECT_EQ(recent_.Entries(), QStringList{PathIn("here.sarnix")});
  EXPECT_EQ(DocumentPath(), PathIn("here.sarnix")) << "a file that cannot be opened changes nothing";
}

TEST(RecentFileListTest, KeepsFourPathsNewestFirstEachOnceAcrossRuns) {
  QTemporaryDir dir;
  QSettings profile(dir.filePath("profile.ini"), QSettings::IniFormat);
  RecentFileList list;
  for (const char* name : {"/d/a.sarnix", "/d/b.sarnix", "/d/c.sarnix", "/d/a.sarnix", "/d/e.sarnix", "/d/f.sarnix"}) {
    list.Add(name);
  }
  const QStringList expected{"/d/f.sarnix", "/d/e.sarnix", "/d/a.sarnix", "/d/c.sarnix"};
  EXPECT_EQ(list.Entries(), expected);

  list.Write(profile);
  EXPECT_EQ(profile.value("Recent File List/File1").toString(), "/d/f.sarnix");
  RecentFileList read;
  read.Read(profile);
  EXPECT_EQ(read.Entries(), expected);
}

TEST(ProgramOptionsTest, ReadsTheCommandLine) {
  struct Case {
    QStringList arguments;
    bool ok;
    QString document;
    std::optional<std::string> scenario;
    QString screenshot;
    int measureSeconds;
  };
  const Case cases[] = {
      {{}, true, {}, std::nullopt, {}, 0},
      {{"setup.sarnix"}, true, "setup.sarnix", std::nullopt, {}, 0},
      {{"--simulate", "setup.sarnix"}, true, "setup.sarnix", "", {}, 0},
      {{"--simulate=two.scenario"}, true, {}, "two.scenario", {}, 0},
      {{"--screenshot", "a.png", "--measure", "3"}, true, {}, std::nullopt, "a.png", 3},
      {{"--screenshot=a.png", "--measure=0"}, false, {}, std::nullopt, "a.png", 0},
      {{"--measure", "3"}, false, {}, std::nullopt, {}, 3},
      {{"--screenshot"}, false, {}, std::nullopt, {}, 0},
      {{"--frobnicate"}, false, {}, std::nullopt, {}, 0},
      {{"a.sarnix", "b.sarnix"}, false, "a.sarnix", std::nullopt, {}, 0},
      // A second value would silently win over the first.
      {{"--screenshot", "a.png", "--screenshot=b.png"}, false, {}, std::nullopt, {}, 0},
      {{"--simulate", "--simulate=two.scenario"}, false, {}, std::nullopt, {}, 0},
      {{"--trace", "/no/such/folder/bus.txt"}, false, {}, std::nullopt, {}, 0},
      {{"--trace", "bus.txt", "--open", "oscilloscope-a", "--open", "oscilloscope-b"}, true, {}, std::nullopt, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    ProgramOptions options;
    QString error;
    ASSERT_EQ(ParseProgramOptions(c.arguments, options, error), c.ok);
    EXPECT_EQ(error.isEmpty(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(options.documentPath, c.document);
    EXPECT_EQ(options.scenario, c.scenario);
    EXPECT_EQ(options.screenshotPath, c.screenshot);
    EXPECT_EQ(options.measureSeconds, c.measureSeconds);
  }
  // --adapter names the one adapter this monitor opens.
  ProgramOptions options;
  QString error;
  ASSERT_TRUE(ParseProgramOptions({"--simulate", "--adapter", "SX240002"}, options, error)) << error.toStdString();
  EXPECT_EQ(options.adapterSerial, "SX240002");
  EXPECT_FALSE(ParseProgramOptions({"--adapter"}, options, error));
  EXPECT_EQ(error, "--adapter needs a value");
}

TEST(LogoRectTest, FitsThePictureAgainstTheRightEdgeKeepingItsShape) {
  const QSize picture(220, 56);
  EXPECT_EQ(LogoRect(QRect(0, 0, 500, 28), picture, 220), QRect(390, 0, 110, 28)) << "as high as the bar";
  EXPECT_EQ(LogoRect(QRect(0, 0, 100, 56), picture, 220), QRect(0, 15, 100, 25)) << "narrow: centred vertically";
  EXPECT_EQ(LogoRect(QRect(10, 0, 500, 200), picture, 220), QRect(290, 72, 220, 56)) << "never wider than 220";
  EXPECT_TRUE(LogoRect(QRect(0, 0, 0, 28), picture, 220).isEmpty());
}

}  // namespace
