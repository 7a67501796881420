// The export writer against a real ring file: the file layout of both formats and both data
// types, the oldest-first order of a full ring, the 100-record steps, the overwrite question and
// a file that cannot be created.
#include "SarnixApp/acquisition/export_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/stream_ring_file.h"
#include "tests/support/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

// Channel index put into every export's options; the ring that OpenRing creates is named
// Talqstream1.dat, the stream file of channel 0.
constexpr int kTaliq = 0;

// The first line expected of every export: fifteen quoted column names, each followed by ';' (the
// last one too), ended by CRLF. The Dat2 format expects the same text with every ';' turned into a
// space.
const char* const kCsvHeader =
    "\"TimeStamp\";\"Sine ADC\";\"Sine Offset\";\"Sine Gain\";\"Sine corr. ADC\";\"Cosine ADC\";"
    "\"Cosine Offset\";\"Cosine Gain\";\"Cosine corr. ADC\";\"Absolute X/Y\";\"Phase (PHI)\";"
    "\"Vector (BQ)\";\"Meas. value\";\"Count value\";\"Difference Count Values\";\r\n";

// memset clears padding bytes as well as the fields, so every appended record is byte-for-byte
// known and each field prints as zero unless a test sets it.
_STRUCT_ROHWERTE ZeroRecord() {
  _STRUCT_ROHWERTE raw;
  std::memset(&raw, 0, sizeof raw);
  return raw;
}

// Zero record whose count column shows the given value, so exported rows can be matched to the
// order they were appended in.
_STRUCT_ROHWERTE CountRecord(std::int64_t count) {
  _STRUCT_ROHWERTE raw = ZeroRecord();
  raw.CountValue = count;
  return raw;
}

// Binary mode keeps the CRLF line ends intact, so Lines can split on them.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits on CRLF and drops anything after the last CRLF: "h\r\nr\r\n" gives {"h", "r"}, and a
// header-only file gives one line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Reads column + 1 fields separated by ';' and returns the last one, so column 0 is the time
// stamp. Field("4321;0x10;", 1) gives "0x10".
std::string Field(const std::string& line, int column) {
  std::istringstream in(line);
  std::string field;
  for (int i = 0; i <= column; ++i) std::getline(in, field, ';');
  return field;
}

