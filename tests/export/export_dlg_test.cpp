// The export dialog over rings recorded from the emulated adapter: the files it writes equal the
// writer's own, the overwrite question, Cancel while exporting, failures reported as failures, and
// which controls can be used in each state.
#include "SarnixApp/export/export_dlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/controls/text_progress_ctrl.h"
#include "SarnixApp/shell/app_settings.h"
#include "tests/support/emulated_device.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using test_support::RunUntil;

// The status text of an export that ran to its end.
const QString kCompleted = "Export successfully completed.";

// Opened in binary so CRLF line ends are kept for comparison. A file that cannot be opened reads
// as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts CRLF pairs only, so a last line without CRLF is not counted. For example, "a\r\nb" gives
// 1.
std::size_t LineCount(const std::string& text) {
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  return lines;
}

// Samples of both channels read once from the emulated adapter, as the acquisition records them.
class Recording {
 public:
  // The recording is built once, on the first call, and shared by every test in the program.
  // channel must be 0 or 1.
  static const std::vector<_STRUCT_ROHWERTE>& Of(int channel) {
    static const Recording recording;
    return recording.records_[channel];
  }

 private:
  // If the adapter does not open, the failure is recorded and both lists stay empty. Record() then
  // asserts that they are not empty.
  Recording() {
    std::shared_ptr<sim::SimulatedBackend> backend;
    std::unique_ptr<CTalqModell> model;
    test_support::StartEmulatedDevice({}, backend, model);
    if (!model || model->OpenDevice("SX240001A") != d2xx::kOk) {
      ADD_FAILURE() << "the emulated adapter did not open";
      return;
    }
    for (int channel : {0, 1}) {
      // Channel 0 is read in twelve batches of ten to reach 120. Channel 1 is read one sample at a
      // time to reach 30. A failed read ends the loop early with fewer records.
      const int wanted = channel == 0 ? 120 : 30;
      while (static_cast<int>(records_[channel].size()) < wanted) {
        _STRUCT_ROHWERTE batch[10];
        int count = channel == 0 ? 10 : 1;
        if (model->ReadSamples(channel, batch, count) != d2xx::kOk) break;
        records_[channel].insert(records_[channel].end(), batch, batch + count);
      }
    }
    test_support::StopEmulatedDevice(model);
  }

  std::vector<_STRUCT_ROHWERTE> records_[2];
};

class ExportDlgTest : public ::testing::Test {
 protected:
  // Each test gets its own empty export folder. A failed assertion in SetUp stops the test before
  // its body runs.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    settings_.ExportDirectory = folder_.path().toStdString();
  }

  // The channel's ring, filled `times` times over with its recording (capacity: just that).
  void Record(int channel, int times = 1) {
    const std::vector<_STRUCT_ROHWERTE>& records = Recording::Of(channel);
    ASSERT_FALSE(records.empty());
    const int count = static_cast<int>(records.size());
    ASSERT_TRUE(ring_.Open(fs::path(ringFolder_.path().toStdString()) / "Talqstream.dat", count * times));
    for (int time = 0; time < times; ++time) ASSERT_TRUE(ring_.Append(records.data(), count));
  }

  // The overwrite question is empty unless a test passes one.
  std::unique_ptr<CExportDlg> Dialog(int channel, CExportWriter::AskOverwrite ask = {}) {
    auto dialog = std::make_unique<CExportDlg>(channel, ring_, catalogue_, settings_, nullptr, std::move(ask));
    dialog->show();
    return dialog;
  }

  // Clicks "Export" and waits for the export to end; the status text.
  static QString Export(CExportDlg& dialog) {
    dialog.ExportButton().click();
    EXPECT_TRUE(RunUntil([&] { return !dialog.IsExporting(); }));
    return dialog.Status().text();
  }

  // Clicks "Export" and waits until some records, not all, are written.
  static bool ExportPartly(CExportDlg& dialog) {
    dialog.ExportButton().click();
    return RunUntil([&] { return dialog.Progress().GetPos() > 0; }) && dialog.IsExporting();
  }

  fs::path Target(ExportFormat format = ExportFormat::Csv) const {
    return ExportFilePath(settings_.ExportDirectory, format);
  }

  QTemporaryDir folder_;
  QTemporaryDir ringFolder_;
  SettingsBlock settings_;
  CStreamRingFile ring_;
  const CDynamicArray<_STRUCT_WERTE_XY> catalogue_ = BuildValueCatalogue();
};

