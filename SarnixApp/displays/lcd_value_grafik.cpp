/*
 * A seven-segment value display painted into a rectangle of a widget. SetText, SetOverflow and
 * SetState build the next Shown state, and Show stores it and marks it changed. The repaint is
 * requested later by InvalidateIfChanged, which renders only the places whose glyph differs into
 * the cached image when it can. Otherwise it drops the cache so that Paint rebuilds it. The cached
 * image is the lamp-bearing background plus glyph pictures, which are themselves cached per place
 * and glyph. Both are held in device pixels for the painter's pixel ratio.
 */
#include "SarnixApp/displays/lcd_value_grafik.h"

#include <QPainterPath>
#include <algorithm>

#include "SarnixApp/controls/dialog_fonts.h"

namespace {

// Lamp sizes are in design units, which DesignToTarget scales.
constexpr double kLampWidth = 20;
constexpr double kLampHeight = 10;
constexpr double kLampRightMargin = 8;
constexpr QColor kPanelFrame{200, 200, 200};
constexpr QColor kPanelInnerFrame{90, 90, 90};

std::uint8_t CellOf(QChar character) {
  if (character.isDigit()) return static_cast<std::uint8_t>(character.digitValue());
  // Anything other than a digit or a point, such as a space, becomes a blank cell.
  return character == QLatin1Char('.') ? lcd_cell::kPoint : lcd_cell::kBlank;
}

}  // namespace

void CLCDValueGrafik::SetText(const QString& text, bool blank) {
  // Lamps are carried over; only the cells and sign are rebuilt.
  Shown next = shown_;
  next.sign = kSignNone;
  next.filledCells = 0;
  next.cells.fill(lcd_cell::kBlank);  // so that only what is painted decides whether the picture changed
  if (blank) {
    // A blank display still fills all but one cell. LayOut turns those into cells with no lit
    // segment, so they show as dim digits, unlike empty text, which draws none.
    next.filledCells = kCharacterCells - 1;
    Show(next);
    return;
  }
  // Only the first kTextCapacity characters are kept. They are then read from the right, so
  // cells[0] is the rightmost place.
  const QString shown = text.left(kTextCapacity);
  for (qsizetype index = shown.size() - 1; index >= 0; --index) {
    const QChar character = shown[index];
    // A sign can be anywhere in the text. Since the scan runs leftwards, the leftmost sign
    // character wins.
    if (character == QLatin1Char('+')) {
      next.sign = kSignPlus;
    } else if (character == QLatin1Char('-')) {
      next.sign = kSignMinus;
    } else if (next.filledCells < kCharacterCells) {
      // For example, "-1.5" gives cells {5, kPoint, 1} and a minus sign. Characters beyond
      // kCharacterCells cells are the leftmost ones and are dropped.
      next.cells[next.filledCells++] = CellOf(character);
    }
  }
  Show(next);
}

void CLCDValueGrafik::SetOverflow(bool negative) {
  Shown next = shown_;
  // Every used cell shows the dash, with the sign of the overflow.
  next.filledCells = kCharacterCells - 1;
  next.cells.fill(lcd_cell::kDash);
  next.sign = negative ? kSignMinus : kSignPlus;
  Show(next);
}

void CLCDValueGrafik::SetState(bool showError, bool errorLit, bool showReference, bool referenceLit,
                               bool referenceGreen) {
  Shown next = shown_;
  next.lamps = {showError, errorLit, showReference, referenceLit, referenceGreen};
  Show(next);
}

void CLCDValueGrafik::Show(const Shown& next) {
  if (next == shown_) return;
  // The lamps are part of the background image, so a lamp change forces a new background.
  // RenderChangedPlaces then also declines partial redraws.
  if (next.lamps != shown_.lamps) background_ = QImage();
  shown_ = next;
  // Nothing is repainted yet; InvalidateIfChanged decides how much of the window to update.
  changed_ = true;
}

void CLCDValueGrafik::SetTarget(QWidget* window, const QRect& rect) {
  window_ = window;
  rect_ = rect;
}

void CLCDValueGrafik::Invalidate() {
  changed_ = false;
  // Dropping the cache makes the next Paint rebuild everything.
  cached_ = QImage();
  if (window_) window_->update(rect_);
}

