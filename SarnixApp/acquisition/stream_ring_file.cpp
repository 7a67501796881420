#include "SarnixApp/acquisition/stream_ring_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

std::streamoff Bytes(int records) {
  return static_cast<std::streamoff>(records) * CStreamRingFile::kRecordSize;
}

}  // namespace

CStreamRingFile::~CStreamRingFile() {
  Close();
  if (!Path.empty()) {
  // Emptied before the delete, so that a file the system refuses to delete keeps no recording.
    { std::ofstream empty(Path, std::ios::binary | std::ios::trunc); }
    std::error_code ignored;
    std::filesystem::remove(Path, ignored);
  }
  Unlock();
}

// Both locks, although the write stream alone would do for the appender: a reader must not use
// the read stream while it is closed and reopened either.
bool CStreamRingFile::Open(const std::filesystem::path& path, int capacity) {
  std::scoped_lock lock(ReadLock, WriteLock);
  CloseStreams();
  OpenErrorText.clear();
  if (!Lock(path)) return false;
  // Unbuffered: an append goes to the file in one write, and a write that fails half-way leaves
  // nothing pending that a later flush would put where it no longer belongs.
  WriteStream.rdbuf()->pubsetbuf(nullptr, 0);
  WriteStream.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
  ReadStream.open(path, std::ios::binary | std::ios::in);
  if (!WriteStream.is_open() || !ReadStream.is_open()) {
    OpenErrorText = std::generic_category().message(errno);
    return false;
  }
  Path = path;
  RecordCount = 0;
  Capacity = capacity;
  AppendsStarted += std::numeric_limits<int>::max();  // no earlier snapshot's record is left
  return true;
}

void CStreamRingFile::Close() {
  std::scoped_lock lock(ReadLock, WriteLock);
  CloseStreams();
}

void CStreamRingFile::CloseStreams() {
  if (ReadStream.is_open()) ReadStream.close();
  if (WriteStream.is_open()) WriteStream.close();
}

bool CStreamRingFile::Append(const _STRUCT_ROHWERTE* records, int count, int* written) {
  if (written) *written = 0;
  std::lock_guard lock(WriteLock);
  const int position = WritePosition();
  // A block larger than the ring would overwrite itself and grow the file beyond the ring.
  if (position == kNoWritePosition || records == nullptr || count <= 0 || count > Capacity) {
    return false;
  }
  AppendsStarted += count;
  int done = 0;
  if (position + count > Capacity) {
    const int tail = Capacity - position;
    if (!Write(records, tail)) return false;
    WriteStream.seekp(0);
    done = tail;
  }
  if (!Write(records + done, count - done)) return false;
  RecordCount = std::min(RecordCount + count, Capacity);
  if (written) *written = count;
  return true;
}

bool CStreamRingFile::ReadAt(int start, _STRUCT_ROHWERTE* buffer, int count, int writePosition,
                             bool clamp) {
  std::lock_guard lock(ReadLock);
  const int recordCount = RecordCount;
  if (!ReadStream.is_open() || buffer == nullptr || recordCount <= 0) return false;
  if (clamp && start < 0) start = 0;
  if (!IsFull(recordCount)) {
    ReadStream.seekg(Bytes(start));
    return Read(buffer, count);
  }
  start += writePosition;
  // A start equal to the record count stays; it reads nothing from the tail and goes on at 0.
  if (start > recordCount) start -= recordCount;
  return ReadWrapping(start, buffer, count, recordCount);
}

bool CStreamRingFile::ReadWrapping(int start, _STRUCT_ROHWERTE* buffer, int count, int recordCount) {
  int done = 0;
  if (start + count > recordCount) {
    const int tail = recordCount - start;
    ReadStream.seekg(Bytes(start));
    if (!Read(buffer, tail)) return false;
    done = tail;
    start = 0;
  }
  ReadStream.seekg(Bytes(start));
  return Read(buffer + done, count - done);
}

RingSnapshot CStreamRingFile::TakeSnapshot() {
  std::lock_guard lock(WriteLock);
  return {RecordCount, WritePosition(), AppendsStarted};
}

