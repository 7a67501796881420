// Runs the sarnixctl program as its own process and collects what it printed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct ProgramRun {
  int exitStatus = -1;  // -1 when the program did not end normally
  std::string out;
  std::string err;
};

// A fresh folder for one test's files, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::filesystem::path File(const std::string& name) const { return path_ / name; }
  // Writes `text` into the folder and returns the file's path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// sarnixctl started without waiting for it, its output in files of the scratch folder named after
// `label`; Finish waits for it and collects what it printed.
class StartedProgram {
 public:
  StartedProgram(const std::vector<std::string>& arguments, const ScratchFolder& scratch, const std::string& label);
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  // Waits for a program still running.
  ~StartedProgram();

  pid_t Pid() const { return pid_; }
  // What it wrote to standard error so far.
  std::string ErrorsSoFar() const;
  ProgramRun Finish();

 private:
  std::filesystem::path outPath_;
  std::filesystem::path errPath_;
  pid_t pid_ = -1;
};

// Runs sarnixctl with `arguments` without any SARNIX_* variable of the test's environment, so
// only the arguments choose the backend, the scenario and the trace, and with the scratch folder
// as its runtime folder (the default stream folder lies there). Standard input is empty and no
// terminal. `whileRunning`, if given, is called with the program's process id once it has
// started (to send it a signal, say).
ProgramRun RunSarnixctl(const std::vector<std::string>& arguments, const ScratchFolder& scratch,
                        const std::function<void(pid_t)>& whileRunning = {});
