/*
 * Runs a fast capture of channel A. It first checks that the adapter is open and a chip is
 * identified, then builds a burst plan from the open device's clock settings. Each block goes
 * through a CaptureWriter into the --out file, or into a file in a private temporary folder, while
 * a progress line shows and signals can stop the run. After the engine returns, the summary is
 * built from the result and the plan. If an export was asked for, the capture file is reopened
 * with a CaptureReader and fed to the export writer. Capture and export errors are joined into one
 * message, and the report comes back even when the exit status is an error.
 */
#include "tools/sarnixctl/capture_command.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "SarnixApp/capture/capture_engine.h"
#include "SarnixApp/capture/capture_export_source.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/scope/value_catalogue.h"
#include "tools/sarnixctl/export_run.h"
#include "tools/sarnixctl/terminal.h"

namespace sarnixctl {
namespace {

// Registers read in every pass, handed to BurstPlan::For; the capture help speaks of the seven
// sample registers.
constexpr unsigned kSampleRegisters = 7;

// Holds the number of the last signal caught, 0 while none. It is written only by the handler and
// read in the progress callback, and sig_atomic_t keeps the handler's store well defined.
volatile std::sig_atomic_t stopSignal = 0;

// Ctrl+C, SIGTERM and SIGHUP end the capture after the blocks on their way; what was captured is
// kept, reported and exported. Restores the handlers it replaced.
class StopOnSignals {
 public:
  StopOnSignals() {
    stopSignal = 0;
    // A captureless lambda converts to the plain function pointer std::signal needs. The handler
    // only records the signal, and cancel is set from the progress callback the next time the
    // engine reports progress.
    for (int i = 0; i < 3; ++i) previous_[i] = std::signal(kSignals[i], [](int signal) { stopSignal = signal; });
  }
  ~StopOnSignals() {
    for (int i = 0; i < 3; ++i) std::signal(kSignals[i], previous_[i]);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  // The handlers std::signal returned, one per entry of kSignals, put back by the destructor.
  void (*previous_[3])(int) = {};
};

// Where the capture goes without --out: a folder only the user can enter, removed at the end.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sarnix-capture-XXXXXX").string();
    // mkdtemp replaces the six X in place and creates the folder for its owner only. On failure
    // path_ stays empty, which RunCapture checks before using it.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    // Takes the capture file with the folder; errors are ignored since a destructor cannot report
    // them.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

Outcome Failure(std::string message) { return {kExitDeviceError, std::nullopt, std::move(message)}; }

Node ErrorBitNames(std::uint16_t bits) {
  Node names = Node::EmptyArray();
  for (const chip::StatusBitInfo& bit : chip::kStatusBits) {
    if (bits & bit.Mask) names.Append(std::string(bit.TaliqName));
  }
  return names;
}

Node Summary(const capture::CaptureResult& result, const capture::BurstPlan& plan) {
  // Samples per wall-clock second; 0 when no time was measured, so there is no division by zero.
  const double rate = result.wallSeconds > 0.0 ? result.samples / result.wallSeconds : 0.0;
  // Samples per second the bus could carry: the passes of one block over the block's cycle time.
  // Example: 40 passes in a 0.004 s cycle give 10000 per second.
  const double busLimit = plan.passesPerBlock / plan.CycleSeconds();
  Node report;
  report.Add("channel", "A")
      .Add("samples", result.samples)
      .Add("complete", result.error.empty() && !result.cancelled)
      .Add("clock_hz", static_cast<std::int64_t>(plan.clockHz))
      .Add("passes_per_block", plan.passesPerBlock)
      .Add("blocks", result.blocks)
      .Add("seconds", Fixed{result.wallSeconds, 3})
      .Add("bus_seconds", Fixed{result.busSeconds, 6})
      .Add("rate", Fixed{rate, 1})
      .Add("bus_limit_rate", Fixed{busLimit, 1})
      .Add("bus_limit_ratio", Fixed{rate / busLimit, 3})
      .Add("gaps", result.gaps)
      .Add("gap_seconds", Fixed{result.gapSeconds, 6})
      .Add("status_error_blocks", result.errorBlocks)
      .Add("status_errors", ErrorBitNames(result.errorBits));
  return report;
}

}  // namespace

Outcome RunCapture(const CaptureRequest& request, CTalqModell& model) {
  if (!model.IsDeviceOpen(0)) return Failure("channel A of the adapter is not open");
  const int chipType = model.GetChipType(0);
  if (chipType == chip::kChipUnknown) return Failure("no chip identified on channel A; nothing to capture");
  const capture::BurstPlan plan =
      capture::BurstPlan::For(model.OpenDeviceType(), model.GetClockDivisor(), model.GetWaitAfterRd0(), kSampleRegisters);

  PrivateFolder temporary;
  // Without --out the file lies in the temporary folder, which is removed only when RunCapture
  // returns, after the export below has read it.
  const std::filesystem::path path = request.outPath ? std::filesystem::path(*request.outPath)
                                                     : temporary.Path() / "capture.sxcap";
  if (!request.outPath && temporary.Path().empty()) return Failure("no private temporary folder for the capture");
  capture::CaptureWriter file;
  const auto startedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
  if (!file.Create(path, {.channel = 0, .chipType = static_cast<std::uint32_t>(chipType),
                          .clockHz = static_cast<std::uint32_t>(plan.clockHz), .passesPerBlock = plan.passesPerBlock,
                          .passSeconds = plan.passSeconds, .startedMs = startedMs})) {
    return Failure(file.ErrorText());
  }

  capture::CaptureResult result;
  {
    // Closing this scope restores the previous signal handlers before the summary and export. A
    // signal during the export then has its usual effect.
    StopOnSignals signals;
    ProgressLine progress;
    std::atomic<bool> cancel{false};
    capture::CaptureEngine engine(model, plan);
    result = engine.Run(request.seconds, file, cancel, [&](const capture::CaptureProgress& p) {
      char text[96];
      std::snprintf(text, sizeof text, "capturing channel A: %llu samples, %.2f of %.2f s",
                    static_cast<unsigned long long>(p.samples), p.busSeconds, p.targetSeconds);
      progress.Show(text);
      if (stopSignal != 0) cancel = true;
    });
  }

  Node report = Summary(result, plan);
  if (request.outPath) report.Add("file", *request.outPath);
  std::string error;
  if (!result.error.empty()) {
    error = "the capture was cut short: " + result.error;
  } else if (result.cancelled) {
    // stopSignal still holds the signal caught, so the message names it: SIGINT for Ctrl+C.
    error = std::string("the capture was cut short: interrupted by SIG") + sigabbrev_np(stopSignal);
  }
  if (request.exportTo) {
    capture::CaptureReader reader;
    std::optional<std::string> exportError;
    // The export reads the capture back from the file, so it covers a capture cut short too. A
    // file that cannot be opened becomes the export error.
    if (!reader.Open(path)) {
      exportError = reader.ErrorText();
    } else {
      const auto catalogue = BuildValueCatalogue();
      capture::CaptureExportSource source(reader);
      CExportWriter writer(source, catalogue, ExportOptionsFor(*request.exportTo, 0));
      exportError = RunExport(writer, *request.exportTo);
    }
    if (exportError) {
      // Joined to the capture error, if any, so both reach the user; an export error alone also
      // makes the exit status 1.
      error += (error.empty() ? "" : "; ") + *exportError;
    } else {
      report.Add("export", ExportReport(*request.exportTo, static_cast<int>(reader.RecordCount())));
    }
  }
  return {error.empty() ? kExitOk : kExitDeviceError, std::move(report), std::move(error)};
}

}  // namespace sarnixctl
