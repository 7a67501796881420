// Talking to a person at a terminal: a progress line and a yes/no question. Scripts, whose
// standard streams are files or pipes, see neither.
#pragma once

#include <cstddef>
#include <string>

namespace sarnixctl {

bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

// One line on standard error, rewritten in place, when standard error is a terminal.
class ProgressLine {
 public:
  ProgressLine();
  // Ends the line, so that later messages start on a line of their own.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Show(const std::string& text);

 private:
  const bool shown_;
  std::size_t width_ = 0;  // of the text shown last, to blank what a shorter one leaves
};

// Asks `question` followed by " [y/N] " on standard error and reads one line from standard input:
// true only for "y" or "yes" in any case.
bool AskYesNo(const std::string& question);

}  // namespace sarnixctl
