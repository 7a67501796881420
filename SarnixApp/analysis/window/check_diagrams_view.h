// Shows the signal check's three diagrams of one signal set (raw or corrected) side by side, drawn
// by the same painters as the PDF report.
#pragma once

#include <QWidget>

#include <memory>

#include "SarnixApp/analysis/recording_check.h"

namespace analysis {

class CheckDiagramsView : public QWidget {
 public:
  explicit CheckDiagramsView(QWidget* parent = nullptr);

  void SetOutcome(std::shared_ptr<const CheckOutcome> outcome, bool corrected);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<const CheckOutcome> outcome_;
  bool corrected_ = false;
};

}  // namespace analysis
