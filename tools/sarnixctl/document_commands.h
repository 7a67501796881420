// The doc commands: document files written, shown and brought to the current format without an
// adapter.
#pragma once

#include "tools/sarnixctl/commands.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

Outcome RunDocumentRequest(const DocumentRequest& request);

}  // namespace sarnixctl
