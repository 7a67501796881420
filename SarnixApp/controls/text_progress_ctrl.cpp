#include "SarnixApp/controls/text_progress_ctrl.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted here; the system never erases the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::SetRange32(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  update();
}

int CTextProgressCtrl::SetPos(int position) {
  const int previous = position_;
  position_ = std::clamp(position, lower_, std::max(lower_, upper_));
  repaint();
  return previous;
}

void CTextProgressCtrl::SetShowPercent(bool on) {
  showPercent_ = on;
  update();
}

void CTextProgressCtrl::SetText(const QString& text) {
  text_ = text;
  update();
}

double CTextProgressCtrl::Fraction() const {
  return (static_cast<double>(position_) - lower_) / (static_cast<double>(upper_) - lower_);
}

QString CTextProgressCtrl::ShownText() const {
  if (!showPercent_) return text_;
  if (lower_ >= upper_) return QString();
  return QStringLiteral("%1%").arg(std::lround(Fraction() * 100.0));
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
  if (lower_ >= upper_) return;
  QPainter painter(this);
  const QPalette& colours = palette();

  // A flat sunken edge of one pixel; the bar lives inside it.
  painter.setPen(colours.color(QPalette::Dark));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect inner = rect().adjusted(1, 1, -1, -1);

  const int barWidth = static_cast<int>(std::floor(inner.width() * Fraction()));
  const QRect bar(inner.left(), inner.top(), barWidth, inner.height());
  const QRect empty(inner.left() + barWidth, inner.top(), inner.width() - barWidth, inner.height());
  painter.fillRect(bar, colours.color(QPalette::Highlight));
  painter.fillRect(empty, colours.color(QPalette::Button));

  const QString text = ShownText();
  if (text.isEmpty()) return;
  // Drawn twice, each time clipped to one part, so the text changes colour with the bar.
  const auto drawClipped = [&](const QRect& clip, QPalette::ColorRole role) {
    painter.save();
    painter.setClipRect(clip);
    painter.setPen(colours.color(role));
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
  };
  drawClipped(empty, QPalette::WindowText);
  drawClipped(bar, QPalette::Window);
}
