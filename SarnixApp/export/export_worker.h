// The records of an export written on a thread of its own, so that a large file or a slow disk
// never holds up the window. The window hands the writer over once the question about an existing
// file is behind it, shows the progress and may stop the export.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "SarnixApp/acquisition/export_writer.h"

class CExportWorker {
 public:
  // Starts writing at once.
  explicit CExportWorker(std::unique_ptr<CExportWriter> writer);
  // Stops as Stop does and waits for the thread.
  ~CExportWorker();
  CExportWorker(const CExportWorker&) = delete;
  CExportWorker& operator=(const CExportWorker&) = delete;

  // The export ends after the step under way; what has been written stays.
  void Stop() { stop_ = true; }
  bool IsFinished() const { return finished_; }
  int ProgressPosition() const { return progress_; }
  // Once finished: the writer's final status (Running when stopped) and its error text.
  ExportStatus Status() const { return status_; }
  const std::string& ErrorText() const { return error_; }

 private:
  void Run();

  std::unique_ptr<CExportWriter> writer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> progress_{0};
  ExportStatus status_ = ExportStatus::Running;  // written before finished_ is set
  std::string error_;
  std::atomic<bool> finished_{false};
  std::thread thread_;  // last, so it starts with everything above in place
};
