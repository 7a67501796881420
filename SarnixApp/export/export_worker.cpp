#include "SarnixApp/export/export_worker.h"

CExportWorker::CExportWorker(std::unique_ptr<CExportWriter> writer)
    : writer_(std::move(writer)), thread_([this] { Run(); }) {}

CExportWorker::~CExportWorker() {
  Stop();
  thread_.join();
}

void CExportWorker::Run() {
  ExportStatus status = ExportStatus::Running;
  while (!stop_ && (status = writer_->Step()) == ExportStatus::Running) progress_ = writer_->ProgressPosition();
  progress_ = writer_->ProgressPosition();
  status_ = status;
  error_ = writer_->ErrorText();
  writer_.reset();  // a stopped export keeps what it wrote
  finished_ = true;
}
