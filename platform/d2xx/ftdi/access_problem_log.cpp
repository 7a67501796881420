/*
 * Writes the permission hint once per bus and address pair, under a lock.
 */
#include "platform/d2xx/ftdi/access_problem_log.h"

namespace d2xx::ftdi {

void AccessProblemLog::NoteNoAccess(std::uint8_t bus, std::uint8_t address) {
  std::lock_guard lock(mutex_);
  // A false second means the pair was noted before, so nothing is written again.
  if (!reported_.emplace(bus, address).second) {
    return;
  }
  out_ << "sarnix: no permission to open the FTDI USB bridge on bus " << unsigned{bus}
       << ", address " << unsigned{address}
       << "; install the udev rule 60-sarnix.rules (see USB access in the user guide) and plug the adapter in again"
       << std::endl;
}

}  // namespace d2xx::ftdi