TEST_F(ExportDlgTest, WritesWhatTheWriterWritesInEveryFormatAndDataType) {
  QTemporaryDir writerFolder;
  for (int channel : {0, 1}) {
    // Record reopens the ring for each channel, so every export reads only that channel's
    // recording.
    Record(channel, 2);  // a full ring that has wrapped
    for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Dat2}) {
      for (ExportType type : {ExportType::MeasureData, ExportType::RawData}) {
        SCOPED_TRACE(testing::Message() << "channel " << channel << ", format " << static_cast<int>(format)
                                        << ", type " << static_cast<int>(type));
        auto dialog = Dialog(channel);
        dialog->Format().setCurrentIndex(static_cast<int>(format));
        dialog->DataType().setCurrentIndex(static_cast<int>(type));
        dialog->Overwrite().setChecked(true);
        EXPECT_EQ(Export(*dialog), kCompleted);
        // The position ends one past the record count, matching the line count: one line more than
        // there are records.
        EXPECT_EQ(dialog->Progress().GetPos(), ring_.GetRecordCount() + 1);

        const ExportOptions alone{.Channel = channel,
                                  .Type = type,
                                  .Format = format,
                                  .Path = ExportFilePath(writerFolder.path().toStdString(), format),
                                  .Overwrite = true};
        // The writer runs alone on the same ring with the same options, into its own folder.
        // Stepping it until it stops running gives the bytes the dialog's file must equal.
        CExportWriter writer(ring_, catalogue_, alone);
        while (writer.Step() == ExportStatus::Running) {
        }
        const std::string expected = ReadText(alone.Path);
        EXPECT_EQ(LineCount(expected), static_cast<std::size_t>(ring_.GetRecordCount()) + 1);
        EXPECT_EQ(ReadText(Target(format)), expected);
      }
    }
  }
  // The last pass leaves Dat2 and RawData selected, each at index 1, together with Overwrite
  // checked.
  EXPECT_EQ(settings_.ExportFormat, 1) << "the controls keep their settings";
  EXPECT_EQ(settings_.ExportType, 1);
  EXPECT_EQ(settings_.ExportOverwrite, 1);
}

TEST_F(ExportDlgTest, AnExistingFileIsReplacedOnlyOnYes) {
  struct Case {
    OverwriteAnswer answer;
    bool replaced;
    QString status;  // empty: the dialog closes
  };
  const Case cases[] = {
      {OverwriteAnswer::Yes, true, kCompleted},
      {OverwriteAnswer::No, false, "Nothing exported: Sarnix_Export.csv already exists and was kept."},
      {OverwriteAnswer::Cancel, false, {}},
  };
  Record(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // The "old" file is written again for each case, because a Yes in the previous pass replaced
    // it.
    std::ofstream(Target()) << "old";
    std::string asked;
    auto dialog = Dialog(0, [&](const std::string& fileName) {
      asked = fileName;
      return c.answer;
    });
    const QString status = Export(*dialog);
    // Only the file name is passed to the question, not the folder.
    EXPECT_EQ(asked, "Sarnix_Export.csv");
    EXPECT_EQ(ReadText(Target()) != "old", c.replaced);
    // Cancel closes the dialog as rejected. No keeps both the old file and the dialog open and
    // explains the refusal in the status.
    if (c.status.isEmpty()) {
      EXPECT_FALSE(dialog->isVisible());
      EXPECT_EQ(dialog->result(), QDialog::Rejected);
    } else {
      EXPECT_EQ(status, c.status);
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_EQ(dialog->Progress().GetPos(), ring_.GetRecordCount() + 1);
    }
  }
}

