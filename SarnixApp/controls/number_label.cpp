#include "SarnixApp/controls/number_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// The place of a character in `alphabet`, or npos.
std::size_t PlaceIn(std::string_view alphabet, QChar character) {
  return character.unicode() < 128 ? alphabet.find(static_cast<char>(character.unicode())) : std::string_view::npos;
}

}  // namespace

CNumberLabel::CNumberLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void CNumberLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) glyphs_.reset();
  QLabel::changeEvent(event);
}

const CNumberLabel::Glyphs* CNumberLabel::FontGlyphs() {
  if (glyphs_) return &*glyphs_;
  Glyphs glyphs;
  glyphs.font = QRawFont::fromFont(font());
  if (!glyphs.font.isValid()) return nullptr;
  const QList<quint32> indexes =
      glyphs.font.glyphIndexesForString(QString::fromLatin1(kAlphabet.data(), static_cast<qsizetype>(kAlphabet.size())));
  if (indexes.size() != static_cast<qsizetype>(kAlphabet.size()) || indexes.contains(0)) return nullptr;
  const QList<QPointF> advances = glyphs.font.advancesForGlyphIndexes(indexes);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    glyphs.index[i] = indexes[static_cast<qsizetype>(i)];
    glyphs.advance[i] = advances[static_cast<qsizetype>(i)].x();
  }
  const QFontMetricsF metrics(font());
  glyphs.ascent = metrics.ascent();
  glyphs.descent = metrics.descent();
  glyphs_ = std::move(glyphs);
  return &*glyphs_;
}

std::optional<CNumberLabel::NumberRun> CNumberLabel::RunOfText() {
  if (textFormat() != Qt::PlainText || wordWrap() || frameWidth() != 0 || margin() != 0 || indent() > 0 ||
      !isEnabled()) {
    return std::nullopt;
  }
  const Glyphs* glyphs = FontGlyphs();
  if (glyphs == nullptr) return std::nullopt;
  const QString shown = text();
  QList<quint32> indexes;
  QList<QPointF> positions;
  indexes.reserve(shown.size());
  positions.reserve(shown.size());
  qreal x = 0;
  for (const QChar character : shown) {
    const std::size_t place = PlaceIn(kAlphabet, character);
    if (place == std::string_view::npos) return std::nullopt;
    indexes.append(glyphs->index[place]);
    positions.append(QPointF(x, 0));
    x += glyphs->advance[place];
  }
  NumberRun number{{}, x, glyphs->ascent, glyphs->descent};
  number.run.setRawFont(glyphs->font);
  number.run.setGlyphIndexes(indexes);
  number.run.setPositions(positions);
  return number;
}

void CNumberLabel::paintEvent(QPaintEvent* event) {
  const std::optional<NumberRun> number = RunOfText();
  if (!number) {
    QLabel::paintEvent(event);
    return;
  }
  // Placed as the style places a line of plain text: aligned by its advance, centred by the
  // font's ascent and descent.
  const QRectF area = contentsRect();
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
  const qreal height = number->ascent + number->descent;
  qreal x = area.left();
  if (align & Qt::AlignRight) x = area.right() - number->width;
  if (align & Qt::AlignHCenter) x = area.left() + (area.width() - number->width) / 2;
  qreal top = area.top();
  if (align & Qt::AlignBottom) top = area.bottom() - height;
  if (align & Qt::AlignVCenter) top = area.top() + (area.height() - height) / 2;
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  painter.setPen(option.palette.color(foregroundRole()));
  painter.drawGlyphRun(QPointF(x, top + number->ascent), number->run);
}
