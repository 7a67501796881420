// The monitor's acquisition engine without a window: the document with its sampling timers,
// acquisition workers and stream ring files, measuring on the event loop of an application object
// of its own. The record and watch commands both run it.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/device/talq_modell.h"
#include "SarnixApp/shell/app_settings.h"

namespace sarnixctl {

// Why a run ended.
struct EngineEnd {
  std::string failure;  // empty unless the check or the engine gave up
  int signal = 0;       // the termination signal that ended it, or 0
};

class EngineRun {
 public:
  // Precondition: the adapter is open; `streams` outlive the run. Creates a Qt application object
  // on the calling thread unless one exists. Ctrl+C, SIGTERM and SIGHUP end the run the orderly way.
  EngineRun(CTalqModell& model, const SettingsBlock& settings, AcquisitionState& state, CStreamRingFile (&streams)[2]);
  ~EngineRun();

  // Until Run returns: set limits and handlers here before it starts.
  CTalqDoc& Document() { return *document_; }
  // As the monitor's START does: the stream files are emptied and the sampling timers start; then
  // `check` is called every `period` until it returns true (with `failure` set when the run
  // failed), the engine stops measuring on its own, or a termination signal arrives. The document
  // is gone on return, so its workers have appended their last samples.
  EngineEnd Run(std::chrono::milliseconds period, const std::function<bool(std::string& failure)>& check);

 private:
  int argc_ = 1;
  char programName_[10] = "sarnixctl";
  char* argv_[2] = {programName_, nullptr};
  std::optional<QCoreApplication> application_;
  SettingsBlock settings_;
  AcquisitionState& state_;
  std::unique_ptr<CTalqDoc> document_;
};

// Tells when a channel's samples stop coming: the engine itself keeps ticking through failed
// reads without a word, and an adapter that is pulled out only shows as silence.
class SampleFlowCheck {
 public:
  static constexpr auto kStallLimit = std::chrono::seconds(3);

  SampleFlowCheck(CTalqModell& model, int channel) : model_(model), channel_(channel) {}
  // `count` is what the channel has brought so far; why the flow has stopped, or nothing.
  std::optional<std::string> Check(long long count);

 private:
  using Clock = std::chrono::steady_clock;

  CTalqModell& model_;
  const int channel_;
  long long lastCount_ = 0;
  Clock::time_point lastGrowth_ = Clock::now();
};

}  // namespace sarnixctl