// Enough records that an export takes many slices.
constexpr int kLongRecordingTimes = 500;

TEST_F(ExportDlgTest, CancelStopsTheExportAndKeepsWhatIsWritten) {
  Record(0, kLongRecordingTimes);
  auto dialog = Dialog(0);
  ASSERT_TRUE(ExportPartly(*dialog));
  EXPECT_EQ(dialog->CloseButton().text(), "Cancel");
  dialog->CloseButton().click();
  EXPECT_EQ(dialog->Status().text(), "User abort") << "said at once";
  EXPECT_EQ(dialog->CloseButton().text(), "Close");

  ASSERT_TRUE(RunUntil([&] { return !dialog->IsExporting(); }));
  EXPECT_TRUE(dialog->isVisible()) << "Cancel ends the export, not the dialog";
  EXPECT_EQ(dialog->Status().text(), "User abort");
  EXPECT_TRUE(dialog->ExportButton().isEnabled());
  const std::string partial = ReadText(Target());
  EXPECT_GT(LineCount(partial), 1u);
  EXPECT_LT(LineCount(partial), static_cast<std::size_t>(ring_.GetRecordCount()) + 1);
  EXPECT_TRUE(partial.ends_with("\r\n")) << "whole lines only";
}

TEST_F(ExportDlgTest, AFileThatCannotBeWrittenIsReportedAsAFailure) {
  Record(0);
  // Overwrite is on, so no question is asked and each export goes straight to writing.
  settings_.ExportOverwrite = 1;
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::function<void()> undo;
    const char* reason;
  };
  std::optional<test_support::FileSizeLimit> limit;
  const Case cases[] = {
      {"a folder stands at the file's place", [&] { fs::create_directory(Target()); },
       [&] { fs::remove(Target()); }, "cannot be created"},
      {"the disk fills up part-way",
       [&] { limit.emplace(4096); }, [&] { limit.reset(); }, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dialog = Dialog(0);
    // Each failure is set up after the dialog is built and undone after the export, so the size
    // limit only affects the export's own writes.
    c.prepare();
    const QString status = Export(*dialog);
    c.undo();
    EXPECT_TRUE(status.contains(QString::fromStdString(Target().string()))) << status.toStdString();
    EXPECT_TRUE(status.contains(c.reason)) << status.toStdString();
    EXPECT_NE(status, kCompleted);
    // In the folder case the path is a directory, not a regular file, so this also holds there.
    EXPECT_FALSE(fs::is_regular_file(Target())) << "no cut-off file passes for an export";
  }
}

TEST_F(ExportDlgTest, AFolderRemovedWhileExportingIsReportedAsAFailure) {
  Record(0, kLongRecordingTimes);
  auto dialog = Dialog(0);
  ASSERT_TRUE(ExportPartly(*dialog));
  // The folder goes away while the file is half written. The failure then comes from the writes,
  // not from creating the file.
  fs::remove_all(settings_.ExportDirectory);
  ASSERT_TRUE(RunUntil([&] { return !dialog->IsExporting(); }));
  const QString status = dialog->Status().text();
  EXPECT_TRUE(status.startsWith("The file " + QString::fromStdString(Target().string()))) << status.toStdString();
  EXPECT_TRUE(status.contains("No such file or directory")) << status.toStdString();
}

