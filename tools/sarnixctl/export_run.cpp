#include "tools/sarnixctl/export_run.h"

#include "tools/sarnixctl/terminal.h"

namespace sarnixctl {

ExportOptions ExportOptionsFor(const RecordExport& target, int channel) {
  return {.Channel = channel, .Type = target.type, .Format = target.format, .Path = target.path, .Overwrite = true};
}

std::optional<std::string> RunExport(CExportWriter& writer, const RecordExport& target) {
  ProgressLine progress;
  ExportStatus status = ExportStatus::Running;
  while ((status = writer.Step()) == ExportStatus::Running) {
    progress.Show("exporting: " + std::to_string(writer.ProgressPosition()) + " of " +
                  std::to_string(writer.ProgressRange()));
  }
  if (status == ExportStatus::Completed) return std::nullopt;
  return writer.ErrorText().empty() ? "the export into " + target.path + " did not complete" : writer.ErrorText();
}

Node ExportReport(const RecordExport& target, int records) {
  Node report;
  report.Add("file", target.path)
      .Add("format", target.format == ExportFormat::Csv ? "csv" : "dat2")
      .Add("type", target.type == ExportType::MeasureData ? "measure" : "raw")
      .Add("records", records);
  return report;
}

}  // namespace sarnixctl
