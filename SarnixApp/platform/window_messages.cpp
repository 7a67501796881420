/*
 * Maps message names to handlers and runs each handler on the object's own thread: Post always
 * queues it, while Send runs it at once or blocks a caller on another thread.
 */
#include "SarnixApp/platform/window_messages.h"

#include <QMetaObject>
#include <QThread>

// Calling again for the same name replaces its handler.
void MessageTarget::On(std::string_view message, Handler handler) { handlers_[message] = std::move(handler); }

void MessageTarget::Deliver(std::string_view message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (const auto it = handlers_.find(message); it != handlers_.end() && it->second) it->second(wparam, lparam);
}

void MessageTarget::Post(std::string_view message, std::uintptr_t wparam, std::intptr_t lparam) {
  // Queued with this object as context: a message still queued when the target dies is dropped.
  QMetaObject::invokeMethod(this, [this, message, wparam, lparam] { Deliver(message, wparam, lparam); },
                            Qt::QueuedConnection);
}

void MessageTarget::Send(std::string_view message, std::uintptr_t wparam, std::intptr_t lparam) {
  // Runs directly here, because a blocking queued call into the caller's own thread would wait for
  // itself.
  if (QThread::currentThread() == thread()) {
    Deliver(message, wparam, lparam);
    return;
  }
  QMetaObject::invokeMethod(this, [this, message, wparam, lparam] { Deliver(message, wparam, lparam); },
                            Qt::BlockingQueuedConnection);
}
