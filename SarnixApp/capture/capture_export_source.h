// A capture file as what the export writer reads.
#pragma once

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "SarnixApp/acquisition/export_writer.h"
#include "SarnixApp/capture/capture_file.h"

namespace capture {

class CaptureExportSource : public ExportSource {
 public:
  // `reader` is open and outlives the source; an export takes at most INT_MAX records.
  explicit CaptureExportSource(const CaptureReader& reader) : reader_(reader) {}

  int RecordCount() const override {
    return static_cast<int>(std::min<std::uint64_t>(reader_.RecordCount(), INT_MAX));
  }
  SnapshotRead Read(int start, _STRUCT_ROHWERTE* buffer, int count) override {
    if (start < 0 || count <= 0) return SnapshotRead::Failed;
    return reader_.Read(static_cast<std::uint64_t>(start), buffer, static_cast<std::size_t>(count)) ? SnapshotRead::Read
                                                                                                   : SnapshotRead::Failed;
  }
  std::string RefusedTarget(const std::filesystem::path& path) const override {
    std::error_code ignored;
    if (!std::filesystem::equivalent(path, reader_.Path(), ignored)) return {};
    return "is the capture being exported; choose another name";
  }

 private:
  const CaptureReader& reader_;
};

}  // namespace capture