TEST_F(ExportDlgTest, ControlsAreUsableAsTheStateAllows) {
  struct Enabled {
    bool dataType, browse, format, overwrite, exportButton;
    QString closeText;
  };
  // Records which controls can be used and the Close button's text, so a whole state can be
  // compared in one step.
  const auto enabled = [](CExportDlg& dialog) {
    return Enabled{dialog.DataType().isEnabled(), dialog.Browse().isEnabled(), dialog.Format().isEnabled(),
                   dialog.Overwrite().isEnabled(), dialog.ExportButton().isEnabled(), dialog.CloseButton().text()};
  };
  const auto expect = [](const Enabled& actual, const Enabled& expected, const char* state) {
    SCOPED_TRACE(state);
    EXPECT_EQ(actual.dataType, expected.dataType);
    EXPECT_EQ(actual.browse, expected.browse);
    EXPECT_EQ(actual.format, expected.format);
    EXPECT_EQ(actual.overwrite, expected.overwrite);
    EXPECT_EQ(actual.exportButton, expected.exportButton);
    EXPECT_EQ(actual.closeText, expected.closeText);
  };
  const Enabled idle{true, true, true, true, true, "Close"};
  const Enabled idleWithoutFolder{true, true, true, true, false, "Close"};
  const Enabled running{false, false, false, false, false, "Cancel"};

  Record(0, kLongRecordingTimes);
  settings_.ExportDirectory.clear();
  // Each temporary dialog lives until the end of its full expression, long enough to be checked.
  expect(enabled(*Dialog(0)), idleWithoutFolder, "no folder chosen");
  settings_.ExportDirectory = (fs::path(folder_.path().toStdString()) / "missing").string();
  expect(enabled(*Dialog(0)), idleWithoutFolder, "the folder is gone");

  settings_.ExportDirectory = folder_.path().toStdString();
  auto dialog = Dialog(0);
  expect(enabled(*dialog), idle, "idle");
  dialog->ExportButton().click();
  // Checked right after the click, while the long ring is still being exported.
  expect(enabled(*dialog), running, "exporting");
  ASSERT_TRUE(RunUntil([&] { return !dialog->IsExporting(); }));
  expect(enabled(*dialog), idle, "done");
}

// The folder can be typed: one that exists is taken into the settings when the entry is finished
// or the export starts; otherwise the dialog says so, exports nothing and the settings keep the
// last usable folder.
TEST_F(ExportDlgTest, ATypedFolderIsCheckedBeforeItIsTaken) {
  Record(0);
  auto dialog = Dialog(0);
  QLineEdit& field = dialog->Directory();
  EXPECT_FALSE(field.isReadOnly());
  const std::string usable = settings_.ExportDirectory;
  const QString missing = QDir(folder_.path()).filePath(QStringLiteral("missing"));
  field.selectAll();
  // keyClicks types the path one character at a time, so the folder is checked while the entry is
  // still being edited.
  QTest::keyClicks(&field, missing);
  EXPECT_EQ(field.text(), missing);
  EXPECT_FALSE(dialog->ExportButton().isEnabled());
  EXPECT_EQ(dialog->Status().text(), QStringLiteral("The folder %1 does not exist.").arg(missing));
  EXPECT_EQ(settings_.ExportDirectory, usable);

  ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("other")));
  const QString other = QDir(folder_.path()).filePath(QStringLiteral("other"));
  // setText alone clears the message and enables Export, but the settings still hold the old
  // folder. The folder is only taken when the export starts, and it is stored with native
  // separators.
  field.setText(other);
  EXPECT_TRUE(dialog->ExportButton().isEnabled());
  EXPECT_TRUE(dialog->Status().text().isEmpty());
  EXPECT_EQ(settings_.ExportDirectory, usable) << "taken when the entry is finished";
  EXPECT_EQ(Export(*dialog), kCompleted) << "into the typed folder";
  EXPECT_EQ(settings_.ExportDirectory, QDir::toNativeSeparators(other).toStdString());
  EXPECT_TRUE(fs::exists(Target()));
}

// The title names the chip behind each channel: the Taliq on 0 and the Morva module on 1.
TEST_F(ExportDlgTest, TheTitleNamesTheChannel) {
  Record(0);
  EXPECT_EQ(Dialog(0)->windowTitle(), "Export - Taliq");
  EXPECT_EQ(Dialog(1)->windowTitle(), "Export - Morva Module");
}

}  // namespace
