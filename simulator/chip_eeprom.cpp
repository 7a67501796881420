#include "simulator/chip_eeprom.h"

namespace sim {

void ChipEeprom::Reset() {
  data_ = 0;
  address_ = 0;
  opcode_ = kIdle;
  status_ = 0;
  pending_ = kIdle;
  busyUntil_ = 0.0;
}

void ChipEeprom::Settle() {
  if (pending_ == kIdle || clock_() < busyUntil_) return;
  if (pending_ == kRead) {
    data_ = bytes_[pendingAddress_];
  } else {
    bytes_[pendingAddress_] = pendingData_;
  }
  pending_ = kIdle;
  status_ &= static_cast<std::uint8_t>(~kBusy);
}

std::uint32_t ChipEeprom::ReadAccessWord() {
  Settle();
  return data_ | (static_cast<std::uint32_t>(status_) << 8) |
         (static_cast<std::uint32_t>(opcode_) << 16);
}

void ChipEeprom::WriteAccessByte(std::uint8_t offset, std::uint8_t value) {
  Settle();
  switch (offset) {
    case 0:
      data_ = value;
      break;
    case 1:
      address_ = value;
      break;
    case 2:
      opcode_ = value;
      Start(value);
      break;
    default:
      break;
  }
}

void ChipEeprom::Start(std::uint8_t opcode) {
  const bool busy = (status_ & kBusy) != 0;
  switch (opcode) {
    case kIdle:
      status_ &= static_cast<std::uint8_t>(~kWriteEnabled);
      return;
    case kWriteEnable:
      status_ |= kWriteEnabled;
      return;
    case kRead:
    case kWrite:
      if (busy || (opcode == kWrite && ((status_ & kWriteEnabled) == 0 || writeProtected_))) {
        status_ |= kRefused;
        return;
      }
      status_ = static_cast<std::uint8_t>((status_ | kBusy) & ~kRefused);
      pending_ = opcode;
      pendingAddress_ = address_;
      pendingData_ = data_;
      busyUntil_ = clock_() + (opcode == kRead ? kReadSeconds : kWriteSeconds);
      return;
    default:
      status_ |= kRefused;
      return;
  }
}

}  // namespace sim
