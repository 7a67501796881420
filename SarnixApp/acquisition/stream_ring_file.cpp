#include "SarnixApp/acquisition/stream_ring_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

off_t Bytes(int records) { return static_cast<off_t>(records) * CStreamRingFile::kRecordSize; }

void CloseDescriptor(int& descriptor) {
  if (descriptor < 0) return;
  ::close(descriptor);
  descriptor = -1;
}

}  // namespace

CStreamRingFile::~CStreamRingFile() {
  Close();
  if (!Path.empty()) {
    // Emptied before the delete, so that a file the system refuses to delete keeps no recording.
    static_cast<void>(::truncate(Path.c_str(), 0));
    std::error_code ignored;
    std::filesystem::remove(Path, ignored);
  }
  Unlock();
}

// Both locks, although the writing descriptor alone would do for the appender: a reader must not
// use the reading descriptor while it is closed and reopened either.
bool CStreamRingFile::Open(const std::filesystem::path& path, int capacity) {
  std::scoped_lock lock(ReadLock, WriteLock);
  CloseStreams();
  OpenErrorText.clear();
  if (!Lock(path)) return false;
  WriteDescriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  NextWriteIndex = 0;  // the file is empty now
  if (WriteDescriptor >= 0) {
    // Reads leave the access time alone: the value calculation reads every tick, and each read of
    // a file written since the last one would write its inode again. Only the file's owner may ask.
    ReadDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (ReadDescriptor < 0 && errno == EPERM) ReadDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (WriteDescriptor < 0 || ReadDescriptor < 0) {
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
  CloseDescriptor(ReadDescriptor);
  CloseDescriptor(WriteDescriptor);
}

// A failed write leaves the write position where that write began, so the next append writes
// over what it left half done.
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
    if (!Write(position, records, tail)) return false;
    NextWriteIndex = 0;
    done = tail;
  }
  if (!Write(NextWriteIndex, records + done, count - done)) return false;
  NextWriteIndex += count - done;
  RecordCount = std::min(RecordCount + count, Capacity);
  if (written) *written = count;
  return true;
}

bool CStreamRingFile::ReadAt(int start, _STRUCT_ROHWERTE* buffer, int count, int writePosition,
                             bool clamp) {
  std::lock_guard lock(ReadLock);
  const int recordCount = RecordCount;
  if (ReadDescriptor < 0 || buffer == nullptr || recordCount <= 0) return false;
  if (clamp && start < 0) start = 0;
  if (!IsFull(recordCount)) return Read(start, buffer, count);
  start += writePosition;
  // A start equal to the record count stays; it reads nothing from the tail and goes on at 0.
  if (start > recordCount) start -= recordCount;
  return ReadWrapping(start, buffer, count, recordCount);
}

bool CStreamRingFile::ReadWrapping(int start, _STRUCT_ROHWERTE* buffer, int count, int recordCount) {
  int done = 0;
  if (start + count > recordCount) {
    const int tail = recordCount - start;
    if (!Read(start, buffer, tail)) return false;
    done = tail;
    start = 0;
  }
  return Read(start, buffer + done, count - done);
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
    if (ReadDescriptor < 0) return SnapshotRead::Failed;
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
  if (ReadDescriptor < 0 || buffer == nullptr || recordCount <= 0) return false;
  int done = 0;
  int start = writePosition - std::min(count, recordCount);
  if (IsFull(recordCount) && start < 0) {
    // The oldest of the wanted records sit in the file's tail.
    const int tail = std::min(-start, count);
    if (!Read(recordCount - tail, buffer, tail)) return false;
    done = tail;
    start = 0;
  }
  if (!Read(start, buffer + done, count - done)) return false;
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

bool CStreamRingFile::Write(int index, const _STRUCT_ROHWERTE* records, int count) {
  const auto* bytes = reinterpret_cast<const char*>(records);
  const off_t offset = Bytes(index);
  const off_t size = Bytes(count);
  for (off_t done = 0; done < size;) {
    const ssize_t wrote = ::pwrite(WriteDescriptor, bytes + done, static_cast<std::size_t>(size - done), offset + done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += wrote;
  }
  return true;
}

// A read before the file's start or past its end fails.
bool CStreamRingFile::Read(int index, _STRUCT_ROHWERTE* buffer, int count) {
  if (index < 0 || count < 0) return false;
  auto* bytes = reinterpret_cast<char*>(buffer);
  const off_t offset = Bytes(index);
  const off_t size = Bytes(count);
  for (off_t done = 0; done < size;) {
    const ssize_t got = ::pread(ReadDescriptor, bytes + done, static_cast<std::size_t>(size - done), offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += got;
  }
  return true;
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
