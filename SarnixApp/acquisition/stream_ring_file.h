// The stream ring file of one channel: raw measured-value records on disk, written by the
// channel's acquisition worker and read back by the value calculation and the export while
// recording goes on.
//
// The file holds at most `Capacity` records of 72 bytes each, stored as in memory with nothing
// between them. Once full, each append overwrites the oldest records. The write position is the
// physical index of the next record: where the writing descriptor's next block goes. While the ring is not full the physical index is the logical one; in a
// full ring logical index k (0 = oldest) lies at physical (write position + k) mod Capacity.
//
// Appending and reading have independent locks, so an append and a read may run at the same
// time. Both write and read at explicit offsets, one system call per contiguous block and no
// position to ask for or move; nothing is buffered, so the reader sees every append as soon as it
// returns. Readers pass the record count and write position they took as a snapshot
// and never read past it; records they read can only be newer than expected when the ring wraps
// over their window meanwhile.
//
// An open ring holds an exclusive lock on its file, so no two programs ever record into the same
// file: the second one's Open fails and leaves the first one's recording alone. A ring only ever
// empties or removes a file it made itself or one that only a ring can have left behind.
#pragma once

#include <atomic>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

#include "SarnixApp/device/raw_values.h"
#include "SarnixApp/scope/raw_record_source.h"

// The ring's state at one moment: what an export reads while recording may go on.
struct RingSnapshot {
  int RecordCount = 0;
  int WritePosition = 0;
  long long AppendsStarted = 0;  // records whose append had begun
};

enum class SnapshotRead { Read, Failed, Overwritten };

// A stream file taken for a ring. It is opened without following links and kept only if the ring
// made it, or if it is what a ring leaves behind when its program is killed: a regular file of
// the user's with one name and whole records. Its lock keeps every other recorder out. Released
// unused, it removes the file only if it made it.
class StreamFileClaim {
 public:
  StreamFileClaim() = default;
  StreamFileClaim(StreamFileClaim&& other) noexcept;
  StreamFileClaim& operator=(StreamFileClaim&& other) noexcept;
  ~StreamFileClaim() { Release(); }

  // False with `error` saying why the file at `path` cannot be a stream file; the file is left
  // as it was.
  bool Take(const std::filesystem::path& path, std::string& error);
  bool Held() const { return Descriptor >= 0; }
  const std::filesystem::path& Path() const { return FilePath; }
  int FileDescriptor() const { return Descriptor; }
  // Lets the file go; it is removed if this claim made it.
  void Release();
  // Empties the file and removes it while its name still leads to it.
  void Remove();

 private:
  std::filesystem::path FilePath;
  int Descriptor = -1;
  bool Created = false;
};

class CStreamRingFile : public RawRecordSource {
 public:
  static constexpr int kRecordSize = sizeof(_STRUCT_ROHWERTE);
  // GetWritePosition's answer while the write stream is not open.
  static constexpr int kNoWritePosition = std::numeric_limits<int>::max();

  CStreamRingFile() = default;
  CStreamRingFile(const CStreamRingFile&) = delete;
  CStreamRingFile& operator=(const CStreamRingFile&) = delete;
  // Closes the streams and deletes the file, so no recording outlives the program.
  ~CStreamRingFile() override;

  // Creates or empties the file at `path` and opens the ring on it. A file that another program
  // holds, or one that is not a stream file, is left untouched. On failure OpenError says why and
  // the ring stays as it was.
  bool Open(const std::filesystem::path& path, int capacity);
  // The same with a file taken beforehand; an empty claim reopens the ring's own file.
  bool Open(StreamFileClaim claim, int capacity);
  // Ends appending and reading; the file stays the ring's until it is opened elsewhere or the
  // ring is destroyed.
  void Close();
  // The ring's file, empty before the first open.
  const std::filesystem::path& FilePath() const { return File.Path(); }
  const std::string& OpenError() const { return OpenErrorText; }

  // Appends `count` consecutive records at the write position, wrapping at the end of the ring.
  // `written` (if given) is the number of records written on success, else 0. A failed append
  // leaves the record count unchanged, though part of it may have been written.
  bool Append(const _STRUCT_ROHWERTE* records, int count, int* written = nullptr);
  // Reads `count` records starting at logical index `start`; `writePosition` is the snapshot taken
  // with the record count. With `clamp`, a negative start reads from index 0. A window beyond the
  // written records of a ring that is not full fails.
  bool ReadAt(int start, _STRUCT_ROHWERTE* buffer, int count, int writePosition, bool clamp) override;
  // Reads the `count` newest records before physical index `writePosition`, oldest first.
  // `read` (if given) is the number of records read on success, else 0.
  bool ReadNewest(_STRUCT_ROHWERTE* buffer, int count, int* read, int writePosition) override;

  // Count and write position taken together, so no append falls between them.
  RingSnapshot TakeSnapshot();
  // Reads `count` records of the snapshot from its logical index `start` (0 = its oldest record).
  // Overwritten when an append since the snapshot has reached them, even while they were read.
  SnapshotRead ReadSnapshot(const RingSnapshot& snapshot, int start, _STRUCT_ROHWERTE* buffer, int count);

  int GetRecordCount() const { return RecordCount; }
  long long GetByteCount() const { return static_cast<long long>(RecordCount) * kRecordSize; }
  int GetWritePosition();

 private:
  // Callers hold the lock of the descriptor they touch.
  void CloseStreams();
  int WritePosition() const { return Streaming ? NextWriteIndex : kNoWritePosition; }
  bool IsFull(int recordCount) const { return recordCount == Capacity; }
  // `count` records at physical index `index`; false (errno set) when not all of them went or came.
  bool Write(int index, const _STRUCT_ROHWERTE* records, int count);
  bool Read(int index, _STRUCT_ROHWERTE* buffer, int count);
  // From physical index `start`, going on at 0 past the end of a ring of `recordCount` records.
  bool ReadWrapping(int start, _STRUCT_ROHWERTE* buffer, int count, int recordCount);

  StreamFileClaim File;  // held from the first open to destruction or an open elsewhere
  std::string OpenErrorText;
  bool Streaming = false;  // opened and not closed: appends and reads may go to the file
  int NextWriteIndex = 0;  // the write position while streaming
  // Open and Close take both.
  std::mutex ReadLock;   // reading: ReadAt, ReadNewest, ReadSnapshot
  std::mutex WriteLock;  // appending and the write position: Append, GetWritePosition
  // Read by other threads without a lock (fill-level display, sampling snapshots).
  std::atomic<int> RecordCount{0};
  int Capacity = 0;
  // Grows before each append writes, and by a whole ring when the file is emptied.
  std::atomic<long long> AppendsStarted{0};
};

// File of one channel's ring: the directory and "Talqstream1.dat" (channel 0) or
// "Talqstream2.dat" (channel 1), joined with exactly one separator.
std::filesystem::path StreamFilePath(std::string_view directory, int channel);

// Opens (and so empties) both channels' ring files with `maxSampleCount` records each, in the
// folder ResolveStreamDirectory gives for `streamDirectory` and the adapter; a chosen folder that
// is gone is forgotten (the setting becomes empty: the default). Both files are taken before
// either is emptied, so both open or neither changes. True when both are open; otherwise `error`
// names the file or folder and says why.
bool OpenStreams(CStreamRingFile (&files)[2], std::string& streamDirectory, std::string_view adapterSerial,
                 int maxSampleCount, std::string& error);
