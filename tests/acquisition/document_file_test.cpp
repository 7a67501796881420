// The document file: the byte layout written, the versions read, and what a refused, damaged or
// unsaveable file does to the document and to the file on disk.
#include "SarnixApp/acquisition/document_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Builds a file field by field from the published layout, independently of the writer.
class FileBuilder {
 public:
  FileBuilder& U8(std::uint8_t value) { return LittleEndian(value, 1); }
  FileBuilder& U16(std::uint16_t value) { return LittleEndian(value, 2); }
  FileBuilder& U32(std::uint32_t value) { return LittleEndian(value, 4); }
  FileBuilder& S32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
  FileBuilder& F64(double value) { return LittleEndian(std::bit_cast<std::uint64_t>(value), 8); }
  FileBuilder& Fill(std::size_t count, std::uint8_t value) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
  }

  FileBuilder& ClassRecord(std::uint16_t schema, std::string_view name = "CTalqDoc") {
    U16(0xFFFF).U16(schema).U16(static_cast<std::uint16_t>(name.size()));
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    return *this;
  }
  FileBuilder& Channel0(const DocumentData& document) {
    U8(document.TalqEepId);
    for (std::size_t half = 0; half < 9; ++half) U16(document.TalqConfig.Half(half));
    for (const chip::CfgPreset& preset : document.CfgPresets) {
      U32(preset.Cfg1).U32(preset.Cfg2);
    }
    return Oszi(document.OsziSettings[0]);
  }
  FileBuilder& Channel1(const DocumentData& document) {
    U8(document.MorvaEepId);
    for (std::size_t half = 0; half < 8; ++half) U16(document.MorvaConfig.Half(half));
    U32(document.MorvaConfig.Word(chip::kImageReg1C));
    return Oszi(document.OsziSettings[1]);
  }
  FileBuilder& CurrentFile(const DocumentData& document) {
    return ClassRecord(3).Channel0(document).Channel1(document);
  }

  Bytes Build() const { return bytes_; }

 private:
  FileBuilder& LittleEndian(std::uint64_t value, int width) {
    for (int k = 0; k < width; ++k) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    return *this;
  }
  FileBuilder& Oszi(const OsziChannelSettings& oszi) {
    S32(oszi.GraphMode).S32(oszi.TimeBase).S32(oszi.XYDepth).S32(oszi.AccuActive);
    S32(oszi.XYCircles).S32(oszi.ShowLegend).S32(oszi.Antialias);
    for (int track = 0; track < 8; ++track) {
      for (int mode = 0; mode < 2; ++mode) Track(oszi.Tracks[mode][track]);
    }
    return *this;
  }
  void Track(const DatenspurSettings& track) {
    S32(track.Show).S32(track.DrawMode).U32(track.Colour).S32(track.ValueX).S32(track.ListPosX);
    F64(track.MaxX).F64(track.MinX).S32(track.ValueY).S32(track.ListPosY).F64(track.MaxY);
    F64(track.MinY).S32(track.TrackPos);
  }

  Bytes bytes_;
};

// Every field away from its new-document value and different from its neighbours, so a field
// written to another field's place shows.
DocumentData ChangedDocument() {
  DocumentData document;
  document.TalqEepId = 0x12;
  document.MorvaEepId = 0x34;
  for (std::uint8_t i = 0; i < chip::ChipConfigImage::kSize; ++i) {
    document.TalqConfig.Bytes[i] = static_cast<std::uint8_t>(0x10 + i);
    document.MorvaConfig.Bytes[i] = static_cast<std::uint8_t>(0x80 + i);
  }
  document.CfgPresets = {
      {{0x11111111, 0x22222222}, {0x33333333, 0x44444444}, {0x55555555, 0x66666666}}};
  for (int channel = 0; channel < 2; ++channel) {
    OsziChannelSettings& oszi = document.OsziSettings[channel];
    oszi.GraphMode = 1;
    oszi.TimeBase = 120 + channel;
    oszi.XYDepth = 480 - channel;
    oszi.AccuActive = 1;
    oszi.AccuReset = 1;
    oszi.XYCircles = 1;
    oszi.ShowLegend = 0;
    oszi.Antialias = 1;
    for (int mode = 0; mode < 2; ++mode) {
      for (int track = 0; track < 8; ++track) {
        const int n = 100 * channel + 10 * mode + track;
        DatenspurSettings& settings = oszi.Tracks[mode][track];
        settings.Show = 1;
        settings.DrawMode = 1 - mode;
        // Values and positions the oscilloscope can use, each field another.
        settings.ValueX = n % 15;
        settings.ListPosX = (n + 1) % 14;
        settings.MinX = -n - 0.25;
        settings.MaxX = n + 0.5;
        settings.ValueY = (n + 2) % 15;
        settings.ListPosY = (n + 3) % 14;
        settings.MinY = -n - 0.75;
        settings.MaxY = n + 0.125;
        settings.TrackPos = -n;
        settings.Colour = 0x00A00000u + static_cast<std::uint32_t>(n);
      }
    }
  }
  return document;
}

