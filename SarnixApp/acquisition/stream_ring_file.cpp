#include "SarnixApp/acquisition/stream_ring_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "SarnixApp/acquisition/stream_location.h"

namespace {

off_t Bytes(int records) { return static_cast<off_t>(records) * CStreamRingFile::kRecordSize; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Why an existing file is no stream file a ring may take over, or nothing.
std::string NotAStreamFile(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (status.st_uid != ::geteuid()) return "it belongs to another user";
  if (status.st_nlink != 1) return "it has further names (hard links)";
  if (status.st_size % CStreamRingFile::kRecordSize != 0) return "it is not a stream file";
  return {};
}

}  // namespace

StreamFileClaim::StreamFileClaim(StreamFileClaim&& other) noexcept
    : FilePath(std::move(other.FilePath)),
      Descriptor(std::exchange(other.Descriptor, -1)),
      Created(other.Created) {}

StreamFileClaim& StreamFileClaim::operator=(StreamFileClaim&& other) noexcept {
  if (this != &other) {
    Release();
    FilePath = std::move(other.FilePath);
    Descriptor = std::exchange(other.Descriptor, -1);
    Created = other.Created;
  }
  return *this;
}

bool StreamFileClaim::Take(const std::filesystem::path& path, std::string& error) {
  Release();
  int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool created = descriptor >= 0;
  // Not blocking: a FIFO planted under the name must not hold up the program.
  if (!created && errno == EEXIST) descriptor = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = errno == ELOOP ? "it is a symbolic link" : std::generic_category().message(errno);
    return false;
  }
  struct stat status {};
  std::string refusal = ::fstat(descriptor, &status) != 0 ? std::generic_category().message(errno)
                        : created                          ? std::string()
                                                           : NotAStreamFile(status);
  if (refusal.empty() && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    refusal = errno == EWOULDBLOCK ? "another program records into it" : std::generic_category().message(errno);
  }
  if (!refusal.empty()) {
    if (created) ::unlink(path.c_str());
    ::close(descriptor);
    error = refusal;
    return false;
  }
  // Reads leave the access time alone: the value calculation reads every tick, and each read of a
  // file written since the last one would write its inode again.
  static_cast<void>(::fcntl(descriptor, F_SETFL, O_NOATIME));
  FilePath = path;
  Descriptor = descriptor;
  Created = created;
  return true;
}

void StreamFileClaim::Release() {
  if (Created) {
    Remove();
  } else if (Descriptor >= 0) {
    ::close(std::exchange(Descriptor, -1));
  }
}

void StreamFileClaim::Remove() {
  if (Descriptor < 0) return;
  // Emptied before the name goes, so that a file the system refuses to delete keeps no recording.
  static_cast<void>(::ftruncate(Descriptor, 0));
  struct stat mine {};
  struct stat named {};
  if (::fstat(Descriptor, &mine) == 0 && ::lstat(FilePath.c_str(), &named) == 0 && SameFile(mine, named)) {
    ::unlink(FilePath.c_str());
  }
  ::close(std::exchange(Descriptor, -1));
}

CStreamRingFile::~CStreamRingFile() { File.Remove(); }

bool CStreamRingFile::Open(const std::filesystem::path& path, int capacity) {
  StreamFileClaim claim;
  if (!(File.Held() && File.Path() == path) && !claim.Take(path, OpenErrorText)) return false;
  return Open(std::move(claim), capacity);
}

// Both locks, although the appender's alone would do for the write position: a reader must not
// read a file that is being emptied either.
bool CStreamRingFile::Open(StreamFileClaim claim, int capacity) {
  std::scoped_lock lock(ReadLock, WriteLock);
  OpenErrorText.clear();
  const int descriptor = claim.Held() ? claim.FileDescriptor() : File.FileDescriptor();
  if (descriptor < 0 || ::ftruncate(descriptor, 0) != 0) {
    OpenErrorText = descriptor < 0 ? "the file was never opened" : std::generic_category().message(errno);
    return false;
  }
  if (claim.Held()) {
    File.Remove();
    File = std::move(claim);
  }
  Streaming = true;
  NextWriteIndex = 0;  // the file is empty now
  RecordCount = 0;
  Capacity = capacity;
  AppendsStarted += std::numeric_limits<int>::max();  // no earlier snapshot's record is left
  return true;
}

void CStreamRingFile::Close() {
  std::scoped_lock lock(ReadLock, WriteLock);
  Streaming = false;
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
  if (!Streaming || buffer == nullptr || recordCount <= 0) return false;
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
    if (!Streaming) return SnapshotRead::Failed;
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
  if (!Streaming || buffer == nullptr || recordCount <= 0) return false;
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

int CStreamRingFile::GetWritePosition() {
  std::lock_guard lock(WriteLock);
  return WritePosition();
}

bool CStreamRingFile::Write(int index, const _STRUCT_ROHWERTE* records, int count) {
  const auto* bytes = reinterpret_cast<const char*>(records);
  const off_t offset = Bytes(index);
  const off_t size = Bytes(count);
  for (off_t done = 0; done < size;) {
    const ssize_t wrote = ::pwrite(File.FileDescriptor(), bytes + done, static_cast<std::size_t>(size - done), offset + done);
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
    const ssize_t got = ::pread(File.FileDescriptor(), bytes + done, static_cast<std::size_t>(size - done), offset + done);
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

bool OpenStreams(CStreamRingFile (&files)[2], std::string& streamDirectory, std::string_view adapterSerial,
                 int maxSampleCount, std::string& error) {
  std::filesystem::path directory;
  if (!ResolveStreamDirectory(streamDirectory, adapterSerial, directory, error)) return false;
  if (directory != std::filesystem::path(streamDirectory)) streamDirectory.clear();
  // Both files are taken first: a recorder that holds one of them keeps both.
  StreamFileClaim claims[2];
  for (int channel : {0, 1}) {
    const std::filesystem::path path = StreamFilePath(directory.string(), channel);
    std::string why;
    if (files[channel].FilePath() != path && !claims[channel].Take(path, why)) {
      error = "The stream file " + path.string() + " cannot be opened: " + why + ".";
      return false;
    }
  }
  for (int channel : {0, 1}) {
    if (!files[channel].Open(std::move(claims[channel]), maxSampleCount)) {
      error = "The stream file " + StreamFilePath(directory.string(), channel).string() +
              " cannot be opened: " + files[channel].OpenError() + ".";
      return false;
    }
  }
  return true;
}
