// The command line of sarnixctl: global options, the command with its arguments, and the help
// texts. Everything is checked here, before the adapter is touched.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

// `arguments` excludes the program name.
std::variant<Invocation, UsageError> ParseCommandLine(std::span<const std::string> arguments);

// The overview printed by --help without a command.
std::string ProgramHelp();

}  // namespace sarnixctl
