#include "simulator/bus_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

std::string TraceEntry::ToLine() const {
  std::string line{channel, ' ', direction};
  char hex[4];
  for (const std::uint8_t byte : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", byte);
    line += hex;
  }
  return line;
}

void BusTap::Record(char channel, char direction, const std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  if (!recording_ && !file_.is_open()) return;
  TraceEntry entry{channel, direction, std::vector<std::uint8_t>(data, data + size)};
  if (file_.is_open() && !(file_ << entry.ToLine() << '\n' << std::flush)) {
    // Said once: a trace that stops part-way must not pass for the whole bus traffic.
    std::fprintf(stderr, "sarnix: the bus trace stops here: it cannot be written (%s)\n", std::strerror(errno));
    file_.close();
  }
  if (recording_) entries_.push_back(std::move(entry));
}

void BusTap::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

bool BusTap::OpenFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  file_.close();
  if (path.empty()) return true;
  file_.open(path, std::ios::out | std::ios::app);
  return file_.is_open();
}

std::vector<TraceEntry> BusTap::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<TraceEntry> BusTap::Entries(char channel, char direction) const {
  std::lock_guard lock(mutex_);
  std::vector<TraceEntry> matching;
  for (const auto& entry : entries_) {
    if (entry.channel == channel && entry.direction == direction) matching.push_back(entry);
  }
  return matching;
}

void BusTap::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace sim
