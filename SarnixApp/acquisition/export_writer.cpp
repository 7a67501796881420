#include "SarnixApp/acquisition/export_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "SarnixApp/acquisition/stream_ring_file.h"

namespace {

// How a value index appears in a raw-data export. Absolute X/Y and the count difference are
// computed, so they have no register field; value index 3 does not exist.
enum class RawWord { None, Sample16, Word32, Word64 };

struct RawField {
  RawWord word;
  std::size_t offset;
};

constexpr RawField kNoRawField{RawWord::None, 0};

// Indexed by value index.
constexpr std::array<RawField, 15> kRawFields = {{
    {RawWord::Sample16, offsetof(_STRUCT_ROHWERTE, SinAdc)},
    {RawWord::Word32, offsetof(_STRUCT_ROHWERTE, SinOffset)},
    {RawWord::Word32, offsetof(_STRUCT_ROHWERTE, SinGain)},
    kNoRawField,
    {RawWord::Word32, offsetof(_STRUCT_ROHWERTE, SinCorrAdc)},
    {RawWord::Sample16, offsetof(_STRUCT_ROHWERTE, CosAdc)},
    {RawWord::Word32, offsetof(_STRUCT_ROHWERTE, CosOffset)},
    {RawWord::Word32, offsetof(_STRUCT_ROHWERTE, CosGain)},
    {RawWord::Word32, offsetof(_STRUCT_ROHWERTE, CosCorrAdc)},
    kNoRawField,  // Absolute X/Y
    {RawWord::Word32, offsetof(_STRUCT_ROHWERTE, Phase)},
    {RawWord::Word32, offsetof(_STRUCT_ROHWERTE, Vector)},
    {RawWord::Word64, offsetof(_STRUCT_ROHWERTE, MeasValue)},
    {RawWord::Word64, offsetof(_STRUCT_ROHWERTE, CountValue)},
    kNoRawField,  // Difference Count Values
}};

template <typename Word>
Word WordAt(const _STRUCT_ROHWERTE& raw, std::size_t offset) {
  Word word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(&raw) + offset, sizeof word);
  return word;
}

// printf-style formatting appended to `out`; returns where the new text starts.
template <typename... Args>
std::size_t AppendFormatted(std::string& out, const char* format, Args... args) {
  const std::size_t start = out.size();
  constexpr std::size_t kUsualRoom = 32;
  out.resize(start + kUsualRoom);
  int length = std::snprintf(out.data() + start, kUsualRoom, format, args...);
  if (length < 0) length = 0;
  if (static_cast<std::size_t>(length) >= kUsualRoom) {
    out.resize(start + static_cast<std::size_t>(length) + 1);
    std::snprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, args...);
  }
  out.resize(start + static_cast<std::size_t>(length));
  return start;
}

// Export files always carry "." as the decimal point, whatever locale the program runs in, so
// they read the same everywhere.
void AppendMeasuredValue(std::string& out, const char* format, double value,
                         std::string_view localeDecimalPoint) {
  const std::size_t start = AppendFormatted(out, format, value);
  if (localeDecimalPoint == ".") return;
  const std::size_t point = out.find(localeDecimalPoint, start);
  if (point != std::string::npos) out.replace(point, localeDecimalPoint.size(), ".");
}