// What survives a save and load: the accumulation request and the Taliq image's last half are
// not stored and come back with their new-document values.
DocumentData StoredPartOf(DocumentData document) {
  const DocumentData fresh;
  for (OsziChannelSettings& oszi : document.OsziSettings) oszi.AccuReset = 0;
  document.TalqConfig.SetHalf(9, fresh.TalqConfig.Half(9));
  return document;
}

// A new document with the channel-0 part of `source`, as an earlier version's file leaves it.
DocumentData WithChannel0Of(const DocumentData& source) {
  const DocumentData stored = StoredPartOf(source);
  DocumentData document;
  document.TalqEepId = stored.TalqEepId;
  document.TalqConfig = stored.TalqConfig;
  document.CfgPresets = stored.CfgPresets;
  document.OsziSettings[0] = stored.OsziSettings[0];
  return document;
}

Bytes ReadWholeFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderContents(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Takes write permission away from a folder for the scope. Root ignores permissions, so a test
// run as root also gives up its effective user id meanwhile.
class WriteProtectedFolder {
 public:
  explicit WriteProtectedFolder(const fs::path& folder) : folder_(folder) {
    fs::permissions(folder_,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (geteuid() == 0) droppedRoot_ = seteuid(kNobody) == 0;
  }
  ~WriteProtectedFolder() {
    if (droppedRoot_ && seteuid(0) != 0) std::abort();  // the rest of the run would be wrong
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
  }
  WriteProtectedFolder(const WriteProtectedFolder&) = delete;
  WriteProtectedFolder& operator=(const WriteProtectedFolder&) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  fs::path folder_;
  bool droppedRoot_ = false;
};

class DocumentFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("sarnix-document-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path WriteFile(const std::string& name, const Bytes& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  Bytes SavedBytes(const DocumentData& document) {
    const fs::path path = folder_ / "saved.sarnix";
    std::string error;
    EXPECT_TRUE(SaveDocument(path, document, error)) << error;
    return ReadWholeFile(path);
  }

  fs::path folder_;
  DocumentData document_ = ChangedDocument();  // what the program held before a load
  DocumentLoadResult result_;
  std::string error_;
};

TEST_F(DocumentFileTest, NewDocumentIsSavedWithItsDefaultsAtTheirOffsets) {
  const Bytes file = SavedBytes(DocumentData{});
  ASSERT_EQ(file.size(), 2182u);
  const Bytes header = {0xFF, 0xFF, 0x03, 0x00, 0x08, 0x00, 'C', 'T', 'a', 'l', 'q', 'D', 'o', 'c'};
  EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
  EXPECT_THAT(FolderContents(folder_), ::testing::ElementsAre("saved.sarnix"));

  struct Field {
    const char* what;
    std::size_t offset;
    int width;
    std::uint64_t expected;
  };
  const Field fields[] = {
      {"TalqEepId", 14, 1, 0x99},
      {"TalqConfig CFG1_L", 15, 2, 0x1048},
      {"TalqConfig CFG1_H", 17, 2, 0x3F77},
      {"TalqConfig CNTRLG_SIN", 25, 2, 0x0400},
      {"preset 1 CFG2", 37, 4, 0x00001000},
      {"preset 2 CFG1", 41, 4, 0x1008003F},
      {"preset 3 CFG2", 53, 4, 0x00001100},
      {"channel 0 TimeBase", 61, 4, 60},
      {"channel 0 XYDepth", 65, 4, 60},
      {"channel 0 ShowLegend", 77, 4, 1},
      {"track 0 time graph DrawMode", 89, 4, 0},
      {"track 0 time graph Colour", 93, 4, 0x0000FF},
      {"track 0 time graph ValueX", 97, 4, 0xFFFFFFFF},
      {"track 0 time graph MaxX", 105, 8, std::bit_cast<std::uint64_t>(1000.0)},
      {"track 0 time graph MinY", 137, 8, std::bit_cast<std::uint64_t>(-1000.0)},
      {"track 0 X/Y graph DrawMode", 85 + 64 + 4, 4, 1},
      {"track 7 X/Y graph Colour", 85 + 15 * 64 + 8, 4, 0x0080FF},
      {"MorvaEepId", 1109, 1, 0x99},
      {"MorvaConfig CNTRLG_COS", 1118, 2, 0x0400},
      {"MorvaConfig register 0x1C", 1126, 4, 0},
      {"channel 1 TimeBase", 1134, 4, 60},
      {"channel 1 track 3 time graph Colour", 1158 + 6 * 64 + 8, 4, 0xFFFF00},
  };
  for (const Field& field : fields) {
    std::uint64_t value = 0;
    for (int k = field.width - 1; k >= 0; --k) value = (value << 8) | file[field.offset + k];
    EXPECT_EQ(value, field.expected) << field.what;
  }
}

TEST_F(DocumentFileTest, EveryStoredFieldIsWrittenAtItsPlace) {
  for (const DocumentData& document : {DocumentData{}, ChangedDocument()}) {
    EXPECT_EQ(SavedBytes(document), FileBuilder().CurrentFile(document).Build());
  }
}

TEST_F(DocumentFileTest, SavedDocumentLoadsBackOverAnExistingFile) {
  const fs::path path = folder_ / "round trip.sarnix";
  ASSERT_TRUE(SaveDocument(path, DocumentData{}, error_)) << error_;
  ASSERT_TRUE(SaveDocument(path, ChangedDocument(), error_)) << error_;

  DocumentData loaded;
  ASSERT_TRUE(LoadDocument(path, loaded, result_, error_)) << error_;
  EXPECT_EQ(loaded, StoredPartOf(ChangedDocument()));
  EXPECT_EQ(result_.Schema, 3);
  EXPECT_FALSE(result_.OldestFormat);
  EXPECT_FALSE(result_.EarlierVersion());
}

TEST_F(DocumentFileTest, SavingThroughASymbolicLinkReplacesTheFileItNames) {
  const fs::path target = folder_ / "setups" / "line 3.sarnix";
  fs::create_directory(target.parent_path());
  ASSERT_TRUE(SaveDocument(target, DocumentData{}, error_)) << error_;
  const fs::path link = folder_ / "current.sarnix";
  fs::create_symlink(target, link);

  ASSERT_TRUE(SaveDocument(link, ChangedDocument(), error_)) << error_;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(target), SavedBytes(ChangedDocument()));
  EXPECT_THAT(FolderContents(target.parent_path()), ::testing::ElementsAre("line 3.sarnix"));
}