void CLCDValueGrafik::InvalidateIfChanged() {
  if (!changed_) return;
  const std::optional<QRegion> redrawn = RenderChangedPlaces();
  // No cache, a size change or a lamp change all need the full rebuild.
  if (!redrawn) {
    Invalidate();
    return;
  }
  changed_ = false;
  // An empty region means the glyphs came out the same, so no update is requested.
  if (window_ && !redrawn->isEmpty()) window_->update(WindowRegion(*redrawn));
}

void CLCDValueGrafik::Paint(QPainter& painter) {
  if (rect_.isEmpty()) return;
  const qreal pixelRatio = painter.device()->devicePixelRatioF();
  if (cached_.isNull() || cached_.devicePixelRatio() != pixelRatio) {
    cached_ = Background(pixelRatio);
    if (cached_.isNull()) return;  // out of memory: nothing this time, a new try at the next paint
    // Glyph pictures are drawn for one target size and ratio. When either differs from what they
    // were made for, they are discarded.
    if (picturesFor_ != std::pair{rect_.size(), pixelRatio}) glyphPictures_.clear();
    picturesFor_ = {rect_.size(), pixelRatio};
    // bits() makes cached_ detach from the background it was copied from, so the wrapper writes
    // into cached_ alone. The wrapper has no pixel ratio, so it is painted in device pixels.
    QImage devicePixels = DevicePixels();  // of a copy of its own
    QPainter bitmap(&devicePixels);
    DrawGlyphPictures(bitmap, LayOut(shown_), Places().set(), AllPlacePixels());
    cachedShows_ = shown_;
  }
  painter.drawImage(rect_.topLeft(), cached_);
}

std::optional<QRegion> CLCDValueGrafik::RenderChangedPlaces() {
  if (cached_.isNull()) return std::nullopt;
  const qreal pixelRatio = cached_.devicePixelRatio();
  // A new pixel size or new lamps need a new background, which only a full rebuild provides.
  if (cached_.size() != PixelSize(pixelRatio) || cachedShows_.lamps != shown_.lamps) return std::nullopt;
  const Glyphs before = LayOut(cachedShows_);
  const Glyphs after = LayOut(shown_);
  const PlaceRects pixels = AllPlacePixels();
  QRegion changed;
  for (int place = 0; place < kPlaces; ++place) {
    if (before[place] != after[place]) changed += pixels[place];
  }
  if (!changed.isEmpty()) {
    const QImage& background = Background(pixelRatio);
    if (background.isNull()) return std::nullopt;
    // Neighbours whose antialiased edges reach into the changed pixels are drawn again there too.
    Places touching;
    // The places whose rectangles meet the changed region include unchanged neighbours. The clip
    // keeps their redraw inside the changed pixels.
    for (int place = 0; place < kPlaces; ++place) touching[place] = changed.intersects(pixels[place]);
    // Painted one to one in device pixels, so that the clip holds exactly the changed pixels.
    QImage devicePixels = DevicePixels();
    QPainter bitmap(&devicePixels);
    bitmap.setClipRegion(changed);
    // Source mode copies the background exactly, erasing the old glyphs, before the glyphs are
    // blended on top.
    bitmap.setCompositionMode(QPainter::CompositionMode_Source);
    bitmap.drawImage(devicePixels.rect(), background, background.rect());
    bitmap.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DrawGlyphPictures(bitmap, after, touching, pixels);
  }
  // Recorded even when nothing changed, so the next comparison starts from what the cache shows.
  cachedShows_ = shown_;
  return changed;
}

CLCDValueGrafik::PlaceRects CLCDValueGrafik::AllPlacePixels() const {
  // Uses the cache's ratio, so it is only meaningful once cached_ exists.
  const qreal pixelRatio = cached_.devicePixelRatio();
  const QTransform designToPixels = DesignToTarget(rect_.size()) * QTransform::fromScale(pixelRatio, pixelRatio);
  PlaceRects pixels;
  for (int place = 0; place < kPlaces; ++place) {
    const QRectF glyph = digits_.Bounds().translated(CellOrigin(place));
    // Each place's box, in device pixels, is rounded outwards and grown by one pixel each side for
    // antialiased edges. It is then cut to the image.
    pixels[place] = designToPixels.mapRect(glyph).toAlignedRect().adjusted(-1, -1, 1, 1) & cached_.rect();
  }
  return pixels;
}

QImage CLCDValueGrafik::DevicePixels() {
  return QImage(cached_.bits(), cached_.width(), cached_.height(), cached_.bytesPerLine(), cached_.format());
}

