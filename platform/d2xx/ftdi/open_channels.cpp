#include "platform/d2xx/ftdi/open_channels.h"

namespace d2xx::ftdi {

OpenChannels::Hold::Hold(std::shared_ptr<OpenChannels> channels, const ChannelLocation& location)
    : channels_(std::move(channels)), location_(location) {
  std::lock_guard lock(channels_->mutex_);
  channels_->open_.insert(location_);
}

OpenChannels::Hold::~Hold() {
  std::lock_guard lock(channels_->mutex_);
  channels_->open_.erase(channels_->open_.find(location_));
}

std::uint8_t OpenChannels::ChannelsOf(std::uint8_t bus, std::uint8_t address) const {
  std::lock_guard lock(mutex_);
  std::uint8_t channels = 0;
  for (const ChannelLocation& location : open_) {
    if (location.bus == bus && location.address == address && location.channel < 8) {
      channels |= static_cast<std::uint8_t>(1u << location.channel);
    }
  }
  return channels;
}

}  // namespace d2xx::ftdi
