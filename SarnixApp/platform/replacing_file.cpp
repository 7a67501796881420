#include "SarnixApp/platform/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 16;

fs::path TemporaryNameBeside(const fs::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  fs::path temporary = target.parent_path() / ("." + target.filename().string());
  temporary += "." + std::to_string(random()) + ".tmp";
  return temporary;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const fs::path& target) {
  Discard();
  reason_.clear();
  std::error_code error;
  target_ = target;
  if (fs::is_symlink(fs::symlink_status(target, error))) {
    target_ = fs::weakly_canonical(target, error);
    if (error) return Fail(error.value());
  }
  // Not found is no error here: a new file is created.
  const fs::file_status existing = fs::status(target_, error);
  if (fs::exists(existing) && !fs::is_regular_file(existing)) {
    reason_ = "it is not a regular file";
    return false;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path temporary = TemporaryNameBeside(target_);
    // Exclusive: never opens a file or link that someone else put there under the same name.
    descriptor_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) {
      temporary_ = temporary;
      if (fs::exists(existing)) fs::permissions(temporary_, existing.permissions(), error);
      return true;
    }
    if (errno != EEXIST) break;
  }
  return Fail(errno);
}

bool ReplacingFile::Write(std::string_view bytes) {
  if (!IsOpen()) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (!IsOpen()) return false;
  // A full disk may show only when the data reaches it.
  if (::fsync(descriptor_) != 0) return Fail(errno);
  const int closed = ::close(descriptor_);
  descriptor_ = -1;
  if (closed != 0) return Fail(errno);
  std::error_code error;
  fs::rename(temporary_, target_, error);
  if (error) return Fail(error.value());
  temporary_.clear();
  return true;
}

void ReplacingFile::Discard() {
  Close();
  if (temporary_.empty()) return;
  std::error_code ignored;
  fs::remove(temporary_, ignored);
  temporary_.clear();
}

bool ReplacingFile::Fail(int error) {
  reason_ = std::generic_category().message(error);
  Discard();
  return false;
}

void ReplacingFile::Close() {
  if (descriptor_ < 0) return;
  ::close(descriptor_);
  descriptor_ = -1;
}
