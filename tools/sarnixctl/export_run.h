// The export at the end of a record or capture command: the writer run step by step with a
// progress line, and its part of the report.
#pragma once

#include <optional>
#include <string>

#include "SarnixApp/acquisition/export_writer.h"
#include "tools/sarnixctl/report.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

// The writer's options for `target`: the file is replaced if it exists.
ExportOptions ExportOptionsFor(const RecordExport& target, int channel);
// Runs `writer` to its end; why it failed, or nothing.
std::optional<std::string> RunExport(CExportWriter& writer, const RecordExport& target);
Node ExportReport(const RecordExport& target, int records);

}  // namespace sarnixctl
