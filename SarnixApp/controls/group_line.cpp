#include "SarnixApp/controls/group_line.h"

#include <QPainter>
#include <QStyle>

CGroupLine::CGroupLine(const QString& caption, QWidget* parent, LineStyle lineStyle)
    : QWidget(parent), caption_(caption), lineStyle_(lineStyle) {}

void CGroupLine::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void CGroupLine::SetAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

QSize CGroupLine::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  return {metrics.horizontalAdvance(caption_) + metrics.height(), metrics.height()};
}

bool CGroupLine::IsThemed() {
  if (lineStyle_ != LineStyle::Automatic) return lineStyle_ == LineStyle::Themed;
  // Only the classic Windows style draws without visual styles.
  if (!themedDecision_) themedDecision_ = style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
  return *themedDecision_;
}

void CGroupLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  const int textWidth = metrics.horizontalAdvance(caption_);
  const int textHeight = metrics.height();
  const int gap = textHeight / 2;
  const int y = alignment_ & Qt::AlignVCenter ? height() / 2 : gap;

  int textLeft = 0;
  const auto drawLine = [&](int from, int to) {
    if (to <= from) return;
    if (IsThemed()) {
      painter.setPen(QColor(kThemedLineColour));
      painter.drawLine(from, y, to - 1, y);
    } else {
      painter.setPen(palette().color(QPalette::Light));
      painter.drawLine(from, y, to - 1, y);
      painter.setPen(palette().color(QPalette::Dark));
      painter.drawLine(from, y - 1, to - 1, y - 1);
    }
  };
  if (alignment_ & Qt::AlignRight) {
    textLeft = width() - textWidth;
    drawLine(0, width() - textWidth - gap);
  } else if (alignment_ & Qt::AlignHCenter) {
    const int lineLength = (width() - textWidth - 2 * gap) / 2;
    textLeft = lineLength + gap;
    drawLine(0, lineLength);
    drawLine(width() - lineLength, width());
  } else {
    drawLine(textWidth + gap, width());
  }

  const QRect textRect(textLeft, y - textHeight / 2, textWidth, textHeight);
  style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, palette(),
                        isEnabled(), caption_, QPalette::WindowText);
}
