#include "SarnixApp/acquisition/stream_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The serial comes from the adapter's USB descriptor: whatever it holds, it names one folder.
std::string FolderName(std::string_view serial) {
  std::string name;
  for (const char c : serial) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.';
    name += safe ? c : '_';
  }
  if (name.empty()) return "no-adapter";
  if (name == "." || name == "..") return std::string(name.size(), '_');
  return name;
}

fs::path PrivateRoot() {
  std::error_code ignored;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && fs::path(runtime).is_absolute() && fs::is_directory(runtime, ignored)) {
    return fs::path(runtime) / "sarnix-monitor";
  }
  // The temporary folder is shared: the user's id keeps users apart, the checks below keep them out.
  return fs::temp_directory_path(ignored) / ("sarnix-monitor-" + std::to_string(::geteuid()));
}

// Makes `folder` if it is missing; true when it is the user's own folder that nobody else may enter.
bool MakePrivateFolder(const fs::path& folder, std::string& error) {
  const auto refuse = [&](const std::string& why) {
    error = "The stream folder " + folder.string() + " cannot be used: " + why + ".";
    return false;
  };
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return refuse(std::generic_category().message(errno));
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return refuse(std::generic_category().message(errno));
  if (S_ISLNK(status.st_mode)) return refuse("it is a symbolic link");
  if (!S_ISDIR(status.st_mode)) return refuse("it is not a folder");
  if (status.st_uid != ::geteuid()) return refuse("it belongs to another user");
  if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return refuse(std::generic_category().message(errno));
  }
  return true;
}

}  // namespace

fs::path PrivateStreamDirectory(std::string_view adapterSerial) { return PrivateRoot() / FolderName(adapterSerial); }

bool ResolveStreamDirectory(std::string_view chosen, std::string_view adapterSerial, fs::path& directory,
                            std::string& error) {
  std::error_code ignored;
  if (!chosen.empty() && fs::is_directory(fs::path(chosen), ignored)) {
    directory = fs::path(chosen);
    return true;
  }
  directory = PrivateStreamDirectory(adapterSerial);
  return MakePrivateFolder(directory.parent_path(), error) && MakePrivateFolder(directory, error);
}