// "0x" and the value in upper-case hexadecimal with at least `minDigits` digits: what printf's
// "0x%0NX" writes, without the cost of a printf call per field.
void AppendHex(std::string& out, std::uint64_t value, int minDigits) {
  char digits[16];
  int count = 0;
  do {
    digits[count++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  out += "0x";
  if (count < minDigits) out.append(static_cast<std::size_t>(minDigits - count), '0');
  while (count > 0) out += digits[--count];
}

// A value without a register field is `missing`.
void AppendRawField(std::string& out, const _STRUCT_ROHWERTE& raw, int valueIndex, std::string_view missing) {
  const RawField field = valueIndex >= 0 && static_cast<std::size_t>(valueIndex) < kRawFields.size()
                             ? kRawFields[static_cast<std::size_t>(valueIndex)]
                             : kNoRawField;
  switch (field.word) {
    case RawWord::None:
      out += missing;
      break;
    case RawWord::Sample16: {
      // Sign-extended first, so a negative sample shows eight digits.
      const std::int32_t sample =
          static_cast<std::int16_t>(WordAt<std::uint16_t>(raw, field.offset));
      AppendHex(out, static_cast<std::uint32_t>(sample), 4);
      break;
    }
    case RawWord::Word32:
      AppendHex(out, WordAt<std::uint32_t>(raw, field.offset), 8);
      break;
    case RawWord::Word64:
      AppendHex(out, WordAt<std::uint64_t>(raw, field.offset), 16);
      break;
  }
}

const char* Extension(ExportFormat format) {
  return format == ExportFormat::Dat2 ? ".dat2" : ".csv";
}

const char* SeparatorOf(ExportFormat format) {
  return format == ExportFormat::Dat2 ? " " : ";";
}

// Readers of whitespace-separated tables count values, so a value without a register field
// stands there as NaN; in a table with separators it stays empty.
const char* MissingValueOf(ExportFormat format) {
  return format == ExportFormat::Dat2 ? "NaN" : "";
}

// Whether `path` names one of the ring files beside `ring`'s own: an export there would be
// removed with the recording.
bool IsStreamFile(const std::filesystem::path& path, const CStreamRingFile& ring) {
  const std::filesystem::path folder = ring.FilePath().parent_path();
  std::error_code ignored;
  for (int channel : {0, 1}) {
    if (std::filesystem::equivalent(path, StreamFilePath(folder.string(), channel), ignored)) return true;
  }
  return false;
}

// A stream ring as it was when the export began.
class RingExportSource : public ExportSource {
 public:
  explicit RingExportSource(CStreamRingFile& stream) : Stream(stream), Snapshot(stream.TakeSnapshot()) {}
  int RecordCount() const override { return Snapshot.RecordCount; }
  SnapshotRead Read(int start, _STRUCT_ROHWERTE* buffer, int count) override {
    return Stream.ReadSnapshot(Snapshot, start, buffer, count);
  }
  std::string RefusedTarget(const std::filesystem::path& path) const override {
    if (Stream.FilePath().empty() || !IsStreamFile(path, Stream)) return {};
    return "is a stream file of the recording, which is removed when the program ends; choose another name";
  }

 private:
  CStreamRingFile& Stream;
  const RingSnapshot Snapshot;
};

}  // namespace

std::filesystem::path ExportFilePath(const std::filesystem::path& directory, ExportFormat format) {
  return directory / (std::string("Sarnix_Export") + Extension(format));
}

CExportWriter::CExportWriter(CStreamRingFile& stream,
                             const CDynamicArray<_STRUCT_WERTE_XY>& catalogue,
                             ExportOptions options, AskOverwrite askOverwrite)
    : RingSource(std::make_unique<RingExportSource>(stream)),
      Source(*RingSource),
      Catalogue(catalogue),
      Options(std::move(options)),
      Ask(std::move(askOverwrite)),
      Separator(SeparatorOf(Options.Format)),
      Records(Source.RecordCount()) {}

CExportWriter::CExportWriter(ExportSource& source, const CDynamicArray<_STRUCT_WERTE_XY>& catalogue,
                             ExportOptions options, AskOverwrite askOverwrite)
    : Source(source),
      Catalogue(catalogue),
      Options(std::move(options)),
      Ask(std::move(askOverwrite)),
      Separator(SeparatorOf(Options.Format)),
      Records(source.RecordCount()) {}

CExportWriter::~CExportWriter() {
  if (File.IsOpen()) File.Commit();
}

ExportStatus CExportWriter::Step() {
  switch (State) {
    case Phase::Start:  // a tick of its own; the file is touched from the next one on
      State = Phase::Header;
      return Status;
    case Phase::Header:
      return WriteHeader();
    case Phase::Records:
      return WriteRecords();
    case Phase::Done:
      ++Progress;
      State = Phase::Finished;
      return Status = FinalStatus;
    case Phase::Finished:
      break;
  }
  return Status;
}

ExportStatus CExportWriter::WriteHeader() {
  if (const std::string refused = Source.RefusedTarget(Options.Path); !refused.empty()) return Fail(refused);
  std::error_code ignored;
  if (!Options.Overwrite && std::filesystem::exists(Options.Path, ignored)) {
    const OverwriteAnswer answer =
        Ask ? Ask(Options.Path.filename().string()) : OverwriteAnswer::No;
    if (answer == OverwriteAnswer::Cancel) {
      State = Phase::Finished;
      return Status = ExportStatus::Cancelled;
    }
    if (answer == OverwriteAnswer::No) {
      Progress = Records;
      FinalStatus = ExportStatus::Declined;
      State = Phase::Done;
      return Status;
    }
  }

  if (!File.Create(Options.Path)) return Fail("cannot be created");

  std::string header = "\"TimeStamp\"" + Separator;
  for (const _STRUCT_WERTE_XY& entry : Catalogue) header += '"' + entry.Name + '"' + Separator;
  header += "\r\n";
  if (!File.Write(header)) return Fail("cannot be written");
  State = Phase::Records;
  return Status;
}

ExportStatus CExportWriter::WriteRecords() {
  const int count = std::min(kRecordsPerStep, Records - NextRecord);
  const std::string_view localeDecimalPoint = std::localeconv()->decimal_point;

  // The step's records in one read; only when that fails are they read one by one, so that a
  // record that cannot be read costs its own line and no more.
  std::array<_STRUCT_ROHWERTE, kRecordsPerStep> raws;
  std::array<bool, kRecordsPerStep> readable;
  SnapshotRead read = Source.Read(NextRecord, raws.data(), count);
  readable.fill(read == SnapshotRead::Read);
  for (int i = 0; read == SnapshotRead::Failed && i < count; ++i) {
    const SnapshotRead single = Source.Read(NextRecord + i, &raws[i], 1);
    if (single == SnapshotRead::Overwritten) read = single;
    readable[i] = single == SnapshotRead::Read;
  }
  if (read == SnapshotRead::Overwritten) return Fail("is incomplete: recording overwrote records not yet exported");

  Lines.clear();
  for (int i = 0; i < count; ++i, ++NextRecord, ++Progress) {
    if (!readable[i]) continue;
    _STRUCT_WERTE_CALC calc{};
    ConvertRecord(Options.Channel, raws[i], calc, NextRecord == 0 ? nullptr : &Previous);
    Previous = calc;
    AppendLine(Lines, raws[i], calc, localeDecimalPoint);
  }

  if (!File.Write(Lines)) return Fail("cannot be written");
  if (NextRecord >= Records) {
    if (!File.Commit()) return Fail("cannot be written");
    State = Phase::Done;
  }
  return Status;
}

void CExportWriter::AppendLine(std::string& out, const _STRUCT_ROHWERTE& raw,
                               const _STRUCT_WERTE_CALC& calc,
                               std::string_view localeDecimalPoint) const {
  char stamp[std::numeric_limits<std::uint32_t>::digits10 + 1];
  out.append(stamp, std::to_chars(std::begin(stamp), std::end(stamp), calc.TimeStamp()).ptr);
  out += Separator;
  for (const _STRUCT_WERTE_XY& entry : Catalogue) {
    if (Options.Type == ExportType::MeasureData) {
      AppendMeasuredValue(out, entry.Format.c_str(), calc.Value(entry.Index), localeDecimalPoint);
    } else {
      AppendRawField(out, raw, entry.Index, MissingValueOf(Options.Format));
    }
    out += Separator;
  }
  out += "\r\n";
}

ExportStatus CExportWriter::Fail(std::string_view what) {
  Error = "The file " + Options.Path.string() + " " + std::string(what);
  if (!File.Reason().empty()) Error += ": " + File.Reason();
  Error += ".";
  // A file cut short by an error must not pass for a complete export, nor replace what was there.
  File.Discard();
  State = Phase::Finished;
  return Status = ExportStatus::Failed;
}
