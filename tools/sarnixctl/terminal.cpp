/*
 * Detects whether standard input and standard error are terminals. A progress line is shown only
 * when standard error is one, and it is rewritten in place with a carriage return. AskYesNo asks
 * its question on standard error and reads the reply from standard input.
 */
#include "tools/sarnixctl/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

namespace sarnixctl {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

ProgressLine::ProgressLine() : shown_(StandardErrorIsTerminal()) {}

ProgressLine::~ProgressLine() {
  if (width_ > 0) std::fputc('\n', stderr);
}

void ProgressLine::Show(const std::string& text) {
  if (!shown_) return;
  // When the new text is shorter, blanks cover the rest of the old text, so 12 characters after 20
  // get 8 spaces.
  const std::string blank(width_ > text.size() ? width_ - text.size() : 0, ' ');
  std::fprintf(stderr, "\r%s%s", text.c_str(), blank.c_str());
  std::fflush(stderr);
  width_ = text.size();
}

bool AskYesNo(const std::string& question) {
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::fflush(stderr);
  std::string answer;
  // End of input or a read error counts as no.
  if (!std::getline(std::cin, answer)) return false;
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return answer == "y" || answer == "yes";
}

}  // namespace sarnixctl
