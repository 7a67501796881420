// sarnixctl: the device model and the recording engine without a window. Lists adapters,
// identifies the chips, reads and writes registers, issues chip commands, reads, programs and
// verifies the chip EEPROMs, records and exports samples, and writes, shows and upgrades
// document files.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/device/talq_modell.h"
#include "platform/d2xx/backend_select.h"
#include "tools/sarnixctl/command_line.h"
#include "tools/sarnixctl/commands.h"
#include "tools/sarnixctl/document_commands.h"

namespace sarnixctl {
namespace {

void PrintReport(const Node& report, bool json) {
  const std::string text = json ? RenderJson(report) : RenderText(report);
  std::fputs(text.c_str(), stdout);
}

// Prints what the command reports and says; its exit status.
int Finish(const Outcome& outcome, bool json) {
  if (outcome.report) PrintReport(*outcome.report, json);
  if (!outcome.error.empty()) std::fprintf(stderr, "sarnixctl: %s\n", outcome.error.c_str());
  return outcome.exitStatus;
}

// The model's debug texts end their lines the Windows way; a terminal wants plain line ends.
void ShowDebugOutputOnStandardError() {
  SetDebugSink([](std::string_view text) {
    for (const char c : text) {
      if (c != '\r') std::fputc(c, stderr);
    }
  });
}

// Everything that decides which driver backend serves the process; must run before the first
// device access creates the backend.
bool PrepareDriver(const GlobalOptions& options) {
  // The emulated adapter opens its trace file when its backend is built.
  if (!options.tracePath.empty()) setenv("SARNIX_SIM_TRACE", options.tracePath.c_str(), 1);
  if (!options.scenario) return true;
  std::string error;
  if (d2xx::SelectBackend(d2xx::BackendKind::Simulator, *options.scenario, error)) return true;
  std::fprintf(stderr, "sarnixctl: %s\n", error.c_str());
  return false;
}

int Run(const std::vector<std::string>& arguments) {
  const auto parsed = ParseCommandLine(arguments);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "sarnixctl: %s\n%s\n", usage->message.c_str(), usage->usage.c_str());
    return kExitUsage;
  }
  const auto& invocation = std::get<Invocation>(parsed);
  if (const auto* help = std::get_if<ShowHelp>(&invocation.action)) {
    std::fputs(help->text.c_str(), stdout);
    return kExitOk;
  }

  const GlobalOptions& options = invocation.options;
  if (const auto* request = std::get_if<DocumentRequest>(&invocation.action)) {
    return Finish(RunDocumentRequest(*request), options.json);
  }
  if (options.verbose) ShowDebugOutputOnStandardError();
  if (!PrepareDriver(options)) return kExitUsage;

  CTalqModell model;
  if (model.LoadBridgeLibraries() != d2xx::kOk) {
    std::fprintf(stderr, "sarnixctl: %s\n", model.ErrorText(0, CTalqModell::kBridgeMissing).c_str());
    return kExitDeviceError;
  }
  if (std::holds_alternative<ShowVersion>(invocation.action)) {
    PrintReport(VersionReport(model), options.json);
    return kExitOk;
  }

  return Finish(RunRequest(std::get<DeviceRequest>(invocation.action), options, model), options.json);
}

}  // namespace
}  // namespace sarnixctl

int main(int argc, char** argv) {
  try {
    return sarnixctl::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sarnixctl: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "sarnixctl: unexpected failure\n");
  }
  return sarnixctl::kExitDeviceError;
}
