/*
 * Paints the three check diagrams of a shared CheckOutcome. A flag chooses between the raw and the
 * corrected samples and results. SetOutcome stores both and schedules a repaint.
 */
#include "SarnixApp/analysis/window/check_diagrams_view.h"

#include <QPainter>

#include "SarnixApp/analysis/report/check_diagrams.h"

namespace analysis {

CheckDiagramsView::CheckDiagramsView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(600, 220);
  // paintEvent fills the whole rectangle with white first, so Qt need not clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CheckDiagramsView::SetOutcome(std::shared_ptr<const CheckOutcome> outcome, bool corrected) {
  outcome_ = std::move(outcome);
  corrected_ = corrected;
  update();
}

void CheckDiagramsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!outcome_) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter, tr("Run a check to see its diagrams."));
    return;
  }
  // The samples and the judged result come from the same set, so the diagrams always match each
  // other.
  const auto& samples = corrected_ ? outcome_->input.corrected : outcome_->input.raw;
  const SignalResult& signal = corrected_ ? outcome_->result.corrected : outcome_->result.raw;
  const QRectF area = QRectF(rect()).adjusted(6, 4, -6, -4);
  const double gap = 12;
  // The Lissajous area takes the height, but at most 30% of the width. For a 1000 by 300 area it
  // is 300 wide, and each of the other two diagrams gets (1000 - 300 - 24) / 2 = 338.
  const double lissajous = std::min(area.height(), area.width() * 0.3);
  const double rest = (area.width() - lissajous - 2 * gap) / 2;
  PaintSignals(painter, QRectF(area.left(), area.top(), rest, area.height()), samples);
  PaintPeriodFigures(painter, QRectF(area.left() + rest + gap, area.top(), rest, area.height()), signal,
                     outcome_->tolerances);
  PaintLissajous(painter, QRectF(area.right() - lissajous, area.top(), lissajous, area.height()), samples,
                 outcome_->tolerances);
}

}  // namespace analysis
