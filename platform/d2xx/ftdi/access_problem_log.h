// Tells the user which udev rule is missing when a bridge cannot be opened for lack of permission.
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <utility>

namespace d2xx::ftdi {

class AccessProblemLog {
 public:
  explicit AccessProblemLog(std::ostream& out) : out_(out) {}

  // Writes one line per device: the adapter list is rebuilt every second and must not flood the
  // log.
  void NoteNoAccess(std::uint8_t bus, std::uint8_t address);

 private:
  std::mutex mutex_;
  std::ostream& out_;
  std::set<std::pair<std::uint8_t, std::uint8_t>> reported_;
};

}  // namespace d2xx::ftdi
