// The fast capture of channel A: blocks of passes over the sample registers, each queued while the
// answers of the one before are read, so that the bus runs them back to back; the status word read
// after every block; every pass a raw record stamped with its bus time, appended to the capture
// file.
//
// Time stamps come from the bus: a block starts where the one before and its status read ended,
// and each pass lies at its offset at the SPI clock. Only when the program queued a block after
// the bus had run out of work does the PC's clock say how long the bus idled: a gap, counted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "SarnixApp/capture/burst_plan.h"
#include "SarnixApp/capture/capture_file.h"
#include "SarnixApp/device/talq_modell.h"

namespace capture {

struct CaptureProgress {
  std::uint64_t samples = 0;
  double busSeconds = 0.0;  // captured so far
  double targetSeconds = 0.0;
};

struct CaptureResult {
  std::uint64_t samples = 0;
  std::uint64_t blocks = 0;
  double busSeconds = 0.0;       // from the first pass to the end of the last block
  double wallSeconds = 0.0;      // the capture's own duration on the PC's clock
  unsigned gaps = 0;             // blocks the bus had to wait for
  double gapSeconds = 0.0;
  std::uint64_t errorBlocks = 0;  // status reads that showed an error bit
  std::uint16_t errorBits = 0;    // every error bit seen
  bool cancelled = false;
  d2xx::Status status = d2xx::kOk;  // of the transfer that failed
  std::string error;                // why the capture ended early; empty when complete

  double SamplesPerSecond() const { return busSeconds > 0.0 ? samples / busSeconds : 0.0; }
};

class CaptureEngine {
 public:
  using ProgressHandler = std::function<void(const CaptureProgress&)>;

  // The model's channel 0 must be open; the plan fits its settings.
  CaptureEngine(CTalqModell& model, const BurstPlan& plan) : model_(model), plan_(plan) {}

  // Captures `seconds` of bus time (whole blocks) into `file` on the calling thread, until done,
  // `cancel` is set, or a transfer or the file fails; what was captured stays in the file, which
  // is closed on return. `progress` is called after every block.
  CaptureResult Run(double seconds, CaptureWriter& file, const std::atomic<bool>& cancel,
                    const ProgressHandler& progress = {});

 private:
  CTalqModell& model_;
  const BurstPlan plan_;
};

// The status word's error bits (the bits that report an error, not an event).
inline constexpr std::uint16_t kStatusErrorMask = 0x01FF;

}  // namespace capture