TEST_F(DocumentFileTest, OscilloscopeFieldsItCannotUseLoadWithNewDocumentValues) {
  DocumentData damaged = ChangedDocument();
  damaged.OsziSettings[1].TimeBase = 100000;
  damaged.OsziSettings[1].Tracks[0][5].MinX = damaged.OsziSettings[1].Tracks[0][5].MaxX;
  damaged.OsziSettings[0].Tracks[1][2].ValueY = 99;
  const fs::path path = folder_ / "damaged.sarnix";
  ASSERT_TRUE(SaveDocument(path, damaged, error_)) << error_;

  DocumentData loaded;
  ASSERT_TRUE(LoadDocument(path, loaded, result_, error_)) << error_;
  DocumentData expected = StoredPartOf(ChangedDocument());
  const OsziChannelSettings fresh;
  expected.OsziSettings[1].TimeBase = fresh.TimeBase;
  expected.OsziSettings[1].Tracks[0][5].MinX = fresh.Tracks[0][5].MinX;
  expected.OsziSettings[1].Tracks[0][5].MaxX = fresh.Tracks[0][5].MaxX;
  expected.OsziSettings[0].Tracks[1][2].ValueY = fresh.Tracks[1][2].ValueY;
  EXPECT_EQ(loaded, expected);
}

TEST_F(DocumentFileTest, EarlierVersionsHoldChannelZeroOnly) {
  for (const std::uint16_t schema : {1, 2}) {
    SCOPED_TRACE(schema);
    const fs::path path = WriteFile(
        "earlier.sarnix", FileBuilder().ClassRecord(schema).Channel0(ChangedDocument()).Build());
    document_ = ChangedDocument();

    ASSERT_TRUE(LoadDocument(path, document_, result_, error_)) << error_;
    EXPECT_EQ(document_, WithChannel0Of(ChangedDocument()));
    EXPECT_EQ(result_.Schema, schema);
    EXPECT_FALSE(result_.OldestFormat);
    EXPECT_TRUE(result_.EarlierVersion());
  }
}

