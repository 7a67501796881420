// The way of the MPSSE engine's answers to the host: the bridge's transmit buffer, the USB packets
// it sends and the driver's receive queue on the host.
//
// The bridge sends a packet as soon as it holds a packet's worth of data, when a send-immediate
// command asks for it, or when its latency timer runs out; the timer restarts with every packet.
// The driver fetches packets while its queue has room for them. Bytes that neither can hold stay
// in the bridge, and once its buffer is full the engine stops clocking (MpsseEngine::AnswerSink).
//
// The engine runs ahead of the wall clock (a write is carried out at once, its bus time lying in
// the future), so every byte carries the time it arrives at the host; the host sees it from then.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>

namespace sim {

class UsbInPipe {
 public:
  static constexpr double kNever = std::numeric_limits<double>::infinity();

  // `transmitBuffer`: the bridge's buffer towards the host; `packetData`: data bytes per USB
  // packet (its size less the two status bytes).
  UsbInPipe(std::size_t transmitBuffer, std::size_t packetData)
      : transmitBuffer_(transmitBuffer), packetData_(packetData) {}

  void SetLatency(double seconds) { latency_ = seconds; }
  // The driver's receive queue holds at most this many bytes (its USB transfer size).
  // It always takes a whole packet.
  void SetHostQueueLimit(std::size_t bytes) { hostLimit_ = std::max(bytes, packetData_); }

  // A byte clocked in at bus time `at`; times never go backwards.
  void Produce(std::uint8_t byte, double at);
  // A send-immediate at bus time `at`: what the bridge holds leaves now.
  void Flush(double at);
  // Sends the packets that are complete once nothing more can be produced before `horizon`.
  void Pack(double horizon);
  // Whether the bridge's own buffer has no room left.
  bool BridgeFull() const { return inBridge_.size() >= transmitBuffer_; }

  // Bytes the host can read at `now`.
  std::size_t Available(double now) const;
  // Takes `count` of the available bytes.
  void Take(std::uint8_t* data, std::size_t count);
  // When the host will have at least `count` bytes if nothing more is produced and nothing is
  // read; kNever if not.
  double ArrivalOf(std::size_t count) const;

  // A purge of the receive side, or a reset: nothing produced remains anywhere; the latency timer
  // restarts at `now`.
  void Clear(double now);

 private:
  struct Byte {
    std::uint8_t value;
    double at;  // produced (in the bridge) or arrived (at the host)
  };
  struct Packet {
    double at = kNever;
    std::size_t size = 0;
  };
  // The next packet from the bytes in the bridge, if no more came: when it leaves and its size
  // (the size only if it leaves by `horizon`, else 0).
  Packet NextPacket(double horizon) const;
  std::size_t HostRoom() const { return hostLimit_ > host_.size() ? hostLimit_ - host_.size() : 0; }

  const std::size_t transmitBuffer_;
  const std::size_t packetData_;
  double latency_ = 0.016;
  std::size_t hostLimit_ = 4096;
  double timerStart_ = 0.0;      // when the latency timer last restarted
  std::size_t flushUpTo_ = 0;    // the first this many bytes in the bridge leave at flushAt_
  double flushAt_ = 0.0;
  std::deque<Byte> inBridge_;
  std::deque<Byte> host_;
};

}  // namespace sim