// Each test gets its own temporary directory holding the ring file and the export files. The
// destructor closes the ring before removing the directory.
class ExportWriterTest : public ::testing::Test {
 protected:
  // The test name plus a random number keeps directories of different tests and repeated runs
  // apart.
  ExportWriterTest()
      : Directory(fs::temp_directory_path() /
                  ("sarnix-export-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(Directory);
  }
  // Passing an error_code makes a failed removal quiet instead of throwing from the destructor.
  ~ExportWriterTest() override {
    Ring.Close();
    std::error_code ignored;
    fs::remove_all(Directory, ignored);
  }

  void OpenRing(int capacity) { ASSERT_TRUE(Ring.Open(Directory / "Talqstream1.dat", capacity)); }

  void Append(const std::vector<_STRUCT_ROHWERTE>& records) {
    ASSERT_TRUE(Ring.Append(records.data(), static_cast<int>(records.size())));
  }

  // Overwrite is false, so an existing file at the path raises the overwrite question. The path
  // comes from ExportFilePath, which gives Sarnix_Export.csv or Sarnix_Export.dat2 here.
  ExportOptions Options(ExportType type, ExportFormat format) const {
    return {.Channel = kTaliq, .Type = type, .Format = format,
            .Path = ExportFilePath(Directory, format), .Overwrite = false};
  }

  // Steps until the status leaves Running. The 1000-step cap makes a writer that never finishes
  // come back as Running instead of hanging the test.
  static ExportStatus RunToEnd(CExportWriter& writer) {
    ExportStatus status = ExportStatus::Running;
    for (int step = 0; step < 1000 && status == ExportStatus::Running; ++step) {
      status = writer.Step();
    }
    return status;
  }

  // Exports with the given options and returns the file's text.
  std::string Export(const ExportOptions& options) {
    // No overwrite callback is given, so callers make sure nothing already stands at the path.
    CExportWriter writer(Ring, Catalogue, options);
    EXPECT_EQ(RunToEnd(writer), ExportStatus::Completed) << writer.ErrorText();
    return ReadText(options.Path);
  }

  const fs::path Directory;
  CStreamRingFile Ring;
  // Built once per fixture; MeasureData lines take their number formats from it.
  const CDynamicArray<_STRUCT_WERTE_XY> Catalogue = BuildValueCatalogue();
};

TEST_F(ExportWriterTest, EmptyStreamGivesTheHeaderLineOnly) {
  OpenRing(10);
  EXPECT_EQ(Export(Options(ExportType::MeasureData, ExportFormat::Csv)), kCsvHeader);

  // Derives the Dat2 header from the CSV one. The quoted names contain no ';', so only the
  // separators change.
  std::string dat2Header = kCsvHeader;
  for (char& c : dat2Header) c = c == ';' ? ' ' : c;
  const ExportOptions dat2 = Options(ExportType::RawData, ExportFormat::Dat2);
  EXPECT_EQ(dat2.Path.filename(), "Sarnix_Export.dat2");
  EXPECT_EQ(Export(dat2), dat2Header);
}

// Expected values in this line: sine 8192 gives 1500.00; cosine 0xE000 gives -1500.00, the
// negative of 8192's value; a gain of 0 gives 0.500 and 2048 gives 1.500. A single record's
// difference column is 0.
TEST_F(ExportWriterTest, MeasureDataLineUsesTheCatalogueFormats) {
  _STRUCT_ROHWERTE raw = ZeroRecord();
  raw.SinAdc = 8192;
  raw.CosAdc = 0xE000;
  raw.CosGain = 2048;
  raw.Phase = 90;
  raw.MeasValue = -5;
  raw.CountValue = 7;
  OpenRing(10);
  Append({raw});

  const std::vector<std::string> lines =
      Lines(Export(Options(ExportType::MeasureData, ExportFormat::Csv)));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "0;1500.00;0.00;0.500;0.00;-1500.00;0.00;1.500;0.00;0.00;90;0;-5;7;0;");
}

// Expected widths: most fields are 8 hex digits, cosine ADC is 4, and the measured and count
// values are 16. Negative values appear in two's complement, so -2 becomes 0xFFFFFFFE.
TEST_F(ExportWriterTest, RawDataLineShowsTheRegisterFieldsInHex) {
  _STRUCT_ROHWERTE raw = ZeroRecord();
  raw.SinAdc = 0x8000;
  raw.CosAdc = 0x1234;
  raw.SinOffset = -2;
  raw.SinGain = 0x7FF;
  raw.SinCorrAdc = 0x10;
  raw.CosOffset = 1;
  raw.CosGain = 0x400;
  raw.CosCorrAdc = -16;
  raw.Phase = -1;
  raw.Vector = 0x1234;
  raw.MeasValue = 0x123456789;
  raw.CountValue = -2;
  raw.TimeStamp = 4321;
  OpenRing(10);
  Append({raw});

  // Absolute X/Y and the count difference have no register field: a table with separators leaves
  // their columns empty, a whitespace-separated one (read by counting values) says NaN.
  const struct {
    ExportFormat format;
    std::string line;
  } cases[] = {
      {ExportFormat::Dat2,
       "4321 0xFFFF8000 0xFFFFFFFE 0x000007FF 0x00000010 0x1234 0x00000001 0x00000400 "
       "0xFFFFFFF0 NaN 0xFFFFFFFF 0x00001234 0x0000000123456789 0xFFFFFFFFFFFFFFFE NaN "},
      {ExportFormat::Csv,
       "4321;0xFFFF8000;0xFFFFFFFE;0x000007FF;0x00000010;0x1234;0x00000001;0x00000400;"
       "0xFFFFFFF0;;0xFFFFFFFF;0x00001234;0x0000000123456789;0xFFFFFFFFFFFFFFFE;;"},
  };
  // The two formats write to different file names, so the second export finds no earlier file and
  // no overwrite question comes up.
  for (const auto& c : cases) {
    const std::vector<std::string> lines = Lines(Export(Options(ExportType::RawData, c.format)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.line);
  }
}

TEST_F(ExportWriterTest, FullRingIsExportedFromTheOldestRecord) {
  OpenRing(5);
  std::vector<_STRUCT_ROHWERTE> records;
  // Counts are 100, 103, …, 118. After 5 + 2 appends into a ring of 5, the records with 106 to 118
  // remain.
  for (int i = 0; i < 7; ++i) records.push_back(CountRecord(100 + 3 * i));
  // The ring keeps the last five; the oldest sits at write position 2.
  Append({records.begin(), records.begin() + 5});
  Append({records.begin() + 5, records.end()});

  const std::vector<std::string> lines =
      Lines(Export(Options(ExportType::MeasureData, ExportFormat::Csv)));
  // Column 0 is the time stamp, so the thirteenth value column, Count value, sits at index 13 and
  // the difference column at index 14.
  constexpr int kCountColumn = 1 + 12;
  constexpr int kDifferenceColumn = 1 + 13;
  std::vector<std::string> counts;
  std::vector<std::string> differences;
  // Index 0 is the header and is skipped.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    counts.push_back(Field(lines[i], kCountColumn));
    differences.push_back(Field(lines[i], kDifferenceColumn));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"106", "109", "112", "115", "118"}));
  EXPECT_EQ(differences, (std::vector<std::string>{"0", "3", "3", "3", "3"}))
      << "the first exported record has no predecessor";
}

