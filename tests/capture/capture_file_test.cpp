// The capture file: its header round trip, what a reader refuses, and a trailing partial record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SarnixApp/capture/capture_file.h"

namespace capture {
namespace {

// Each process gets its own folder, named with its pid, so parallel test runs do not share files;
// TearDown removes the folder with everything in it.
class CaptureFileTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  const std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("capture_file_test_" + std::to_string(::getpid()));
  const std::filesystem::path path_ = folder_ / "c.sxcap";
};

TEST_F(CaptureFileTest, HeaderAndRecordsReadBackAsWritten) {
  // startedMs is larger than 32 bits can hold, so reading it back checks that it is not cut short.
  const CaptureHeader header{.channel = 0, .chipType = 2, .clockHz = 15'000'000, .nanosecondsPerTick = 1000,
                             .passesPerBlock = 105, .passSeconds = 37.5e-6, .startedMs = 1'765'000'000'123};
  std::vector<_STRUCT_ROHWERTE> records(5);
  for (int i = 0; i < 5; ++i) {
    records[i].TimeStamp = 40u * i;
    records[i].CountValue = -7 * i;
  }
  CaptureWriter writer;
  ASSERT_TRUE(writer.Create(path_, header)) << writer.ErrorText();
  // The records are written in two appends, 2 and then 3; the reader must see all 5 in order.
  ASSERT_TRUE(writer.Append(records.data(), 2));
  ASSERT_TRUE(writer.Append(records.data() + 2, 3));
  writer.Close();
  // A record cut short (a crash in mid-write) is not a record.
  std::ofstream(path_, std::ios::app | std::ios::binary) << "partial";

  CaptureReader reader;
  ASSERT_TRUE(reader.Open(path_)) << reader.ErrorText();
  // The seven bytes of "partial" appended after Close do not make a sixth record; RecordCount
  // counts whole records only.
  EXPECT_EQ(reader.RecordCount(), 5u);
  const CaptureHeader& read = reader.Header();
  EXPECT_EQ(read.chipType, 2u);
  EXPECT_EQ(read.clockHz, 15'000'000u);
  EXPECT_EQ(read.passesPerBlock, 105u);
  EXPECT_DOUBLE_EQ(read.passSeconds, 37.5e-6);
  EXPECT_EQ(read.startedMs, 1'765'000'000'123);
  std::vector<_STRUCT_ROHWERTE> back(5);
  ASSERT_TRUE(reader.Read(0, back.data(), 5));
  EXPECT_EQ(back[4].TimeStamp, 160u);
  // Record 3's CountValue is -7 × 3 = -21, and record 4's stamp is 40 × 4 = 160.
  EXPECT_EQ(back[3].CountValue, -21);
  // Starting at record 3, three records would need a record 5, and the file holds only 0 to 4.
  EXPECT_FALSE(reader.Read(3, back.data(), 3)) << "past the end";
}

TEST_F(CaptureFileTest, ReaderRefusesWhatIsNoCaptureFile) {
  // 200 bytes of text fail as "not a capture file", while a missing path fails with a different
  // message ("cannot open").
  std::ofstream(path_) << std::string(200, 'x');
  CaptureReader reader;
  EXPECT_FALSE(reader.Open(path_));
  EXPECT_NE(reader.ErrorText().find("not a capture file"), std::string::npos);
  EXPECT_FALSE(reader.Open(folder_ / "missing"));
  EXPECT_NE(reader.ErrorText().find("cannot open"), std::string::npos);
}

// Create refuses a path that is a symbolic link and stays closed, and the link's target keeps its
// contents.
TEST_F(CaptureFileTest, WriterDoesNotFollowASymbolicLink) {
  const auto target = folder_ / "elsewhere";
  std::ofstream(target) << "keep";
  std::filesystem::create_symlink(target, path_);
  CaptureWriter writer;
  EXPECT_FALSE(writer.Create(path_, {}));
  EXPECT_FALSE(writer.IsOpen());
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

}  // namespace
}  // namespace capture