void CLCDValueGrafik::DrawGlyphPictures(QPainter& devicePixels, const Glyphs& glyphs, const Places& places,
                                        const PlaceRects& pixels) {
  for (int place = 0; place < kPlaces; ++place) {
    if (places[place] && glyphs[place].kind != Glyph::Kind::Nothing) {
      devicePixels.drawImage(pixels[place].topLeft(), GlyphPicture(place, glyphs[place], pixels[place]));
    }
  }
}

const QImage& CLCDValueGrafik::GlyphPicture(int place, const Glyph& glyph, const QRect& pixels) {
  // The place is in bits 16 and up, the kind from bit 9, the cell code in bits 1–8 and the point
  // in bit 0. A key therefore names one glyph at one place.
  const std::uint32_t key = static_cast<std::uint32_t>(place) << 16 | static_cast<std::uint32_t>(glyph.kind) << 9 |
                            static_cast<std::uint32_t>(glyph.cell) << 1 | (glyph.pointLit ? 1u : 0u);
  if (const auto kept = glyphPictures_.find(key); kept != glyphPictures_.end()) return kept->second;
  // A display that has shown every glyph everywhere starts afresh rather than keep them all.
  if (glyphPictures_.size() >= kMostGlyphPictures) glyphPictures_.clear();
  QImage picture(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) {
    static const QImage kNoPicture;  // out of memory: the place shows the bare panel until it changes again
    return kNoPicture;
  }
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    // The picture covers only the place's rectangle. Shifting by its top-left lets the glyph be
    // drawn in whole-image coordinates.
    painter.translate(-pixels.topLeft());
    painter.scale(cached_.devicePixelRatio(), cached_.devicePixelRatio());
    Glyphs alone{};
    alone[place] = glyph;
    RenderGlyphs(painter, rect_.size(), alone, Places().set(static_cast<std::size_t>(place)));
  }
  return glyphPictures_.emplace(key, std::move(picture)).first->second;
}

QRegion CLCDValueGrafik::WindowRegion(const QRegion& pixels) const {
  const qreal pixelRatio = cached_.devicePixelRatio();
  QRegion region;
  for (const QRect& rect : pixels) {
    // Device pixels are divided by the ratio and rounded outwards. For example, at ratio 2, (10,
    // 4, 6 × 3) becomes (5, 2, 3 × 2), then it is offset by the rectangle's origin.
    region += QRectF(QPointF(rect.topLeft()) / pixelRatio, QSizeF(rect.size()) / pixelRatio).toAlignedRect();
  }
  return region.translated(rect_.topLeft());
}

const QImage& CLCDValueGrafik::Background(qreal pixelRatio) {
  const QSize pixels = PixelSize(pixelRatio);
  // Reused while the size and ratio match; Show discards it when the lamps change.
  if (!background_.isNull() && background_.size() == pixels && background_.devicePixelRatio() == pixelRatio) {
    return background_;
  }
  background_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  // A null image here means the allocation failed. Callers check for it and give up for this
  // paint.
  if (background_.isNull()) return background_;
  background_.setDevicePixelRatio(pixelRatio);
  QPainter bitmap(&background_);
  // Drawn with the logical size, since the device pixel ratio already maps it onto the pixels.
  RenderBackground(bitmap, rect_.size());
  return background_;
}

QTransform CLCDValueGrafik::DesignToTarget(const QSizeF& size) {
  // Uniform scale that fits the design into `size`, centred in the spare direction. For example, a
  // target twice the design's width at its height gets scale 1, offset by half the design width.
  const double scale = std::min(size.width() / kDesignWidth, size.height() / kDesignHeight);
  return QTransform::fromTranslate((size.width() - kDesignWidth * scale) / 2,
                                   (size.height() - kDesignHeight * scale) / 2)
      .scale(scale, scale);
}

QPointF CLCDValueGrafik::CellOrigin(int k) {
  const double rightEdge = kDesignWidth / 2 + 85;
  // Place 0 is the rightmost cell, and each higher place sits one pitch further left.
  return {rightEdge - (k + 1) * kCellPitch, kDigitTop};
}

QPointF CLCDValueGrafik::LampOrigin(Lamp lamp) {
  // Both lamps are right-aligned; the error lamp lies above the reference lamp.
  return {kDesignWidth - kLampRightMargin - kLampWidth, lamp == Lamp::Error ? 8.0 : 20.0};
}

