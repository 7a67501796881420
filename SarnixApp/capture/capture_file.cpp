/*
 * Writes and reads capture files. Encode and Decode turn a CaptureHeader into the fixed 64-byte
 * header and back, at fixed offsets, and on reading they check the magic, version, header size and
 * record size. CaptureWriter::Create truncates the file and writes the header. Append writes whole
 * arrays of records, and when a write fails it cuts the file back to the last whole record. Fail
 * records the message and closes the descriptor. CaptureReader::Open checks the header and works
 * out the record count from the file size, and Read uses pread at computed offsets.
 */
#include "SarnixApp/capture/capture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace capture {
namespace {

constexpr std::array<char, 8> kMagic = {'S', 'X', 'C', 'A', 'P', 'T', 'U', 'R'};
constexpr std::uint16_t kVersion = 1;
// Written into the header and checked by Decode, so a file whose record layout differs from this
// build's is refused.
constexpr std::size_t kRecordSize = sizeof(_STRUCT_ROHWERTE);

using HeaderBytes = std::array<std::uint8_t, kCaptureHeaderSize>;

template <typename T>
void Put(HeaderBytes& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);  // the platforms we build for are little-endian
}

template <typename T>
T Get(const HeaderBytes& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

HeaderBytes Encode(const CaptureHeader& h) {
  // Value-initialised, so the reserved bytes 48 to 63 are written as zero.
  HeaderBytes bytes{};
  std::memcpy(bytes.data(), kMagic.data(), kMagic.size());
  Put<std::uint16_t>(bytes, 8, kVersion);
  Put<std::uint16_t>(bytes, 10, kCaptureHeaderSize);
  Put<std::uint16_t>(bytes, 12, kRecordSize);
  Put<std::uint16_t>(bytes, 14, h.channel);
  Put<std::uint32_t>(bytes, 16, h.chipType);
  Put<std::uint32_t>(bytes, 20, h.clockHz);
  Put<std::uint32_t>(bytes, 24, h.nanosecondsPerTick);
  Put<std::uint32_t>(bytes, 28, h.passesPerBlock);
  Put<double>(bytes, 32, h.passSeconds);
  Put<std::int64_t>(bytes, 40, h.startedMs);
  return bytes;
}

bool Decode(const HeaderBytes& bytes, CaptureHeader& h) {
  if (std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0 || Get<std::uint16_t>(bytes, 8) != kVersion ||
      Get<std::uint16_t>(bytes, 10) != kCaptureHeaderSize || Get<std::uint16_t>(bytes, 12) != kRecordSize) {
    return false;
  }
  h.channel = Get<std::uint16_t>(bytes, 14);
  h.chipType = Get<std::uint32_t>(bytes, 16);
  h.clockHz = Get<std::uint32_t>(bytes, 20);
  h.nanosecondsPerTick = Get<std::uint32_t>(bytes, 24);
  h.passesPerBlock = Get<std::uint32_t>(bytes, 28);
  h.passSeconds = Get<double>(bytes, 32);
  h.startedMs = Get<std::int64_t>(bytes, 40);
  // A file with a zero time-stamp unit counts as no capture file.
  return h.nanosecondsPerTick > 0;
}

// Writes all of `size` bytes; errno tells why not.
bool WriteAll(int descriptor, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    // A write interrupted by a signal is retried.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns zero without an errno is reported as a full disk, so Fail has a
      // reason to show.
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool CaptureWriter::Create(const std::filesystem::path& path, const CaptureHeader& header) {
  // The writer can be reused: any earlier file is closed, and the count and error are reset before
  // the new file is opened.
  Close();
  error_.clear();
  records_ = 0;
  path_ = path;
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and O_TRUNC
  // empties an existing file.
  descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (descriptor_ < 0) return Fail("cannot create", errno);
  const HeaderBytes bytes = Encode(header);
  if (!WriteAll(descriptor_, bytes.data(), bytes.size())) return Fail("cannot write the header of", errno);
  return true;
}

bool CaptureWriter::Append(const _STRUCT_ROHWERTE* records, std::size_t count) {
  if (descriptor_ < 0) return false;
  if (!WriteAll(descriptor_, records, count * kRecordSize)) {
    // errno is saved first because ftruncate may overwrite it. For example, after 10 whole 72-byte
    // records the file is cut back to 64 + 720 = 784 bytes.
    const int error = errno;
    // A partly written record would pass for a sample: the file ends after the last whole one.
    const bool trimmed = ::ftruncate(descriptor_, static_cast<off_t>(kCaptureHeaderSize + records_ * kRecordSize)) == 0;
    return Fail(trimmed ? "cannot write to" : "cannot write to (a partial record remains at the end of)", error);
  }
  // Counts only records written in full, which is what the truncation offset depends on.
  records_ += count;
  return true;
}

void CaptureWriter::Close() {
  if (descriptor_ < 0) return;
  // A close error is kept only when no earlier error was recorded, so the first cause is the one
  // reported.
  if (::close(descriptor_) != 0 && error_.empty()) error_ = "closing " + path_.string() + " failed: " + std::strerror(errno);
  descriptor_ = -1;
}

bool CaptureWriter::Fail(const std::string& what, int error) {
  // Closing here makes every later Append return false at once.
  error_ = what + " " + path_.string() + ": " + std::strerror(error);
  Close();
  return false;
}

CaptureReader::~CaptureReader() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool CaptureReader::Open(const std::filesystem::path& path) {
  if (descriptor_ >= 0) ::close(descriptor_);
  path_ = path;
  records_ = 0;
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0) {
    error_ = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  HeaderBytes bytes{};
  struct stat status {};
  // A non-regular file, or one shorter than the 64-byte header, is refused before Decode runs.
  if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::pread(descriptor_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) || !Decode(bytes, header_)) {
    error_ = path.string() + " is not a capture file";
    ::close(descriptor_);
    descriptor_ = -1;
    return false;
  }
  // The integer division drops a trailing partial record. For example, 64 + 2·72 + 30 bytes gives
  // 2 records.
  records_ = (static_cast<std::uint64_t>(status.st_size) - kCaptureHeaderSize) / kRecordSize;
  return true;
}

bool CaptureReader::Read(std::uint64_t start, _STRUCT_ROHWERTE* records, std::size_t count) const {
  if (descriptor_ < 0 || start + count > records_) return false;
  const std::size_t size = count * kRecordSize;
  const auto offset = static_cast<off_t>(kCaptureHeaderSize + start * kRecordSize);
  // pread takes its own offset and does not move a file position, which is why Read can be const.
  return ::pread(descriptor_, records, size, offset) == static_cast<ssize_t>(size);
}

}  // namespace capture
