// A file that replaces its target only when it is complete: it is written under a temporary name
// beside the target and renamed into place by Commit, so a failed or abandoned write never damages
// what stood at the target. A target that is a symbolic link stays a link: the file it points to is
// replaced, keeping its permissions.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Discards what was not committed.
  ~ReplacingFile();

  // Creates the temporary file for `target`. Refuses a target that exists and is not a regular file
  // (a device, a folder): renaming over it would destroy it.
  bool Create(const std::filesystem::path& target);
  bool Write(std::string_view bytes);
  // Puts the written file in the target's place.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();

  bool IsOpen() const { return descriptor_ >= 0; }
  // Why the last call failed, as the system says it ("No space left on device").
  const std::string& Reason() const { return reason_; }

 private:
  bool Fail(int error);
  void Close();

  std::filesystem::path target_;     // the symbolic link's target where the path names a link
  std::filesystem::path temporary_;  // empty when nothing is pending
  int descriptor_ = -1;
  std::string reason_;
};