TEST_F(ExportWriterTest, WritesAHundredRecordsPerStep) {
  OpenRing(300);
  Append(std::vector<_STRUCT_ROHWERTE>(250, ZeroRecord()));
  const ExportOptions options = Options(ExportType::RawData, ExportFormat::Csv);
  CExportWriter writer(Ring, Catalogue, options);
  // Range 251 is the 250 records plus one unit for the header.
  ASSERT_EQ(writer.ProgressRange(), 251);

  std::vector<int> progress;
  ExportStatus status = ExportStatus::Running;
  // The 20-step cap stops the loop even if the writer never leaves Running.
  while (status == ExportStatus::Running && progress.size() < 20) {
    status = writer.Step();
    progress.push_back(writer.ProgressPosition());
  }
  EXPECT_EQ(status, ExportStatus::Completed);
  // Start, header, three record steps, completion.
  EXPECT_EQ(progress, (std::vector<int>{0, 0, 100, 200, 250, 251}));
  // Header line plus 250 record lines.
  EXPECT_EQ(Lines(ReadText(options.Path)).size(), 251u);
}

// Recording may go on while the export runs: the export holds to the ring as it was when it began,
// and says so when recording overwrote records before they were written.
TEST_F(ExportWriterTest, ExportsTheRingAsItWasWhenItBegan) {
  struct Case {
    const char* what;
    int capacity;
    int recorded;        // before the export
    int appendedMidway;  // after the first hundred records are written
    ExportStatus status;
  };
  const Case cases[] = {
      {"the ring fills up", 300, 250, 40, ExportStatus::Completed},
      {"a full ring overwrites written records", 300, 300, 100, ExportStatus::Completed},
      {"a full ring overwrites records not yet written", 300, 300, 101, ExportStatus::Failed},
      {"a ring filling up overwrites records not yet written", 300, 250, 151, ExportStatus::Failed},
  };
  // Open empties the ring, so every case starts from a fresh ring of c.capacity records.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenRing(c.capacity);
    std::vector<_STRUCT_ROHWERTE> records;
    // Record i carries count i, so its count column shows its logical index.
    for (int i = 0; i < c.recorded + c.appendedMidway; ++i) records.push_back(CountRecord(i));
    Append({records.begin(), records.begin() + c.recorded});
    const ExportOptions options = Options(ExportType::RawData, ExportFormat::Csv);
    // Removes the previous case's export, because with Overwrite false and no callback an existing
    // file would be a question with no one to answer it.
    fs::remove(options.Path);
    CExportWriter writer(Ring, Catalogue, options);
    for (int step = 0; step < 3; ++step) writer.Step();  // start, header, records 0-99
    ASSERT_EQ(writer.ProgressPosition(), 100);
    // With capacity 300: 250 + 40 = 290 records overwrite nothing. 300 + 100 overwrites records
    // 0–99, which are already written. 300 + 101 also overwrites record 100, which is not yet
    // written. 250 + 151 = 401 overwrites records 0–100.
    Append({records.begin() + c.recorded, records.end()});

    EXPECT_EQ(RunToEnd(writer), c.status) << writer.ErrorText();
    if (c.status == ExportStatus::Failed) {
      EXPECT_NE(writer.ErrorText().find("overwrote records not yet exported"), std::string::npos);
      // A failed export leaves no file behind.
      EXPECT_FALSE(fs::exists(options.Path));
      continue;
    }
    const std::vector<std::string> lines = Lines(ReadText(options.Path));
    // Records appended after the export began are not in the file, only the c.recorded records
    // present at its start.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.recorded) + 1);
    constexpr int kCountColumn = 1 + 12;
    for (int i = 0; i < c.recorded; ++i) {
      char expected[32];
      // The count column is 16 hex digits; record 5 expects "0x0000000000000005".
      std::snprintf(expected, sizeof expected, "0x%016X", i);
      ASSERT_EQ(Field(lines[static_cast<std::size_t>(i) + 1], kCountColumn), expected) << "record " << i;
    }
  }
}

