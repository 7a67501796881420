// The stream ring file of one channel: raw measured-value records on disk, written by the
// channel's acquisition worker and read back by the value calculation and the export while
// recording goes on.
//
// The file holds at most `Capacity` records of 72 bytes each, stored as in memory with nothing
// between them. Once full, each append overwrites the oldest records. The write position is the
// physical index of the next record: where the writing descriptor's next block goes. While the ring is not full the physical index is the logical one; in a
// full ring logical index k (0 = oldest) lies at physical (write position + k) mod Capacity.
//
// Appending and reading use two descriptors of the same file with independent locks, so an
// append and a read may run at the same time. Both write and read at explicit offsets, one system
// call per contiguous block and no position to ask for or move; nothing is buffered, so the reader
// sees every append as soon as it returns. Readers pass the record count and write position they took as a snapshot
// and never read past it; records they read can only be newer than expected when the ring wraps
// over their window meanwhile.
//
// An open ring holds an exclusive lock on its file, so no two programs ever record into the same
// file: the second one's Open fails and leaves the first one's recording alone.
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

  // Creates or empties the file at `path` and opens both streams on it. A file that another program
  // holds is left untouched. On failure OpenError says why, the counters keep their values and a
  // stream that did open stays open.
  bool Open(const std::filesystem::path& path, int capacity);
  void Close();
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
  int WritePosition() const { return WriteDescriptor >= 0 ? NextWriteIndex : kNoWritePosition; }
  bool IsFull(int recordCount) const { return recordCount == Capacity; }
  // `count` records at physical index `index`; false (errno set) when not all of them went or came.
  bool Write(int index, const _STRUCT_ROHWERTE* records, int count);
  bool Read(int index, _STRUCT_ROHWERTE* buffer, int count);
  // From physical index `start`, going on at 0 past the end of a ring of `recordCount` records.
  bool ReadWrapping(int start, _STRUCT_ROHWERTE* buffer, int count, int recordCount);
  bool Lock(const std::filesystem::path& path);
  void Unlock();

  std::filesystem::path Path;
  int LockDescriptor = -1;  // holds the file's lock while Path is set
  std::string OpenErrorText;
  int ReadDescriptor = -1;
  int WriteDescriptor = -1;
  int NextWriteIndex = 0;  // the write position while WriteDescriptor is open
  // Open and Close take both.
  std::mutex ReadLock;   // the reading descriptor: ReadAt, ReadNewest
  std::mutex WriteLock;  // the writing descriptor and the write position: Append, GetWritePosition
  // Read by other threads without a lock (fill-level display, sampling snapshots).
  std::atomic<int> RecordCount{0};
  int Capacity = 0;
  // Grows before each append writes, and by a whole ring when the file is emptied.
  std::atomic<long long> AppendsStarted{0};
};

// File of one channel's ring: the directory and "Talqstream1.dat" (channel 0) or
// "Talqstream2.dat" (channel 1), joined with exactly one separator.
std::filesystem::path StreamFilePath(std::string_view directory, int channel);

// Opens (and so empties) both channels' ring files with `maxSampleCount` records each; channel 1
// only if channel 0 opened. A `streamDirectory` that is not an existing directory is replaced by
// the temporary directory with a trailing separator. True when both are open; otherwise `error`
// names the file and says why.
bool OpenStreams(CStreamRingFile (&files)[2], std::string& streamDirectory, int maxSampleCount, std::string& error);
