// The values waiting for the broker, oldest first. The queue is bounded: a value that finds it
// full pushes out the oldest one, which is counted as dropped, so what reaches the broker after
// an outage is the newest stretch without a gap inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct OutgoingMessage {
  std::string topic;
  std::string payload;
  bool retain = false;
};

// Not thread-safe: its owner keeps it under its own lock.
class PublishQueue {
 public:
  explicit PublishQueue(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  // False when the oldest message had to make room.
  bool Push(OutgoingMessage message);
  // Precondition: not empty.
  OutgoingMessage Pop();
  // A message that could not be sent goes back to the front; it is never counted twice, and when
  // the queue has filled up meanwhile the oldest is dropped.
  void PutBack(OutgoingMessage message);
  // Counts everything still waiting as dropped and empties the queue.
  void DropAll();

  bool Empty() const { return messages_.empty(); }
  std::size_t Size() const { return messages_.size(); }
  std::size_t Capacity() const { return capacity_; }
  std::uint64_t Dropped() const { return dropped_; }

 private:
  const std::size_t capacity_;
  std::deque<OutgoingMessage> messages_;
  std::uint64_t dropped_ = 0;
};