SnapshotRead CStreamRingFile::ReadSnapshot(const RingSnapshot& snapshot, int start, _STRUCT_ROHWERTE* buffer,
                                           int count) {
  if (buffer == nullptr || start < 0 || count <= 0 || start + count > snapshot.RecordCount ||
      snapshot.WritePosition > Capacity) {
    return SnapshotRead::Failed;
  }
  bool read = false;
  {
    std::lock_guard lock(ReadLock);
    if (!ReadStream.is_open()) return SnapshotRead::Failed;
    // The snapshot decides where its records lie, whatever the ring holds now.
    const bool full = IsFull(snapshot.RecordCount);
    const int physical = full ? (snapshot.WritePosition + start) % Capacity : start;
    read = ReadWrapping(physical, buffer, count, full ? Capacity : snapshot.RecordCount);
  }
  // Appends first fill the free part of the ring, then overwrite the snapshot's records oldest first.
  const long long overwritten =
      AppendsStarted - snapshot.AppendsStarted - (Capacity - static_cast<long long>(snapshot.RecordCount));
  if (overwritten > start) return SnapshotRead::Overwritten;
  return read ? SnapshotRead::Read : SnapshotRead::Failed;
}

bool CStreamRingFile::ReadNewest(_STRUCT_ROHWERTE* buffer, int count, int* read,
                                 int writePosition) {
  if (read) *read = 0;
  std::lock_guard lock(ReadLock);
  const int recordCount = RecordCount;
  if (!ReadStream.is_open() || buffer == nullptr || recordCount <= 0) return false;
  ReadStream.seekg(Bytes(writePosition));
  int done = 0;
  int stepBack = std::min(count, recordCount);
  if (IsFull(recordCount) && stepBack > writePosition) {
    // The oldest of the wanted records sit in the file's tail.
    const int tail = std::min(stepBack - writePosition, count);
    ReadStream.seekg(-Bytes(tail), std::ios::end);
    if (!Read(buffer, tail)) return false;
    ReadStream.seekg(0);
    done = tail;
    stepBack = 0;
  }
  ReadStream.seekg(-Bytes(stepBack), std::ios::cur);
  if (!Read(buffer + done, count - done)) return false;
  if (read) *read = count;
  return true;
}

// The lock is taken before the file is emptied, on a descriptor of its own that lives as long as
// the ring names the file. Reopening the same file keeps the lock.
bool CStreamRingFile::Lock(const std::filesystem::path& path) {
  if (LockDescriptor >= 0 && path == Path) return true;
  Unlock();
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    OpenErrorText = std::generic_category().message(errno);
    return false;
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    OpenErrorText = errno == EWOULDBLOCK ? "another program records into it" : std::generic_category().message(errno);
    ::close(descriptor);
    return false;
  }
  LockDescriptor = descriptor;
  return true;
}

void CStreamRingFile::Unlock() {
  if (LockDescriptor < 0) return;
  ::close(LockDescriptor);
  LockDescriptor = -1;
}

int CStreamRingFile::GetWritePosition() {
  std::lock_guard lock(WriteLock);
  return WritePosition();
}

int CStreamRingFile::WritePosition() {
  if (!WriteStream.is_open()) return kNoWritePosition;
  const std::streamoff bytes = WriteStream.tellp();
  if (bytes < 0) return kNoWritePosition;
  return static_cast<int>(bytes / kRecordSize);
}

// A failed write or read clears the stream's error state, so that the next call can proceed.
bool CStreamRingFile::Write(const _STRUCT_ROHWERTE* records, int count) {
  if (WriteStream.write(reinterpret_cast<const char*>(records), Bytes(count)) &&
      WriteStream.flush()) {
    return true;
  }
  WriteStream.clear();
  return false;
}

bool CStreamRingFile::Read(_STRUCT_ROHWERTE* buffer, int count) {
  if (count >= 0 && ReadStream.read(reinterpret_cast<char*>(buffer), Bytes(count))) return true;
  ReadStream.clear();
  return false;
}

std::filesystem::path StreamFilePath(std::string_view directory, int channel) {
  constexpr char kSeparators[] = {'/', static_cast<char>(std::filesystem::path::preferred_separator),
                                  '\0'};
  std::string path(directory.substr(0, directory.find_last_not_of(kSeparators) + 1));
  path += static_cast<char>(std::filesystem::path::preferred_separator);
  path += "Talqstream" + std::to_string(channel + 1) + ".dat";
  return path;
}

bool OpenStreams(CStreamRingFile (&files)[2], std::string& streamDirectory, int maxSampleCount, std::string& error) {
  std::error_code ignored;
  if (!std::filesystem::is_directory(streamDirectory, ignored)) {
    streamDirectory = (std::filesystem::temp_directory_path(ignored) / "").string();
  }
  for (int channel : {0, 1}) {
    const std::filesystem::path path = StreamFilePath(streamDirectory, channel);
    if (!files[channel].Open(path, maxSampleCount)) {
      error = "The stream file " + path.string() + " cannot be opened: " + files[channel].OpenError() + ".";
      return false;
    }
  }
  return true;
}
