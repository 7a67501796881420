#include "simulator/usb_in_pipe.h"

#include <algorithm>
#include <cmath>

namespace sim {

void UsbInPipe::Produce(std::uint8_t byte, double at) { inBridge_.push_back({byte, at}); }

void UsbInPipe::Flush(double at) {
  flushUpTo_ = inBridge_.size();
  flushAt_ = at;
}

UsbInPipe::Packet UsbInPipe::NextPacket(double horizon) const {
  if (inBridge_.empty()) return {};
  const std::size_t window = std::min(packetData_, inBridge_.size());
  if (flushUpTo_ > 0) return {flushAt_, std::min(flushUpTo_, window)};
  // The first tick of the latency timer after the first byte came in.
  const double first = inBridge_.front().at;
  double tick = first;
  if (latency_ > 0.0) {
    tick = first <= timerStart_ ? timerStart_ + latency_
                                : timerStart_ + latency_ * std::ceil((first - timerStart_) / latency_);
  }
  if (window == packetData_ && inBridge_[window - 1].at <= tick) return {inBridge_[window - 1].at, window};
  // Counting what goes with the timer is only worth it once the packet leaves.
  if (tick > horizon) return {tick, 0};
  std::size_t size = 0;
  while (size < window && inBridge_[size].at <= tick) ++size;
  return {tick, size};
}

void UsbInPipe::Pack(double horizon) {
  for (Packet packet = NextPacket(horizon); packet.size > 0 && packet.at <= horizon; packet = NextPacket(horizon)) {
    // A full driver queue takes the packet only once the host has read enough.
    if (packet.size > HostRoom()) return;
    for (std::size_t i = 0; i < packet.size; ++i) host_.push_back({inBridge_[i].value, packet.at});
    inBridge_.erase(inBridge_.begin(), inBridge_.begin() + static_cast<std::ptrdiff_t>(packet.size));
    flushUpTo_ -= std::min(flushUpTo_, packet.size);
    timerStart_ = packet.at;
  }
}

std::size_t UsbInPipe::Available(double now) const {
  const auto arrived = std::upper_bound(host_.begin(), host_.end(), now,
                                        [](double time, const Byte& byte) { return time < byte.at; });
  return static_cast<std::size_t>(arrived - host_.begin());
}

void UsbInPipe::Take(std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) data[i] = host_[i].value;
  host_.erase(host_.begin(), host_.begin() + static_cast<std::ptrdiff_t>(count));
}

double UsbInPipe::ArrivalOf(std::size_t count) const {
  if (count == 0) return 0.0;
  if (count <= host_.size()) return host_[count - 1].at;
  // Beyond what is on its way: the packet the bridge sends next, as a time to look again; one
  // that waits for room in the queue comes no earlier than the bytes before it.
  const Packet next = NextPacket(kNever);
  const double queued = host_.empty() ? 0.0 : host_.back().at;
  return next.size > 0 ? std::max(next.at, queued) : (host_.empty() ? kNever : queued);
}

void UsbInPipe::Clear(double now) {
  inBridge_.clear();
  host_.clear();
  flushUpTo_ = 0;
  timerStart_ = now;
}

}  // namespace sim
