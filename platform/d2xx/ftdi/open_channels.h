// The channels this program holds open. The kernel shows every channel claimed through libusb as
// bound to "usbfs", whichever program claimed it; this record tells our own from another's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "platform/d2xx/ftdi/channel_records.h"

namespace d2xx::ftdi {

class OpenChannels {
 public:
  // Notes a channel open for as long as it lives.
  class Hold {
   public:
    Hold(std::shared_ptr<OpenChannels> channels, const ChannelLocation& location);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    std::shared_ptr<OpenChannels> channels_;
    ChannelLocation location_;
  };

  // Bit n set: this program holds channel n of the device at `bus` and `address`.
  std::uint8_t ChannelsOf(std::uint8_t bus, std::uint8_t address) const;

 private:
  mutable std::mutex mutex_;
  std::multiset<ChannelLocation> open_;
};

}  // namespace d2xx::ftdi
