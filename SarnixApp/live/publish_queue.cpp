#include "SarnixApp/live/publish_queue.h"

#include <utility>

bool PublishQueue::Push(OutgoingMessage message) {
  const bool full = messages_.size() >= capacity_;
  if (full) {
    messages_.pop_front();
    ++dropped_;
  }
  messages_.push_back(std::move(message));
  return !full;
}

OutgoingMessage PublishQueue::Pop() {
  OutgoingMessage message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

void PublishQueue::PutBack(OutgoingMessage message) {
  if (messages_.size() >= capacity_) {
    ++dropped_;  // the put-back message is the oldest of all
    return;
  }
  messages_.push_front(std::move(message));
}

void PublishQueue::DropAll() {
  dropped_ += messages_.size();
  messages_.clear();
}
