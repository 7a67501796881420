// Lines to a file descriptor (standard output), each written whole with its line end before the
// call returns, so a reader at the other end of a pipe sees every line as it comes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

class LineOutput {
 public:
  // The process must ignore SIGPIPE, so a reader that goes away shows as a failed write.
  explicit LineOutput(int descriptor) : descriptor_(descriptor) {}

  // From any thread. False once the reader has gone or a write failed; later lines are dropped.
  bool Write(std::string_view line);
  bool Closed() const { return closed_.load(); }
  // Why writing ended: empty while open and when the reader closed its end of a pipe (the
  // normal end of "| head"), else the system's text.
  std::string Failure() const;

 private:
  const int descriptor_;
  mutable std::mutex mutex_;
  std::string buffer_;
  int error_ = 0;
  std::atomic<bool> closed_{false};
};
