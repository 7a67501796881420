// The signal check's three diagrams, drawn with a QPainter into a given rectangle on any paint
// device (a window, an image, a PDF page): both signals over the periods, the amplitudes and
// offsets per period inside their tolerance bands, and the Lissajous figure with the tolerance
// rings of the vector length. They know no window.
#pragma once

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include <span>

#include "SarnixApp/analysis/check_tolerances.h"
#include "SarnixApp/analysis/signal_check.h"

namespace analysis {

// The painter's font measured on its device, whose resolution may not be the screen's.
inline QFontMetricsF PainterMetrics(const QPainter& painter) { return QFontMetricsF(painter.font(), painter.device()); }

// The colour of a verdict in texts and tables: green, amber, red.
QColor VerdictColour(Verdict verdict);

// Sine and cosine over time.
void PaintSignals(QPainter& painter, const QRectF& area, std::span<const SignalSample> samples);
// Amplitudes (upper half) and offsets (lower half) of every period, with the pass bands green and
// the limits' bands yellow behind them.
void PaintPeriodFigures(QPainter& painter, const QRectF& area, const SignalResult& signal,
                        const CheckTolerances& tolerances);
// Sine against cosine, with rings at the vector length's pass band (green) and limits (red).
void PaintLissajous(QPainter& painter, const QRectF& area, std::span<const SignalSample> samples,
                    const CheckTolerances& tolerances);

}  // namespace analysis
