// Record of every transfer on every emulated channel: an in-process tap and an optional text file.
#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct TraceEntry {
  char channel = 'A';     // 'A' or 'B'
  char direction = 'W';   // 'W' written to the adapter, 'R' read from it
  std::vector<std::uint8_t> bytes;

  // "A W 82 00 FF": channel, direction and the bytes in upper-case hex.
  std::string ToLine() const;
};

class BusTap {
 public:
  void Record(char channel, char direction, const std::uint8_t* data, std::size_t size);

  // The in-process record is off by default so that a long run does not grow without bound.
  void SetRecording(bool on);

  // Appends every further transfer to `path` as one line; an empty path stops the file trace.
  bool OpenFile(const std::string& path);

  std::vector<TraceEntry> Entries() const;
  // Entries of one channel and direction, oldest first.
  std::vector<TraceEntry> Entries(char channel, char direction) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  bool recording_ = false;
  std::vector<TraceEntry> entries_;
  std::ofstream file_;
};

}  // namespace sim