// Draws everything directly, without the caches.
void CLCDValueGrafik::Render(QPainter& painter, const QSizeF& size) const {
  RenderBackground(painter, size);
  RenderCells(painter, size);
}

void CLCDValueGrafik::RenderBackground(QPainter& painter, const QSizeF& size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  PaintPanel(painter, size);
  painter.setTransform(DesignToTarget(size), true);
  PaintLamps(painter);
  painter.restore();
}

void CLCDValueGrafik::RenderCells(QPainter& painter, const QSizeF& size) const {
  RenderGlyphs(painter, size, LayOut(shown_), Places().set());
}

void CLCDValueGrafik::RenderGlyphs(QPainter& painter, const QSizeF& size, const Glyphs& glyphs,
                                   const Places& places) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setTransform(DesignToTarget(size), true);
  for (int place = 0; place < kPlaces; ++place) {
    const Glyph& glyph = glyphs[place];
    if (!places[place] || glyph.kind == Glyph::Kind::Nothing) continue;
    if (glyph.kind == Glyph::Kind::Cell) {
      digits_.PaintCell(painter, CellOrigin(place), glyph.cell, glyph.pointLit);
    } else {
      digits_.PaintSign(painter, CellOrigin(place), glyph.kind == Glyph::Kind::Plus);
    }
  }
  painter.restore();
}

void CLCDValueGrafik::PaintPanel(QPainter& painter, const QSizeF& size) {
  // Black glass in a light frame, stretched over the whole rectangle.
  const double frame = std::max(1.0, DesignToTarget(size).m11() * 1.5);
  painter.fillRect(QRectF(QPointF(0, 0), size), kPanelFrame);
  painter.fillRect(QRectF(QPointF(0, 0), size).adjusted(frame, frame, -frame, -frame), kPanelInnerFrame);
  painter.fillRect(QRectF(QPointF(0, 0), size).adjusted(2 * frame, 2 * frame, -2 * frame, -2 * frame), Qt::black);
}

CLCDValueGrafik::Glyphs CLCDValueGrafik::LayOut(const Shown& shown) {
  Glyphs glyphs{};
  int place = 0;
  bool pointPending = false;
  for (int index = 0; index < shown.filledCells; ++index) {
    if (shown.cells[index] == lcd_cell::kPoint) {
      // A point left over after the last cell, at the far left, is dropped.
      pointPending = true;  // lights the point of the next cell to the left, taking no place
      continue;
    }
    glyphs[place++] = {Glyph::Kind::Cell, shown.cells[index], pointPending};
    pointPending = false;
  }
  // The sign takes the place just left of the last glyph.
  if (shown.sign != kSignNone) glyphs[place].kind = shown.sign == kSignPlus ? Glyph::Kind::Plus : Glyph::Kind::Minus;
  return glyphs;
}

void CLCDValueGrafik::PaintLamps(QPainter& painter) const {
  if (shown_.lamps.showError) {
    PaintLamp(painter, LampOrigin(Lamp::Error), shown_.lamps.errorLit ? kErrorLit : kErrorUnlit,
              QStringLiteral("E"));
  }
  if (shown_.lamps.showReference) {
    const QColor lit = shown_.lamps.referenceGreen ? kReferenceGreen : CLCDPlus::kLit;
    // A green reference lamp always counts as lit. Otherwise it lights in the digits' yellow.
    const bool lampLit = shown_.lamps.referenceLit || shown_.lamps.referenceGreen;
    PaintLamp(painter, LampOrigin(Lamp::Reference), lampLit ? lit : kReferenceUnlit, QStringLiteral("R"));
  }
}

void CLCDValueGrafik::PaintLamp(QPainter& painter, QPointF at, const QColor& colour, const QString& letter) {
  QPainterPath bar;
  // Corner radii of half the height make the bar round-ended.
  bar.addRoundedRect(QRectF(at, QSizeF(kLampWidth, kLampHeight)), kLampHeight / 2, kLampHeight / 2);
  painter.setPen(Qt::NoPen);
  painter.fillPath(bar, colour);
  painter.setFont(TahomaFont(10));
  painter.setPen(Qt::black);
  // The text box is one unit taller above and below than the bar, so the letter is not clipped.
  painter.drawText(QRectF(at.x(), at.y() - 1, kLampWidth, kLampHeight + 2), Qt::AlignCenter, letter);
}
