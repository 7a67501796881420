// An export of a full ring of 1,000,000 records through the export dialog, against the same
// export by the writer alone in one loop (as sarnixctl runs it), measured in the same run. While the
// dialog exports, a 1 ms probe timer records the longest time the window's event loop did not turn
// ("longest_stall_ms"), set against the same probe on an idle event loop measured in the same run
// ("idle_stall_ms": what the machine's scheduling alone costs). A Cancel due 300 ms into a second export gives how late the window shows it
// ("cancel_shown_ms") and when the worker has stopped and kept the partial file in place of the complete
// export before it ("cancel_done_ms") or where no file stood ("cancel_done_new_file_ms").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "SarnixApp/acquisition/export_writer.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/export/export_dlg.h"
#include "SarnixApp/shell/app_settings.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 1000000;

struct Fixture {
  QTemporaryDir folder;
  CStreamRingFile ring;
  const CDynamicArray<_STRUCT_WERTE_XY> catalogue = BuildValueCatalogue();
  bool ready = false;

  Fixture() {
    std::mt19937_64 random(11);
    std::vector<_STRUCT_ROHWERTE> records(10000);
    for (_STRUCT_ROHWERTE& record : records) {
      auto* words = reinterpret_cast<std::uint64_t*>(&record);
      for (std::size_t i = 0; i < sizeof record / sizeof *words; ++i) words[i] = random();
    }
    ready = folder.isValid() && ring.Open(fs::path(folder.path().toStdString()) / "Talqstream1.dat", kRecords);
    // One more block than fits, so the ring is full and has wrapped.
    for (int appended = 0; ready && appended <= kRecords; appended += static_cast<int>(records.size())) {
      ready = ring.Append(records.data(), static_cast<int>(records.size()));
    }
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

SettingsBlock Settings(ExportType type) {
  SettingsBlock settings;
  settings.ExportDirectory = Shared().folder.path().toStdString();
  settings.ExportType = static_cast<int>(type);
  settings.ExportOverwrite = 1;
  return settings;
}

double WriterSeconds[2] = {};

void BM_ExportByWriterLoop(benchmark::State& state) {
  Fixture& fixture = Shared();
  if (!fixture.ready) return state.SkipWithError("ring file not writable");
  const auto type = static_cast<ExportType>(state.range(0));
  const SettingsBlock settings = Settings(type);
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    CExportWriter writer(fixture.ring, fixture.catalogue,
                         {.Channel = 0, .Type = type, .Format = ExportFormat::Csv,
                          .Path = ExportFilePath(settings.ExportDirectory, ExportFormat::Csv), .Overwrite = true});
    ExportStatus status = ExportStatus::Running;
    while ((status = writer.Step()) == ExportStatus::Running) {
    }
    if (status != ExportStatus::Completed) state.SkipWithError("export did not complete");
    WriterSeconds[state.range(0)] = clock.nsecsElapsed() / 1e9;
  }
  state.counters["records"] = fixture.ring.GetRecordCount();
}
BENCHMARK(BM_ExportByWriterLoop)->ArgName("raw")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// A 1 ms timer on the event loop that keeps the longest time between two of its ticks.
class StallProbe {
 public:
  StallProbe() {
    clock_.start();
    timer_.setInterval(1);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - lastTick_);
      lastTick_ = now;
    });
    timer_.start();
  }
  double ElapsedMilliseconds() const { return clock_.nsecsElapsed() / 1e6; }
  double LongestMilliseconds() const { return longest_ / 1e6; }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 lastTick_ = 0;
  qint64 longest_ = 0;
};

struct DialogRun {
  double seconds = 0;
  double longestStallMilliseconds = 0;
  double cancelShownMilliseconds = 0;  // from the due time of the Cancel click to "User abort"
  double cancelDoneMilliseconds = 0;   // ... to the end of the export
};

// Clicks "Export" and runs the event loop until the export ends; with `cancelAfterMilliseconds`, clicks
// Cancel then.
DialogRun ExportThroughDialog(CExportDlg& dialog, int cancelAfterMilliseconds = 0) {
  DialogRun run;
  StallProbe probe;
  QTimer cancel;
  cancel.setSingleShot(true);
  cancel.setTimerType(Qt::PreciseTimer);
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    dialog.CloseButton().click();
    run.cancelShownMilliseconds = probe.ElapsedMilliseconds() - cancelAfterMilliseconds;
  });
  if (cancelAfterMilliseconds > 0) cancel.start(cancelAfterMilliseconds);
  dialog.ExportButton().click();
  while (dialog.IsExporting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  run.seconds = probe.ElapsedMilliseconds() / 1e3;
  run.cancelDoneMilliseconds = probe.ElapsedMilliseconds() - cancelAfterMilliseconds;
  run.longestStallMilliseconds = probe.LongestMilliseconds();
  return run;
}

double IdleStallMilliseconds = 0;

void BM_IdleEventLoop(benchmark::State& state) {
  for (auto _ : state) {
    StallProbe probe;
    while (probe.ElapsedMilliseconds() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    IdleStallMilliseconds = probe.LongestMilliseconds();
  }
  state.counters["idle_stall_ms"] = IdleStallMilliseconds;
}
BENCHMARK(BM_IdleEventLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ExportThroughDialog(benchmark::State& state) {
  Fixture& fixture = Shared();
  if (!fixture.ready) return state.SkipWithError("ring file not writable");
  SettingsBlock settings = Settings(static_cast<ExportType>(state.range(0)));
  CExportDlg dialog(0, fixture.ring, fixture.catalogue, settings);
  dialog.show();
  DialogRun whole;
  for (auto _ : state) whole = ExportThroughDialog(dialog);
  if (dialog.Status().text() != "Export successfully completed.") state.SkipWithError("export did not complete");
  if (WriterSeconds[state.range(0)] > 0) state.counters["of_writer_loop_time"] = whole.seconds / WriterSeconds[state.range(0)];

  // Cancelled once over the complete export just written, once where no file stands: putting the
  // partial file in place of a large one costs the file system the freeing of the old file's blocks.
  constexpr int kCancelAfterMilliseconds = 300;
  const DialogRun cancelled = ExportThroughDialog(dialog, kCancelAfterMilliseconds);
  if (dialog.Status().text() != "User abort") state.SkipWithError("cancel did not abort");
  fs::remove(ExportFilePath(settings.ExportDirectory, ExportFormat::Csv));
  const DialogRun cancelledNew = ExportThroughDialog(dialog, kCancelAfterMilliseconds);
  if (dialog.Status().text() != "User abort") state.SkipWithError("cancel did not abort");
  state.counters["cancel_shown_ms"] = std::max(cancelled.cancelShownMilliseconds, cancelledNew.cancelShownMilliseconds);
  state.counters["cancel_done_ms"] = cancelled.cancelDoneMilliseconds;
  state.counters["cancel_done_new_file_ms"] = cancelledNew.cancelDoneMilliseconds;
  state.counters["longest_stall_ms"] = std::max(
      {whole.longestStallMilliseconds, cancelled.longestStallMilliseconds, cancelledNew.longestStallMilliseconds});
  state.counters["idle_stall_ms"] = IdleStallMilliseconds;
}
BENCHMARK(BM_ExportThroughDialog)->ArgName("raw")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
