#include "tests/sarnixctl/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The test's environment without any SARNIX_* variable, and with the scratch folder as the runtime
// folder, so that the default stream folder is the test's own.
std::vector<std::string> ProgramEnvironment(const std::filesystem::path& runtimeFolder) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("SARNIX_") && !text.starts_with("XDG_RUNTIME_DIR=")) entries.emplace_back(text);
  }
  entries.push_back("XDG_RUNTIME_DIR=" + runtimeFolder.string());
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sarnixctl_test_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
  std::ofstream(File(name)) << text;
  return File(name).string();
}

ProgramRun RunSarnixctl(const std::vector<std::string>& arguments, const ScratchFolder& scratch,
                        const std::function<void(pid_t)>& whileRunning) {
  const std::string outPath = scratch.File("stdout.txt").string();
  const std::string errPath = scratch.File("stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Never the test's terminal: the program must not wait for an answer.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> argv = {SARNIXCTL_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = ProgramEnvironment(scratch.File(""));
  auto argvPointers = Pointers(argv);
  auto environmentPointers = Pointers(environment);

  ProgramRun run;
  pid_t child = 0;
  const int spawned = posix_spawn(&child, SARNIXCTL_PROGRAM, &actions, nullptr, argvPointers.data(),
                                  environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  if (whileRunning) whileRunning(child);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}
