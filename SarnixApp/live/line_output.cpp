#include "SarnixApp/live/line_output.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

bool LineOutput::Write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  buffer_.assign(line);
  buffer_ += '\n';
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t written = ::write(descriptor_, buffer_.data() + done, buffer_.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      closed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::string LineOutput::Failure() const {
  std::lock_guard lock(mutex_);
  if (error_ == 0 || error_ == EPIPE) return {};
  return std::generic_category().message(error_);
}
