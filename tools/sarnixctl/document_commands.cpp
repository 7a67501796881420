#include "tools/sarnixctl/document_commands.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "SarnixApp/acquisition/document_data.h"
#include "SarnixApp/acquisition/document_file.h"
#include "tools/sarnixctl/document_view.h"
#include "tools/sarnixctl/terminal.h"

namespace sarnixctl {
namespace {

Outcome Failure(std::string message) { return {kExitDeviceError, std::nullopt, std::move(message)}; }

struct LoadedDocument {
  DocumentData data;
  DocumentLoadResult format;
  std::string error;  // empty when the file was read
};

LoadedDocument Load(const std::string& path) {
  LoadedDocument loaded;
  if (!LoadDocument(path, loaded.data, loaded.format, loaded.error) && loaded.error.empty()) {
    loaded.error = "cannot read " + path;
  }
  return loaded;
}

// The version the file had before: the first format counts as version 1.
Node UpgradeReport(const std::string& path, const DocumentLoadResult& before, bool upgraded) {
  Node report;
  report.Add("file", path)
      .Add("previous_version", before.Schema)
      .Add("version", upgraded ? kDocumentSchema : before.Schema)
      .Add("upgraded", upgraded);
  return report;
}

// Whether the user agrees to rewrite the file; nullopt with a refusal when nobody can be asked.
std::optional<bool> Confirmed(const DocUpgradeRequest& request, std::string& refusal) {
  if (request.confirmed) return true;
  if (!StandardInputIsTerminal()) {
    refusal = request.path + " is from an earlier program version; upgrading it needs --yes when standard input is "
              "not a terminal";
    return std::nullopt;
  }
  return AskYesNo("Upgrade " + request.path + " to the current format?");
}

class DocumentRunner {
 public:
  Outcome operator()(const DocNewRequest& request) {
    std::error_code ignored;
    if (std::filesystem::exists(request.path, ignored)) return Failure(request.path + " already exists; it is left as it is");
    std::string error;
    if (!SaveDocument(request.path, DocumentData{}, error)) return Failure(error);
    Node report;
    report.Add("file", request.path).Add("version", kDocumentSchema);
    return {kExitOk, std::move(report), {}};
  }

  Outcome operator()(const DocShowRequest& request) {
    const LoadedDocument loaded = Load(request.path);
    if (!loaded.error.empty()) return Failure(loaded.error);
    Node report;
    report.Add("file", request.path).Add("format", DocumentFormat(loaded.format));
    AddDocumentFields(report, loaded.data);
    return {kExitOk, std::move(report), {}};
  }

  Outcome operator()(const DocUpgradeRequest& request) {
    const LoadedDocument loaded = Load(request.path);
    if (!loaded.error.empty()) return Failure(loaded.error);
    if (!loaded.format.EarlierVersion()) {
      return {kExitOk, UpgradeReport(request.path, loaded.format, false),
              request.path + " is already in the current format; it is left untouched"};
    }
    std::string refusal;
    const std::optional<bool> confirmed = Confirmed(request, refusal);
    if (!confirmed) return {kExitUsage, std::nullopt, refusal};
    if (!*confirmed) return {kExitDeviceError, UpgradeReport(request.path, loaded.format, false), "not upgraded"};
    std::string error;
    if (!SaveDocument(request.path, loaded.data, error)) return Failure(error);
    return {kExitOk, UpgradeReport(request.path, loaded.format, true), {}};
  }
};

}  // namespace

Outcome RunDocumentRequest(const DocumentRequest& request) { return std::visit(DocumentRunner{}, request); }

}  // namespace sarnixctl
