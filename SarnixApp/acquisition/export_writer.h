// Export of one channel's recording into a text table: every record of the stream ring file,
// oldest first, as physical values or as raw register fields, one line per record.
//
// The writer works in small steps, so the export dialog stays responsive and can abandon the export
// between two steps. It exports the ring as it was when the writer was made, even while recording
// goes on.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/platform/replacing_file.h"
#include "SarnixApp/scope/convert_record.h"
#include "SarnixApp/scope/value_catalogue.h"


enum class ExportType : int { MeasureData = 0, RawData = 1 };      // setting ExportType
enum class ExportFormat : int { Csv = 0, Dat2 = 1 };               // setting ExportFormat
enum class OverwriteAnswer { Yes, No, Cancel };

// The file the export dialog writes: "Sarnix_Export" with the format's extension in the
// export directory. Both channels write to the same name.
std::filesystem::path ExportFilePath(const std::filesystem::path& directory, ExportFormat format);

struct ExportOptions {
  int Channel = 0;
  ExportType Type = ExportType::MeasureData;
  ExportFormat Format = ExportFormat::Csv;
  std::filesystem::path Path;
  bool Overwrite = false;  // replace an existing file without asking
};

enum class ExportStatus {
  Running,    // call Step again
  Completed,  // every record is written
  Declined,   // the user declined to overwrite the existing file; nothing written
  Cancelled,  // the user cancelled at the overwrite question; nothing written
  Failed,     // the file could not be created or written, or recording overwrote records
              // before they were exported; what stood at the path is left as it was; see ErrorText
};

// What an export reads: a fixed set of records, taken when the writer is made.
class ExportSource {
 public:
  virtual ~ExportSource() = default;
  virtual int RecordCount() const = 0;
  // Reads records `start` ... `start + count - 1` of the set.
  virtual SnapshotRead Read(int start, _STRUCT_ROHWERTE* buffer, int count) = 0;
  // Why the export may not write to `path` (it would destroy what it reads), or empty.
  virtual std::string RefusedTarget(const std::filesystem::path& path) const = 0;
};

class CExportWriter {
 public:
  static constexpr int kRecordsPerStep = 100;

  // Asked with the file name (without folder) when the file exists and Overwrite is off. An
  // empty function answers No.
  using AskOverwrite = std::function<OverwriteAnswer(const std::string& fileName)>;

  // Takes the snapshot of the ring it exports now. The stream and the catalogue must outlive
  // the writer. The file is written beside the path and takes its place when complete.
  CExportWriter(CStreamRingFile& stream, const CDynamicArray<_STRUCT_WERTE_XY>& catalogue, ExportOptions options,
                AskOverwrite askOverwrite = {});
  // Exports the records of `source`, which must outlive the writer.
  CExportWriter(ExportSource& source, const CDynamicArray<_STRUCT_WERTE_XY>& catalogue, ExportOptions options,
                AskOverwrite askOverwrite = {});
  // Destroying the writer before completion is the user's abort: what has been written takes the
  // file's place.
  ~CExportWriter();

  // One step: start, then the header line, then up to kRecordsPerStep records per call, then
  // completion. Once finished it keeps returning the final status.
  ExportStatus Step();

  // The question about an existing file has been asked, if at all: the steps left may run on any
  // thread.
  bool IsPastHeader() const { return State != Phase::Start && State != Phase::Header; }

  // Progress bar: 0 ... record count + 1; one unit per record and one for completion.
  int ProgressRange() const { return Records + 1; }
  int ProgressPosition() const { return Progress; }
  const std::string& ErrorText() const { return Error; }

 private:
  enum class Phase { Start, Header, Records, Done, Finished };

  ExportStatus WriteHeader();
  ExportStatus WriteRecords();
  ExportStatus Fail(std::string_view what);  // reads File's reason
  void AppendLine(std::string& out, const _STRUCT_ROHWERTE& raw, const _STRUCT_WERTE_CALC& calc,
                  std::string_view localeDecimalPoint) const;

  std::unique_ptr<ExportSource> RingSource;  // when the writer reads a ring
  ExportSource& Source;
  const CDynamicArray<_STRUCT_WERTE_XY>& Catalogue;
  const ExportOptions Options;
  const AskOverwrite Ask;
  const std::string Separator;
  const int Records;

  Phase State = Phase::Start;
  ExportStatus Status = ExportStatus::Running;
  ExportStatus FinalStatus = ExportStatus::Completed;  // what Done reports
  ReplacingFile File;
  int NextRecord = 0;
  _STRUCT_WERTE_CALC Previous{};  // converted predecessor of NextRecord
  int Progress = 0;
  std::string Lines;  // one step's lines; kept, so its room is reused
  std::string Error;
};
