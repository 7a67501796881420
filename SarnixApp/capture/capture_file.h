// The capture file: a small header naming the chip, the SPI clock and the time base, then the
// captured samples as raw measured-value records (72 bytes each, the stream files' layout), in
// the order they were captured. The record count follows from the file's size, so a capture cut
// short by a crash or a full disk is still a whole file of what was captured.
//
// Header, little-endian, 64 bytes:
//   0  "SXCAPTUR"            8  u16 version (1)      10 u16 header size    12 u16 record size
//   14 u16 channel           16 u32 chip type        20 u32 SPI clock in Hz
//   24 u32 ns per time-stamp unit (1000: the records' TimeStamp counts microseconds)
//   28 u32 passes per block  32 f64 seconds per pass 40 i64 start, ms since 1970
//   48 16 bytes reserved, zero
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "SarnixApp/device/raw_values.h"

namespace capture {

struct CaptureHeader {
  std::uint16_t channel = 0;
  std::uint32_t chipType = 0;
  std::uint32_t clockHz = 0;
  std::uint32_t nanosecondsPerTick = 1000;
  std::uint32_t passesPerBlock = 0;
  double passSeconds = 0.0;
  std::int64_t startedMs = 0;
};

inline constexpr std::size_t kCaptureHeaderSize = 64;

// Appends records to a new capture file. Every failure leaves the file closed and holding the
// header and every record appended before, whole; ErrorText says why.
class CaptureWriter {
 public:
  CaptureWriter() = default;
  ~CaptureWriter() { Close(); }
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  // Creates (or empties) the file at `path` (not through a symbolic link) and writes the header.
  bool Create(const std::filesystem::path& path, const CaptureHeader& header);
  bool Append(const _STRUCT_ROHWERTE* records, std::size_t count);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }
  std::uint64_t RecordCount() const { return records_; }
  const std::string& ErrorText() const { return error_; }

 private:
  bool Fail(const std::string& what, int error);

  int descriptor_ = -1;
  std::filesystem::path path_;
  std::uint64_t records_ = 0;
  std::string error_;
};

// Reads a capture file: its header and records by index.
class CaptureReader {
 public:
  CaptureReader() = default;
  ~CaptureReader();
  CaptureReader(const CaptureReader&) = delete;
  CaptureReader& operator=(const CaptureReader&) = delete;

  // False with ErrorText when the file is missing or is no capture file; a trailing partial record
  // is ignored.
  bool Open(const std::filesystem::path& path);
  const CaptureHeader& Header() const { return header_; }
  std::uint64_t RecordCount() const { return records_; }
  const std::filesystem::path& Path() const { return path_; }
  bool Read(std::uint64_t start, _STRUCT_ROHWERTE* records, std::size_t count) const;
  const std::string& ErrorText() const { return error_; }

 private:
  int descriptor_ = -1;
  std::filesystem::path path_;
  CaptureHeader header_;
  std::uint64_t records_ = 0;
  std::string error_;
};

}  // namespace capture