TEST_F(ExportWriterTest, ExistingFileIsReplacedOnlyWhenAllowed) {
  struct Case {
    const char* what;
    bool overwrite;
    OverwriteAnswer answer;
    ExportStatus status;
    bool replaced;
  };
  const Case cases[] = {
      {"asked, yes", false, OverwriteAnswer::Yes, ExportStatus::Completed, true},
      {"asked, no", false, OverwriteAnswer::No, ExportStatus::Declined, false},
      {"asked, cancel", false, OverwriteAnswer::Cancel, ExportStatus::Cancelled, false},
      {"overwrite set", true, OverwriteAnswer::No, ExportStatus::Completed, true},
  };
  OpenRing(10);
  Append({ZeroRecord(), ZeroRecord()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExportOptions options = Options(ExportType::MeasureData, ExportFormat::Csv);
    options.Overwrite = c.overwrite;
    { std::ofstream(options.Path, std::ios::binary) << "old"; }
    std::vector<std::string> asked;
    // Collects each file name the writer asks about and answers with the case's answer.
    CExportWriter writer(Ring, Catalogue, options, [&](const std::string& fileName) {
      asked.push_back(fileName);
      return c.answer;
    });

    EXPECT_EQ(RunToEnd(writer), c.status);
    // When Overwrite is set, the writer asks nothing.
    EXPECT_EQ(asked, c.overwrite ? std::vector<std::string>{}
                                 : std::vector<std::string>{"Sarnix_Export.csv"});
    // A replaced file no longer reads "old".
    EXPECT_EQ(ReadText(options.Path) != "old", c.replaced);
    if (c.status == ExportStatus::Completed) {
      EXPECT_EQ(writer.ProgressPosition(), writer.ProgressRange());
    }
  }
}

TEST_F(ExportWriterTest, FileThatCannotBeCreatedIsAnError) {
  OpenRing(10);
  Append({ZeroRecord()});
  // Two paths no file can be created at: one whose folder does not exist, and one where a
  // directory has the file's name.
  const fs::path inMissingFolder = Directory / "missing" / "Sarnix_Export.csv";
  const fs::path folderInTheWay = Directory / "Sarnix_Export.csv";
  fs::create_directory(folderInTheWay);

  for (const fs::path& path : {inMissingFolder, folderInTheWay}) {
    SCOPED_TRACE(path);
    ExportOptions options = Options(ExportType::MeasureData, ExportFormat::Csv);
    options.Path = path;
    // Overwrite is set so no question stands between the writer and the failure to create the
    // file.
    options.Overwrite = true;
    CExportWriter writer(Ring, Catalogue, options);
    EXPECT_EQ(RunToEnd(writer), ExportStatus::Failed);
    EXPECT_NE(writer.ErrorText().find(path.string()), std::string::npos) << writer.ErrorText();
  }
  EXPECT_FALSE(fs::exists(inMissingFolder));
  EXPECT_TRUE(fs::is_directory(folderInTheWay)) << "what was in the way is left alone";
}

// Whatever stood at the path survives an export that fails, in whichever step it fails.
TEST_F(ExportWriterTest, AFailedExportLeavesWhatStoodAtThePathAsItWas) {
  OpenRing(1000);
  // A count of -1 prints as 16 hex F's, which makes each line long enough that 500 of them pass
  // the size limit.
  Append(std::vector<_STRUCT_ROHWERTE>(500, CountRecord(-1)));
  ExportOptions options = Options(ExportType::RawData, ExportFormat::Csv);
  options.Overwrite = true;
  { std::ofstream(options.Path) << "old"; }
  {
    test_support::FileSizeLimit limit(20000);  // the ring is written already; the export is larger
    CExportWriter writer(Ring, Catalogue, options);
    EXPECT_EQ(RunToEnd(writer), ExportStatus::Failed);
    // The text after the colon is the system's message for exceeding the file size limit.
    EXPECT_EQ(writer.ErrorText(), "The file " + options.Path.string() + " cannot be written: File too large.");
  }
  EXPECT_EQ(ReadText(options.Path), "old");
  // Two entries, the ring and the old file, show that the failed export left no file of its own in
  // the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(Directory), fs::directory_iterator()), 2)
      << "nothing but the ring and the old file";

  // A device or a pipe at the path is refused, never replaced by a plain file.
  const fs::path pipe = Directory / "pipe.csv";
  // A FIFO at the export path; Overwrite is still true from above.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  options.Path = pipe;
  CExportWriter writer(Ring, Catalogue, options);
  EXPECT_EQ(RunToEnd(writer), ExportStatus::Failed);
  EXPECT_EQ(writer.ErrorText(), "The file " + pipe.string() + " cannot be created: it is not a regular file.");
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(ExportWriterTest, ExportThroughASymbolicLinkReplacesTheFileItNames) {
  OpenRing(10);
  Append({CountRecord(7)});
  ExportOptions options = Options(ExportType::MeasureData, ExportFormat::Csv);
  options.Overwrite = true;
  const fs::path target = Directory / "kept.csv";
  { std::ofstream(target) << "old"; }
  // The export path is a link to kept.csv, which holds "old" before the export.
  fs::create_symlink(target, options.Path);
  const std::string exported = Export(options);
  EXPECT_TRUE(fs::is_symlink(options.Path));
  EXPECT_EQ(ReadText(target), exported);
  EXPECT_EQ(Lines(exported).size(), 2u);
}

// Abandoning a running export is the user's abort: what was written so far takes the file's place.
TEST_F(ExportWriterTest, AnAbandonedExportKeepsWhatWasWritten) {
  OpenRing(1000);
  Append(std::vector<_STRUCT_ROHWERTE>(500, ZeroRecord()));
  ExportOptions options = Options(ExportType::MeasureData, ExportFormat::Csv);
  {
    CExportWriter writer(Ring, Catalogue, options);
    // Four steps are start, header and two blocks of 100. The writer is destroyed at the closing
    // brace while still Running.
    for (int step = 0; step < 4; ++step) ASSERT_EQ(writer.Step(), ExportStatus::Running);  // header, 200 records
  }
  // Header plus the 200 records written before the writer was abandoned.
  EXPECT_EQ(Lines(ReadText(options.Path)).size(), 201u);
}

// The program runs in the user's locale; the export files still use "." as decimal point.
TEST_F(ExportWriterTest, DecimalPointIsAPointInEveryLocale) {
  // The name is copied into a string because the pointer setlocale returns may be overwritten by
  // the next call.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  _STRUCT_ROHWERTE raw = ZeroRecord();
  raw.SinAdc = 8192;
  OpenRing(10);
  Append({raw});
  const std::vector<std::string> lines =
      Lines(Export(Options(ExportType::MeasureData, ExportFormat::Csv)));
  // The locale is restored before the assertions, so a failing ASSERT does not leave the decimal
  // comma set for later tests.
  std::setlocale(LC_NUMERIC, previous.c_str());
  ASSERT_EQ(lines.size(), 2u);
  // Column 1 is Sine ADC (8192 gives 1500.00) and column 3 is Sine Gain (0 gives 0.500).
  EXPECT_EQ(Field(lines[1], 1), "1500.00");
  EXPECT_EQ(Field(lines[1], 3), "0.500");
}

}  // namespace