TEST_F(DocumentFileTest, OldestFormatIsRecognisedOnlyAt108BytesUnderTheDocumentExtension) {
  FileBuilder oldest;
  oldest.ClassRecord(1).Fill(75, 0xA5).U8(0x42);
  for (std::uint16_t half = 0; half < 9; ++half)
    oldest.U16(static_cast<std::uint16_t>(0x0101 * (half + 1)));
  const Bytes file = oldest.Build();
  ASSERT_EQ(file.size(), 108u);
  Bytes longer = file;
  longer.push_back(0);

  DocumentData expected;
  expected.TalqEepId = 0x42;
  for (std::uint16_t half = 0; half < 9; ++half) {
    expected.TalqConfig.SetHalf(half, static_cast<std::uint16_t>(0x0101 * (half + 1)));
  }

  struct Case {
    const char* name;
    const Bytes& bytes;
    bool loads;  // otherwise it is read as an ordinary first-version file, which is far too short
  };
  const Case cases[] = {
      {"first.sarnix", file, true},
      {"first.SARNIX", file, false},
      {"first.dat", file, false},
      {"longer.sarnix", longer, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document_ = ChangedDocument();
    EXPECT_EQ(LoadDocument(WriteFile(c.name, c.bytes), document_, result_, error_), c.loads);
    EXPECT_EQ(document_, c.loads ? expected : DocumentData{});
    EXPECT_EQ(result_.OldestFormat, c.loads);
    EXPECT_EQ(result_.EarlierVersion(), c.loads);
  }
}

TEST_F(DocumentFileTest, ForeignOrNewerFilesAreRefusedAndLeaveANewDocument) {
  const DocumentData changed = ChangedDocument();
  Bytes oldClassTag = FileBuilder().CurrentFile(changed).Build();
  oldClassTag[1] = 0x7F;
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"schema 4", FileBuilder().ClassRecord(4).Channel0(changed).Channel1(changed).Build(),
       "newer"},
      {"other class",
       FileBuilder().ClassRecord(3, "CTalqDox").Channel0(changed).Channel1(changed).Build(),
       "not a Sarnix document"},
      {"longer class name",
       FileBuilder().ClassRecord(3, "CTalqDocX").Channel0(changed).Channel1(changed).Build(),
       "not a Sarnix document"},
      {"no new-class tag", oldClassTag, "not a Sarnix document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = WriteFile("refused.sarnix", c.bytes);
    document_ = changed;
    result_ = {.Schema = 1, .OldestFormat = true};  // left from an earlier load
    error_.clear();

    EXPECT_FALSE(LoadDocument(path, document_, result_, error_));
    EXPECT_THAT(error_, HasSubstr(path.string()));
    EXPECT_THAT(error_, HasSubstr(c.reason));
    EXPECT_EQ(document_, DocumentData{});
    EXPECT_FALSE(result_.EarlierVersion());
  }
}

TEST_F(DocumentFileTest, EveryTruncatedFileIsRefusedAndLeavesANewDocument) {
  const Bytes whole = SavedBytes(ChangedDocument());
  const fs::path path = WriteFile("cut.sarnix", whole);
  std::vector<std::size_t> wrongLengths;
  // Shortened in place, one byte at a time: far quicker than writing thousands of files.
  for (std::size_t length = whole.size(); length-- > 0;) {
    fs::resize_file(path, length);
    document_ = ChangedDocument();
    error_.clear();
    const bool loaded = LoadDocument(path, document_, result_, error_);
    if (loaded || error_.empty() || document_ != DocumentData{}) wrongLengths.push_back(length);
  }
  EXPECT_THAT(wrongLengths, ::testing::IsEmpty());
}

// Nothing but a regular file is read: a FIFO without a writer would never answer.
TEST_F(DocumentFileTest, WhatIsNoReadableFileLeavesTheDocumentAloneAndSaysWhy) {
  ASSERT_EQ(::mkfifo((folder_ / "fifo.sarnix").c_str(), 0600), 0);
  fs::create_directory(folder_ / "folder.sarnix");
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"missing.sarnix", "No such file or directory"},
      {"fifo.sarnix", "it is not a regular file"},
      {"folder.sarnix", "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    document_ = ChangedDocument();
    const fs::path path = folder_ / c.name;
    EXPECT_FALSE(LoadDocument(path, document_, result_, error_));
    EXPECT_EQ(error_, "\"" + path.string() + "\" cannot be read: " + c.why);
    EXPECT_EQ(document_, ChangedDocument());
  }
}

TEST_F(DocumentFileTest, FailedSaveKeepsTheExistingFile) {
  const fs::path path = folder_ / "kept.sarnix";
  ASSERT_TRUE(SaveDocument(path, DocumentData{}, error_)) << error_;
  const Bytes before = ReadWholeFile(path);
  {
    const WriteProtectedFolder protect(folder_);
    EXPECT_FALSE(SaveDocument(path, ChangedDocument(), error_));
  }
  EXPECT_THAT(error_, HasSubstr(path.string()));
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_THAT(FolderContents(folder_), ::testing::ElementsAre("kept.sarnix"));

  error_.clear();
  EXPECT_FALSE(SaveDocument(folder_ / "no such folder" / "new.sarnix", DocumentData{}, error_));
  EXPECT_FALSE(error_.empty());
}

}  // namespace
