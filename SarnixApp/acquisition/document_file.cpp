#include "SarnixApp/acquisition/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "SarnixApp/platform/replacing_file.h"

namespace {

namespace fs = std::filesystem;

// The class record that opens every file: the framework's new-class tag, the schema and the
// class name with a 16-bit length in front.
constexpr std::uint16_t kNewClassTag = 0xFFFF;

// The Taliq image's tenth half is not stored. The image is little-endian like the file, so its
// first nine halves are its first 18 bytes.
constexpr std::size_t kStoredTalqConfigBytes = 18;

// The first format: class record (14 bytes), 75 bytes nobody reads any more, TalqEepId and the
// nine halves of TalqConfig.
constexpr std::size_t kOldestFormatUnusedBytes = 75;
constexpr std::size_t kOldestFormatSize =
    14 + kOldestFormatUnusedBytes + 1 + kStoredTalqConfigBytes;
static_assert(kOldestFormatSize == 108);

// More than the longest class record (6 + 65535 bytes) and a body together; the rest of a file is
// never parsed, so a huge file is not read whole.
constexpr std::size_t kReadLimit = 128 * 1024;

template <class T>
std::array<std::uint8_t, sizeof(T)> LittleEndianBytes(const T& value) {
  auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
  if constexpr (std::endian::native == std::endian::big) std::ranges::reverse(bytes);
  return bytes;
}

template <class T>
T FromLittleEndianBytes(std::array<std::uint8_t, sizeof(T)> bytes) {
  if constexpr (std::endian::native == std::endian::big) std::ranges::reverse(bytes);
  return std::bit_cast<T>(bytes);
}

// The writing archive: appends every field to a byte buffer.
class ByteWriter {
 public:
  template <class T>
  requires std::is_arithmetic_v<T>
  void Value(const T& value) { Bytes(LittleEndianBytes(value)); }
  void Bytes(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  void CountedText(const std::string& text) {
    Value(static_cast<std::uint16_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
  }
  const std::vector<std::uint8_t>& Written() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The reading archive. Reading past the end marks the reader overrun and leaves that field and
// every later one untouched, so a short file is noticed once, after the whole body.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  template <class T>
  requires std::is_arithmetic_v<T>
  void Value(T& value) {
    std::array<std::uint8_t, sizeof(T)> raw;
    if (Take(raw)) value = FromLittleEndianBytes<T>(raw);
  }
  void Bytes(std::span<std::uint8_t> bytes) { Take(bytes); }
  void CountedText(std::string& text) {
    std::uint16_t length = 0;
    Value(length);
    const std::span<const std::uint8_t> piece = Next(length);
    if (!overrun_) text.assign(piece.begin(), piece.end());
  }
  void Skip(std::size_t count) { Next(count); }

  bool Overrun() const { return overrun_; }

 private:
  // The next `count` bytes, or nothing once the data has run out.
  std::span<const std::uint8_t> Next(std::size_t count) {
    if (overrun_ || count > bytes_.size() - position_) {
      overrun_ = true;
      return {};
    }
    const std::span<const std::uint8_t> piece = bytes_.subspan(position_, count);
    position_ += count;
    return piece;
  }
  bool Take(std::span<std::uint8_t> out) {
    const std::span<const std::uint8_t> piece = Next(out.size());
    if (overrun_) return false;
    std::ranges::copy(piece, out.begin());
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool overrun_ = false;
};

// One serialise function per file object drives both archives: the writer gets the object const,
// the reader mutable.
template <class T, class Object>
concept ObjectOrConst = std::same_as<std::remove_const_t<T>, Object>;

struct ClassRecord {
  std::uint16_t Tag = kNewClassTag;
  std::uint16_t Schema = kDocumentSchema;
  std::string Name{kDocumentClassName};
};

template <class Archive, ObjectOrConst<ClassRecord> Record>
void Serialize(Archive& archive, Record& record) {
  archive.Value(record.Tag);
  archive.Value(record.Schema);
  archive.CountedText(record.Name);
}

// A track entry: 64 bytes, in an order that differs from the in-memory one.
template <class Archive, ObjectOrConst<DatenspurSettings> Track>
void Serialize(Archive& archive, Track& track) {
  archive.Value(track.Show);
  archive.Value(track.DrawMode);
  archive.Value(track.Colour);
  archive.Value(track.ValueX);
  archive.Value(track.ListPosX);
  archive.Value(track.MaxX);
  archive.Value(track.MinX);
  archive.Value(track.ValueY);
  archive.Value(track.ListPosY);
  archive.Value(track.MaxY);
  archive.Value(track.MinY);
  archive.Value(track.TrackPos);
}

// The switches, then each track's time-graph and X/Y entries side by side. AccuReset is a request
// to the drawing, not a setting, and is not stored.
template <class Archive, ObjectOrConst<OsziChannelSettings> Oszi>
void Serialize(Archive& archive, Oszi& oszi) {
  archive.Value(oszi.GraphMode);
  archive.Value(oszi.TimeBase);
  archive.Value(oszi.XYDepth);
  archive.Value(oszi.AccuActive);
  archive.Value(oszi.XYCircles);
  archive.Value(oszi.ShowLegend);
  archive.Value(oszi.Antialias);
  for (std::size_t track = 0; track < OsziChannelSettings::kTrackCount; ++track) {
    for (std::size_t mode = 0; mode < OsziChannelSettings::kGraphModeCount; ++mode) {
      Serialize(archive, oszi.Tracks[mode][track]);
    }
  }
}

// The part every format holds.
template <class Archive, ObjectOrConst<DocumentData> Document>
void SerializeTalqConfig(Archive& archive, Document& document) {
  archive.Value(document.TalqEepId);
  archive.Bytes(std::span(document.TalqConfig.Bytes).first(kStoredTalqConfigBytes));
}

template <class Archive, ObjectOrConst<DocumentData> Document>
void SerializeChannel0(Archive& archive, Document& document) {
  SerializeTalqConfig(archive, document);
  for (auto& preset : document.CfgPresets) {
    archive.Value(preset.Cfg1);
    archive.Value(preset.Cfg2);
  }
  Serialize(archive, document.OsziSettings[0]);
}

// The Morva image is stored whole: eight halves, then REFP_OFFS and PH_CORR as one word.
template <class Archive, ObjectOrConst<DocumentData> Document>
void SerializeChannel1(Archive& archive, Document& document) {
  archive.Value(document.MorvaEepId);
  archive.Bytes(std::span(document.MorvaConfig.Bytes));
  Serialize(archive, document.OsziSettings[1]);
}

// Reads the body after checking the class record. `document` enters with new-document values and
// keeps them wherever the file holds nothing. On a refusal `problem` completes the sentence
// "the file ...".
bool ParseDocument(std::span<const std::uint8_t> file, bool mayBeOldestFormat,
                   DocumentData& document, DocumentLoadResult& result, std::string& problem) {
  ByteReader reader(file);
  ClassRecord record;
  Serialize(reader, record);
  if (reader.Overrun() || record.Tag != kNewClassTag || record.Name != kDocumentClassName) {
    problem = "is not a Sarnix document";
    return false;
  }
  if (record.Schema > kDocumentSchema) {
    problem = "was saved by a newer program version (document version " +
              std::to_string(record.Schema) + "; this version reads up to " +
              std::to_string(kDocumentSchema) + ")";
    return false;
  }
  result.Schema = record.Schema;
  result.OldestFormat = mayBeOldestFormat && record.Schema == 1 && file.size() == kOldestFormatSize;
  if (result.OldestFormat) {
    reader.Skip(kOldestFormatUnusedBytes);
    SerializeTalqConfig(reader, document);
  } else {
    SerializeChannel0(reader, document);
    if (record.Schema == kDocumentSchema) SerializeChannel1(reader, document);
  }
  if (reader.Overrun()) {
    problem = "is damaged: it ends after " + std::to_string(file.size()) + " bytes";
    return false;
  }
  // A damaged or foreign file must not drive the oscilloscope past its arrays or into a division
  // by zero; what is unusable gets the new-document value.
  for (OsziChannelSettings& oszi : document.OsziSettings) oszi.ReplaceInvalidFields();
  return true;
}

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// The first kReadLimit bytes of the file. Only a regular file is read: a FIFO or a device under a
// document's name would hold up whoever opens it.
bool ReadFileStart(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  std::string problem;
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file";
  } else {
    bytes.resize(kReadLimit);
    std::size_t done = 0;
    for (ssize_t got = 1; got != 0 && done < bytes.size();) {
      got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        problem = std::strerror(errno);
        break;
      }
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
  }
  if (descriptor >= 0) ::close(descriptor);
  if (problem.empty()) return true;
  error = Quoted(path) + " cannot be read: " + problem;
  return false;
}

}  // namespace

bool SaveDocument(const fs::path& path, const DocumentData& document, std::string& error) {
  ByteWriter writer;
  const ClassRecord record;
  Serialize(writer, record);
  SerializeChannel0(writer, document);
  SerializeChannel1(writer, document);

  ReplacingFile file;
  const std::vector<std::uint8_t>& bytes = writer.Written();
  if (file.Create(path) && file.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) && file.Commit()) {
    return true;
  }
  error = Quoted(path) + " cannot be saved: " + file.Reason();
  return false;
}

bool LoadDocument(const fs::path& path, DocumentData& document, DocumentLoadResult& result,
                  std::string& error) {
  result = {};
  std::vector<std::uint8_t> file;
  if (!ReadFileStart(path, file, error)) return false;

  DocumentData loaded;
  DocumentLoadResult layout;
  std::string problem;
  const bool mayBeOldestFormat = path.extension().string() == kDocumentExtension;
  if (!ParseDocument(file, mayBeOldestFormat, loaded, layout, problem)) {
    // As after a failed open in the program: the user goes on with a new, unnamed document.
    document.ResetToNewDocument();
    error = Quoted(path) + " " + problem + ".";
    return false;
  }
  document = loaded;
  result = layout;
  return true;
}
