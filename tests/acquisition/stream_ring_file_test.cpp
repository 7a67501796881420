#include "SarnixApp/acquisition/stream_ring_file.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kCapacity = 16;

// A directory of its own per test, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory()
      : Path(fs::temp_directory_path() /
             ("sarnix-ring-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(std::random_device{}()))) {
    fs::create_directories(Path);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
  const fs::path Path;
};

// Every byte of a record depends on its sequence number, and the last word is a checksum of the
// others, so a record put together from two different appends is recognised.
std::uint32_t Checksum(const _STRUCT_ROHWERTE& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  std::uint32_t sum = 17;  // so that an all-zero record is not intact
  for (std::size_t i = 0; i < offsetof(_STRUCT_ROHWERTE, ConfigWord); ++i) sum = sum * 31 + bytes[i];
  return sum;
}

_STRUCT_ROHWERTE MakeRecord(int sequence) {
  _STRUCT_ROHWERTE record;
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(sequence * 7 + i);
  record.CountValue = sequence;
  record.ConfigWord = Checksum(record);
  return record;
}

bool IsIntact(const _STRUCT_ROHWERTE& record) { return record.ConfigWord == Checksum(record); }

std::vector<_STRUCT_ROHWERTE> MakeRecords(int firstSequence, int count) {
  std::vector<_STRUCT_ROHWERTE> records;
  for (int i = 0; i < count; ++i) records.push_back(MakeRecord(firstSequence + i));
  return records;
}

// The sequence numbers of a block of records, or -1 for a damaged one.
std::vector<long long> Sequences(const _STRUCT_ROHWERTE* records, int count) {
  std::vector<long long> sequences;
  for (int i = 0; i < count; ++i) sequences.push_back(IsIntact(records[i]) ? records[i].CountValue : -1);
  return sequences;
}

std::vector<long long> Consecutive(long long first, int count) {
  std::vector<long long> sequences;
  for (int i = 0; i < count; ++i) sequences.push_back(first + i);
  return sequences;
}

class StreamRingFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Ring.Open(File, kCapacity)); }

  // Appends the next `count` sequence numbers in blocks of at most 10, as the acquisition does.
  void Append(int count) {
    for (int block; count > 0; count -= block) {
      block = std::min(count, 10);
      const auto records = MakeRecords(Appended, block);
      int written = -1;
      ASSERT_TRUE(Ring.Append(records.data(), block, &written));
      ASSERT_EQ(written, block);
      Appended += block;
    }
  }

  // What the file holds, slot by slot, read past the class.
  std::vector<long long> PhysicalSequences() const {
    std::ifstream file(File, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(file), {});
    std::vector<_STRUCT_ROHWERTE> records(bytes.size() / sizeof(_STRUCT_ROHWERTE));
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof(_STRUCT_ROHWERTE));
    EXPECT_EQ(bytes.size() % sizeof(_STRUCT_ROHWERTE), 0u);
    return Sequences(records.data(), static_cast<int>(records.size()));
  }

  ScratchDirectory Scratch;
  const fs::path File = Scratch.Path / "ring.dat";
  CStreamRingFile Ring;
  int Appended = 0;
};

