/*
 * Starts sarnixctl as a child process with posix_spawn: its standard input is bound to /dev/null,
 * and its standard output and error go into files of a ScratchFolder that are read back into a
 * ProgramRun once the child ends. The child gets the test's environment without any SARNIX_* entry
 * or earlier XDG_RUNTIME_DIR, plus an XDG_RUNTIME_DIR that points at the scratch folder.
 * StartedProgram holds the child's pid until Finish reaps it and sets it to -1, so the destructor
 * only waits for a child that Finish has not collected. RunSarnixctl starts the program, calls the
 * optional callback, then finishes.
 */
#include "tests/sarnixctl/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

// Walked entry by entry so the child's environment can be built from the test's own.
extern char** environ;

namespace {

// A missing or unreadable file inserts nothing, so the result is an empty string rather than an
// error.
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
  // Appended after the filter, so the child sees exactly one XDG_RUNTIME_DIR, the scratch folder.
  entries.push_back("XDG_RUNTIME_DIR=" + runtimeFolder.string());
  return entries;
}

// The pointers refer into the strings of `texts`, so `texts` must outlive the result and must not
// be resized meanwhile; the trailing null ends the list as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sarnixctl_test_XXXXXX").string();
  // mkdtemp replaces the six X's in place, which is why the pattern is a writable string; without
  // a folder no test can run, so failure aborts.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
  std::ofstream(File(name)) << text;
  return File(name).string();
}

StartedProgram::StartedProgram(const std::vector<std::string>& arguments, const ScratchFolder& scratch,
                               const std::string& label)
    : outPath_(scratch.File(label + ".stdout.txt")), errPath_(scratch.File(label + ".stderr.txt")) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Never the test's terminal: the program must not wait for an answer.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> argv = {SARNIXCTL_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // File("") gives the folder's own path, used as the runtime folder.
  std::vector<std::string> environment = ProgramEnvironment(scratch.File(""));
  auto argvPointers = Pointers(argv);
  auto environmentPointers = Pointers(environment);
  // On failure pid_ is -1, so Finish returns a run with exitStatus -1 and empty output, and the
  // destructor waits for nothing.
  if (posix_spawn(&pid_, SARNIXCTL_PROGRAM, &actions, nullptr, argvPointers.data(), environmentPointers.data()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) Finish();
}

std::string StartedProgram::ErrorsSoFar() const { return ReadFile(errPath_); }

ProgramRun StartedProgram::Finish() {
  ProgramRun run;
  if (pid_ <= 0) return run;
  int status = 0;
  // A child ended by a signal fails WIFEXITED and leaves exitStatus at -1.
  waitpid(pid_, &status, 0);
  pid_ = -1;
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.out = ReadFile(outPath_);
  run.err = ReadFile(errPath_);
  return run;
}

ProgramRun RunSarnixctl(const std::vector<std::string>& arguments, const ScratchFolder& scratch,
                        const std::function<void(pid_t)>& whileRunning) {
  StartedProgram program(arguments, scratch, "sarnixctl");
  if (whileRunning && program.Pid() > 0) whileRunning(program.Pid());
  return program.Finish();
}
