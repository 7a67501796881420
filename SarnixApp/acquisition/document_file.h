// The document file (".sarnix"): the configuration block of both chips and the oscilloscope
// settings of both channels behind the class record of "CTalqDoc", little-endian, no padding.
// Version 3 is written; versions 1 and 2 (channel 0 only) and the 108-byte first format are read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "SarnixApp/acquisition/document_data.h"

inline constexpr std::string_view kDocumentExtension = ".sarnix";
inline constexpr std::string_view kDocumentClassName = "CTalqDoc";
inline constexpr std::uint16_t kDocumentSchema = 3;

// How the file that was loaded is laid out.
struct DocumentLoadResult {
  std::uint16_t Schema = kDocumentSchema;
  bool OldestFormat = false;  // the 108-byte first format

  // The document came from an earlier program version: the user is asked before it is saved in
  // the current format, which that version cannot read.
  bool EarlierVersion() const { return OldestFormat || Schema < kDocumentSchema; }
};

// Writes `document` in the current format. The file is written beside `path` under another name and
// then renamed, so a failed save leaves an existing file as it was; a symbolic link stays and the
// file it names is replaced. On failure `error` says why.
bool SaveDocument(const std::filesystem::path& path, const DocumentData& document, std::string& error);

// Reads the file at `path` into `document`. Fields the file does not hold get new-document values.
// A file that cannot be opened leaves `document` as it was; a file that is refused (another class,
// a newer version, damaged or too short) resets `document` to a new document. Only a path ending
// exactly in kDocumentExtension is checked for the 108-byte first format. On failure `error` says
// why and `result` describes a current-format document.
bool LoadDocument(const std::filesystem::path& path, DocumentData& document,
                  DocumentLoadResult& result, std::string& error);