TEST_F(StreamRingFileTest, AppendWrapsAtTheEndOfTheRing) {
  struct Case {
    int before, append;
    int writePosition, recordCount;
    std::vector<long long> slots;
  };
  const Case cases[] = {
      // 3 records at the end, 7 at the start.
      {13, 10, 7, kCapacity, {16, 17, 18, 19, 20, 21, 22, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      // Exactly full: the next append writes nothing at the end and all of it at index 0.
      {16, 0, kCapacity, kCapacity, Consecutive(0, 16)},
      {16, 4, 4, kCapacity, {16, 17, 18, 19, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {3, 10, 13, 13, Consecutive(0, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " then " << c.append);
    ASSERT_TRUE(Ring.Open(File, kCapacity));
    Appended = 0;
    Append(c.before);
    Append(c.append);
    EXPECT_EQ(Ring.GetWritePosition(), c.writePosition);
    EXPECT_EQ(Ring.GetRecordCount(), c.recordCount);
    EXPECT_EQ(Ring.GetByteCount(), c.recordCount * 72LL);
    EXPECT_EQ(PhysicalSequences(), c.slots);
  }
}

TEST_F(StreamRingFileTest, AppendRefusesBlocksItCannotStore) {
  Append(5);
  const auto records = MakeRecords(0, kCapacity + 1);
  int written = -1;
  EXPECT_FALSE(Ring.Append(nullptr, 1, &written));
  EXPECT_EQ(written, 0);
  EXPECT_FALSE(Ring.Append(records.data(), 0));
  EXPECT_FALSE(Ring.Append(records.data(), kCapacity + 1));
  EXPECT_EQ(Ring.GetRecordCount(), 5);
  EXPECT_EQ(PhysicalSequences(), Consecutive(0, 5));
}

TEST_F(StreamRingFileTest, ReadNewestEndsJustBeforeTheWritePosition) {
  struct Case {
    int appended, count;
    std::vector<long long> expected;
  };
  const Case cases[] = {
      // Full ring, write position 2: physical 13, 14, 15, then 0 and 1.
      {kCapacity + 2, 5, {13, 14, 15, 16, 17}},
      {kCapacity + 2, 2, {16, 17}},
      {kCapacity + 2, kCapacity, Consecutive(2, kCapacity)},
      {kCapacity, 3, {13, 14, 15}},
      {10, 5, {5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " of " << c.appended);
    ASSERT_TRUE(Ring.Open(File, kCapacity));
    Appended = 0;
    Append(c.appended);
    std::array<_STRUCT_ROHWERTE, kCapacity> buffer{};
    int read = -1;
    ASSERT_TRUE(Ring.ReadNewest(buffer.data(), c.count, &read, Ring.GetWritePosition()));
    EXPECT_EQ(read, c.count);
    EXPECT_EQ(Sequences(buffer.data(), c.count), c.expected);
  }
}

TEST_F(StreamRingFileTest, ReadAtCountsFromTheOldestRecord) {
  struct Case {
    const char* what;
    int appended, start, count;
    bool clamp;
    std::vector<long long> expected;  // empty: the read fails
  };
  // 18 records in a ring of 16: write position 2, logical index k holds sequence k + 2.
  const Case cases[] = {
      {"start + write position = record count reads from physical 0", 18, 14, 2, false, {16, 17}},
      {"window across the physical end", 18, 10, 5, false, {12, 13, 14, 15, 16}},
      {"whole ring", 18, 0, kCapacity, false, Consecutive(2, kCapacity)},
      {"negative start, clamped, full ring", 18, -3, 2, true, {2, 3}},
      {"not full, within the records", 10, 4, 6, false, {4, 5, 6, 7, 8, 9}},
      {"not full, beyond the records", 10, 8, 3, false, {}},
      {"negative start, clamped", 10, -2, 3, true, {0, 1, 2}},
      {"negative start, not clamped", 10, -2, 3, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Ring.Open(File, kCapacity));
    Appended = 0;
    Append(c.appended);
    const int writePosition = Ring.GetWritePosition();
    std::array<_STRUCT_ROHWERTE, kCapacity> buffer{};
    const bool ok = Ring.ReadAt(c.start, buffer.data(), c.count, writePosition, c.clamp);
    EXPECT_EQ(ok, !c.expected.empty());
    if (ok) {
      EXPECT_EQ(Sequences(buffer.data(), c.count), c.expected);
    }
    // A failed read must not leave the stream unusable.
    ASSERT_TRUE(Ring.ReadAt(0, buffer.data(), 1, writePosition, false));
    EXPECT_EQ(buffer[0].CountValue, c.appended - std::min(c.appended, kCapacity));
  }
}

// The file may take only 2 of the 6 records that fit before the end of the ring.
TEST_F(StreamRingFileTest, AppendFailingHalfWayKeepsTheCountAndTheNextOneProceeds) {
  Append(10);
  {
    test_support::FileSizeLimit limit(12 * sizeof(_STRUCT_ROHWERTE));
    const auto records = MakeRecords(10, 10);
    int written = -1;
    EXPECT_FALSE(Ring.Append(records.data(), 10, &written));
    EXPECT_EQ(written, 0);
  }
  EXPECT_EQ(Ring.GetRecordCount(), 10);
  Appended = 100;
  Append(3);
  EXPECT_EQ(Ring.GetRecordCount(), 13);
  std::array<_STRUCT_ROHWERTE, 3> newest{};
  ASSERT_TRUE(Ring.ReadNewest(newest.data(), 3, nullptr, Ring.GetWritePosition()));
  EXPECT_EQ(Sequences(newest.data(), 3), (std::vector<long long>{100, 101, 102}));
  EXPECT_LE(fs::file_size(File), kCapacity * sizeof(_STRUCT_ROHWERTE));
}

TEST_F(StreamRingFileTest, ReopeningEmptiesTheFile) {
  Append(kCapacity + 3);
  ASSERT_TRUE(Ring.Open(File, kCapacity));
  EXPECT_EQ(Ring.GetRecordCount(), 0);
  EXPECT_EQ(Ring.GetByteCount(), 0);
  EXPECT_EQ(Ring.GetWritePosition(), 0);
  EXPECT_EQ(fs::file_size(File), 0u);
  Appended = 100;
  Append(1);
  EXPECT_EQ(PhysicalSequences(), std::vector<long long>{100});
}

TEST(StreamRingFile, EveryOperationFailsWhileClosed) {
  ScratchDirectory scratch;
  CStreamRingFile neverOpened;
  CStreamRingFile closed;
  ASSERT_TRUE(closed.Open(scratch.Path / "ring.dat", kCapacity));
  const auto records = MakeRecords(0, 2);
  ASSERT_TRUE(closed.Append(records.data(), 2));
  closed.Close();
  for (CStreamRingFile* ring : {&neverOpened, &closed}) {
    std::array<_STRUCT_ROHWERTE, 2> buffer{};
    EXPECT_EQ(ring->GetWritePosition(), 2147483647);
    EXPECT_FALSE(ring->Append(records.data(), 1));
    EXPECT_FALSE(ring->ReadAt(0, buffer.data(), 1, 0, true));
    EXPECT_FALSE(ring->ReadNewest(buffer.data(), 1, nullptr, 2));
  }
}

TEST(StreamRingFile, OpenFailsWhereNoFileCanBeCreated) {
  ScratchDirectory scratch;
  CStreamRingFile ring;
  EXPECT_FALSE(ring.Open(scratch.Path / "missing" / "ring.dat", kCapacity));
  EXPECT_EQ(ring.GetWritePosition(), CStreamRingFile::kNoWritePosition);
}

TEST(StreamRingFile, DestructionDeletesTheFile) {
  ScratchDirectory scratch;
  const fs::path file = scratch.Path / "ring.dat";
  {
    CStreamRingFile ring;
    ASSERT_TRUE(ring.Open(file, kCapacity));
    const auto records = MakeRecords(0, 3);
    ASSERT_TRUE(ring.Append(records.data(), 3));
    ASSERT_TRUE(fs::exists(file));
  }
  EXPECT_FALSE(fs::exists(file));
}

TEST(StreamFilePath, JoinsWithExactlyOneSeparator) {
  for (const char* directory : {"/data/rec", "/data/rec/", "/data/rec//"}) {
    SCOPED_TRACE(directory);
    EXPECT_EQ(StreamFilePath(directory, 0), fs::path("/data/rec/Talqstream1.dat"));
    EXPECT_EQ(StreamFilePath(directory, 1), fs::path("/data/rec/Talqstream2.dat"));
  }
  EXPECT_EQ(StreamFilePath("/", 0), fs::path("/Talqstream1.dat"));
}

// Sets an environment variable for the life of the object.
class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const fs::path& value) : Name(name) {
    if (const char* old = std::getenv(name)) Old = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentOverride() {
    if (Old) setenv(Name, Old->c_str(), 1);
    else unsetenv(Name);
  }

 private:
  const char* Name;
  std::optional<std::string> Old;
};

constexpr const char* kSerial = "SX240001";

TEST(OpenStreams, OpensBothFilesInTheChosenFolder) {
  ScratchDirectory scratch;
  CStreamRingFile files[2];
  std::string directory = scratch.Path.string();
  std::string error;
  ASSERT_TRUE(OpenStreams(files, directory, kSerial, kCapacity, error)) << error;
  EXPECT_EQ(directory, scratch.Path.string());
  EXPECT_EQ(files[0].FilePath(), scratch.Path / "Talqstream1.dat");
  EXPECT_EQ(files[1].FilePath(), scratch.Path / "Talqstream2.dat");
  EXPECT_TRUE(fs::exists(scratch.Path / "Talqstream1.dat"));
  EXPECT_TRUE(fs::exists(scratch.Path / "Talqstream2.dat"));
  EXPECT_EQ(files[1].GetWritePosition(), 0);
}

// Without a chosen folder (or with one that is gone) each adapter records into a folder of its
// own that only the user may enter: under the runtime folder, or the temporary one without it.
TEST(OpenStreams, RecordsIntoAFolderPrivateToTheUserAndTheAdapter) {
  ScratchDirectory scratch;
  const std::string user = std::to_string(::geteuid());
  struct Case {
    const char* runtime;  // XDG_RUNTIME_DIR below the scratch folder; null: unset
    std::string chosen;
    fs::path expected;
  } cases[] = {
      {"run", "", scratch.Path / "run" / "sarnix-monitor" / kSerial},
      {"run", (scratch.Path / "gone").string(), scratch.Path / "run" / "sarnix-monitor" / kSerial},
      {nullptr, "", scratch.Path / "tmp" / ("sarnix-monitor-" + user) / kSerial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.string());
    fs::create_directories(scratch.Path / "run");
    fs::create_directories(scratch.Path / "tmp");
    EnvironmentOverride temporary("TMPDIR", scratch.Path / "tmp");
    std::optional<EnvironmentOverride> runtime;
    if (c.runtime) runtime.emplace("XDG_RUNTIME_DIR", scratch.Path / c.runtime);
    else unsetenv("XDG_RUNTIME_DIR");
    CStreamRingFile files[2];
    std::string directory = c.chosen;
    std::string error;
    ASSERT_TRUE(OpenStreams(files, directory, kSerial, kCapacity, error)) << error;
    EXPECT_EQ(directory, "");  // the setting now names the default
    EXPECT_EQ(files[0].FilePath(), c.expected / "Talqstream1.dat");
    for (const fs::path& folder : {c.expected, c.expected.parent_path()}) {
      EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    }
  }
}

// Two monitors, one per adapter, record side by side with their default settings.
TEST(OpenStreams, TwoAdaptersRecordSideBySideByDefault) {
  ScratchDirectory scratch;
  EnvironmentOverride runtime("XDG_RUNTIME_DIR", scratch.Path);
  CStreamRingFile first[2];
  CStreamRingFile second[2];
  std::string firstDirectory;
  std::string secondDirectory;
  std::string error;
  ASSERT_TRUE(OpenStreams(first, firstDirectory, "SX240001", kCapacity, error)) << error;
  ASSERT_TRUE(OpenStreams(second, secondDirectory, "SX240002", kCapacity, error)) << error;
  EXPECT_NE(first[0].FilePath(), second[0].FilePath());
  // A serial from a USB descriptor never leads out of the folder.
  CStreamRingFile odd[2];
  std::string oddDirectory;
  ASSERT_TRUE(OpenStreams(odd, oddDirectory, "../..", kCapacity, error)) << error;
  EXPECT_EQ(odd[0].FilePath().parent_path().parent_path(), scratch.Path / "sarnix-monitor");
}

TEST(OpenStreams, RefusesAPrivateFolderThatIsNotTheUsers) {
  ScratchDirectory scratch;
  EnvironmentOverride runtime("XDG_RUNTIME_DIR", scratch.Path);
  fs::create_directory_symlink(scratch.Path / "elsewhere", scratch.Path / "sarnix-monitor");
  CStreamRingFile files[2];
  std::string directory;
  std::string error;
  EXPECT_FALSE(OpenStreams(files, directory, kSerial, kCapacity, error));
  EXPECT_EQ(error, "The stream folder " + (scratch.Path / "sarnix-monitor").string() +
                       " cannot be used: it is a symbolic link.");
  EXPECT_FALSE(fs::exists(scratch.Path / "elsewhere"));
}

// What may stand under a stream file's name in a shared folder: the program takes over only what
// one of its rings left behind, and leaves everything else exactly as it was.
TEST(OpenStreams, TakesOverOnlyWhatARingLeavesBehind) {
  ScratchDirectory scratch;
  const fs::path victim = scratch.Path / "victim.txt";
  const std::string precious = "the user's own data";
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> plant;
    const char* refusal;  // null: taken over
  } cases[] = {
      {"a symbolic link", [&](const fs::path& file) { fs::create_symlink(victim, file); }, "it is a symbolic link"},
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is not a regular file"},
      {"a hard link", [&](const fs::path& file) { fs::create_hard_link(victim, file); },
       "it has further names (hard links)"},
      {"a file of another kind", [&](const fs::path& file) { std::ofstream(file) << precious; },
       "it is not a stream file"},
      {"a ring's leftovers", [](const fs::path& file) { std::ofstream(file) << std::string(3 * 72, 'x'); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = scratch.Path / c.name;
    fs::create_directory(folder);
    std::ofstream(victim, std::ios::trunc) << precious;
    const fs::path planted = folder / "Talqstream2.dat";
    c.plant(planted);
    {
      CStreamRingFile files[2];
      std::string directory = folder.string();
      std::string error;
      const bool opened = OpenStreams(files, directory, kSerial, kCapacity, error);
      if (c.refusal) {
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, "The stream file " + planted.string() + " cannot be opened: " + c.refusal + ".");
        // Both or neither: the file the program made for channel A is gone again.
        EXPECT_FALSE(fs::exists(folder / "Talqstream1.dat"));
      } else {
        EXPECT_TRUE(opened) << error;
        EXPECT_EQ(fs::file_size(planted), 0u);
      }
    }
    EXPECT_EQ(fs::exists(fs::symlink_status(planted)), c.refusal != nullptr);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), precious);
  }
}

TEST(OpenStreams, LeavesChannelOneClosedWhenChannelZeroFails) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.Path / "Talqstream1.dat");  // cannot be opened as a file
  CStreamRingFile files[2];
  std::string directory = scratch.Path.string();
  std::string error;
  EXPECT_FALSE(OpenStreams(files, directory, kSerial, kCapacity, error));
  EXPECT_EQ(error,
            "The stream file " + (scratch.Path / "Talqstream1.dat").string() + " cannot be opened: Is a directory.");
  EXPECT_EQ(files[1].GetWritePosition(), CStreamRingFile::kNoWritePosition);
  EXPECT_FALSE(fs::exists(scratch.Path / "Talqstream2.dat"));
}

// A second recorder (another program, or another ring object: the lock belongs to the open file)
// must neither empty nor write into a file that is being recorded, and takes neither file when it
// cannot have both.
TEST(OpenStreams, RefusesFilesAnotherRecorderHoldsAndLeavesThemAlone) {
  ScratchDirectory scratch;
  std::string directory = scratch.Path.string();
  std::string error;
  CStreamRingFile second[2];
  {
    CStreamRingFile first[2];
    ASSERT_TRUE(OpenStreams(first, directory, kSerial, kCapacity, error)) << error;
    const auto records = MakeRecords(0, 5);
    ASSERT_TRUE(first[0].Append(records.data(), 5));

    EXPECT_FALSE(OpenStreams(second, directory, kSerial, kCapacity, error));
    EXPECT_EQ(error, "The stream file " + StreamFilePath(directory, 0).string() +
                         " cannot be opened: another program records into it.");
    EXPECT_EQ(fs::file_size(StreamFilePath(directory, 0)), 5 * sizeof(_STRUCT_ROHWERTE));

    // The holder may reopen its own file, and keeps it while closed until it deletes it.
    EXPECT_TRUE(first[0].Open(StreamFilePath(directory, 0), kCapacity));
    for (auto& file : first) file.Close();
    EXPECT_FALSE(OpenStreams(second, directory, kSerial, kCapacity, error));
  }
  EXPECT_TRUE(OpenStreams(second, directory, kSerial, kCapacity, error)) << error;
}

TEST(OpenStreams, TakesBothFilesOrNeither) {
  ScratchDirectory scratch;
  std::string directory = scratch.Path.string();
  std::string error;
  std::optional<CStreamRingFile> holder(std::in_place);
  ASSERT_TRUE(holder->Open(StreamFilePath(directory, 1), kCapacity));
  const auto records = MakeRecords(0, 3);
  ASSERT_TRUE(holder->Append(records.data(), 3));

  CStreamRingFile files[2];
  EXPECT_FALSE(OpenStreams(files, directory, kSerial, kCapacity, error));
  EXPECT_EQ(error, "The stream file " + StreamFilePath(directory, 1).string() +
                       " cannot be opened: another program records into it.");
  EXPECT_FALSE(fs::exists(StreamFilePath(directory, 0)));
  EXPECT_EQ(files[0].GetWritePosition(), CStreamRingFile::kNoWritePosition);
  EXPECT_EQ(fs::file_size(StreamFilePath(directory, 1)), 3 * sizeof(_STRUCT_ROHWERTE));
  // Once the other recorder is done, the same call takes both.
  holder.reset();
  EXPECT_TRUE(OpenStreams(files, directory, kSerial, kCapacity, error)) << error;
}

// One thread appends blocks of 10 as the acquisition worker does; the other takes snapshots and
// reads the newest records behind them, as the value calculation does after each sampling tick.
// The appender never gets further ahead of the reader's last snapshot than the ring allows, as
// the sampling rhythm ensures in the program, so every window must hold whole, consecutive
// records ending exactly at the snapshot.
TEST(StreamRingFile, ReaderBehindTheSnapshotSeesWholeRecordsWhileAppending) {
  constexpr int kRing = 64;
  constexpr int kBlock = 10;
  constexpr int kWindow = 8;
  constexpr int kTotal = 400 * kBlock;
  ScratchDirectory scratch;
  CStreamRingFile ring;
  ASSERT_TRUE(ring.Open(scratch.Path / "ring.dat", kRing));
  std::atomic<int> acknowledged{0};  // the reader has read everything before this sequence
  std::atomic<bool> appendFailed{false};

  std::thread appender([&] {
    for (int next = 0; next < kTotal; next += kBlock) {
      for (int seen = acknowledged; next + kBlock - seen > kRing - kWindow; seen = acknowledged) {
        acknowledged.wait(seen);
      }
      const auto records = MakeRecords(next, kBlock);
      if (!ring.Append(records.data(), kBlock)) {
        appendFailed = true;
        return;
      }
    }
  });

  // Reads the window behind one snapshot; the empty text when it holds the newest whole records.
  const auto readWindow = [&](int writePosition, int recordCount, long long& end) -> std::string {
    const bool full = recordCount == kRing;
    const int count = std::min(kWindow, full ? recordCount : writePosition);
    std::array<_STRUCT_ROHWERTE, kWindow> newest{};
    if (!ring.ReadNewest(newest.data(), count, nullptr, writePosition)) return "ReadNewest failed";
    const auto sequences = Sequences(newest.data(), count);
    end = sequences.back() + 1;
    if (sequences != Consecutive(end - count, count) || end % kRing != writePosition % kRing) {
      return "a window that is not the newest whole records";
    }
    // The logical window is only stable once the ring was already full at the snapshot.
    std::array<_STRUCT_ROHWERTE, kWindow> window{};
    if (full && (!ring.ReadAt(kRing - count, window.data(), count, writePosition, false) ||
                 Sequences(window.data(), count) != sequences)) {
      return "ReadAt disagrees with ReadNewest";
    }
    return "";
  };

  int windows = 0;
  std::string failure;
  while (acknowledged < kTotal && failure.empty() && !appendFailed) {
    const int writePosition = ring.GetWritePosition();
    const int recordCount = ring.GetRecordCount();
    if (writePosition == 0) {  // nothing appended yet
      std::this_thread::yield();
      continue;
    }
    long long end = 0;
    failure = readWindow(writePosition, recordCount, end);
    ++windows;
    acknowledged = static_cast<int>(end);
    acknowledged.notify_one();
  }
  if (!failure.empty()) {
    acknowledged = kTotal;  // releases the appender
    acknowledged.notify_one();
  }
  appender.join();
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(appendFailed);
  EXPECT_EQ(ring.GetRecordCount(), kRing);
  EXPECT_GT(windows, kTotal / kRing);
}

}  // namespace
