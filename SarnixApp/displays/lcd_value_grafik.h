// The seven-segment value display: eleven digit cells and a sign on a black panel, with the "E"
// (error) and "R" (reference) lamps at the right. The picture is laid out for a design size and
// scaled evenly into the target rectangle, so it grows with its window and stays sharp on screens
// of any pixel density. It is drawn into a cached bitmap that Invalidate() drops; the panel and
// the lamps are kept apart in a bitmap of their own, and each glyph a place has shown in a small
// picture of its own. A new text redraws in the cached bitmap only the places whose glyph changed,
// each from its picture, and the target repaints only those.
//
// A painter class: it knows its target widget only to ask it for a repaint; the dialog owns it
// and feeds it texts and lamp states.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <QWidget>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "SarnixApp/displays/lcd_plus.h"

class CLCDValueGrafik {
 public:
  // The picture's own coordinates; Render() scales them into the target.
  static constexpr double kDesignWidth = 262;
  static constexpr double kDesignHeight = 46;
  static constexpr double kDigitHeight = 26;
  static constexpr double kCellPitch = 17;
  static constexpr double kDigitTop = 10;
  // Characters a text may have: the sign and eleven cells, a decimal point among them.
  static constexpr int kTextCapacity = 12;
  static constexpr int kCharacterCells = 11;

  enum class Lamp { Error, Reference };
  static constexpr QColor kErrorLit{255, 0, 0};
  static constexpr QColor kErrorUnlit{68, 0, 0};
  static constexpr QColor kReferenceGreen{26, 225, 31};
  static constexpr QColor kReferenceUnlit{6, 53, 7};

  CLCDValueGrafik() = default;
  virtual ~CLCDValueGrafik() = default;

  // With `blank`, ten unlit cells and no sign. Otherwise the text's first twelve characters from
  // the right: "+" and "-" set the sign, digits and "." fill the cells, anything else is a blank
  // cell.
  void SetText(const QString& text, bool blank = false);
  // Ten dashes, the value's sign in front: a value whose integer part the cells cannot hold.
  void SetOverflow(bool negative);
  void SetState(bool showError, bool errorLit, bool showReference, bool referenceLit, bool referenceGreen);

  // Where the picture goes: `rect` in `window`'s coordinates.
  void SetTarget(QWidget* window, const QRect& rect);
  // Drops the cached bitmap and asks the target to repaint the rectangle.
  void Invalidate();
  // Brings the picture up to the texts and states set since the last invalidation: when only
  // digit cells or the sign changed, by redrawing just their places in the cached bitmap and asking
  // the target to repaint those; otherwise as Invalidate().
  void InvalidateIfChanged();
  // Draws the cached bitmap (built first when needed) at the target rectangle.
  void Paint(QPainter& painter);

  // The whole picture into a painter of `size` logical pixels.
  void Render(QPainter& painter, const QSizeF& size) const;
  // Design coordinates to those of a target of `size`: an even scale, centred.
  static QTransform DesignToTarget(const QSizeF& size);
  // Top-left corner of the glyph at place `k` from the right, in design coordinates.
  static QPointF CellOrigin(int k);
  // Top-left corner of a lamp's 20 × 10 bar, in design coordinates.
  static QPointF LampOrigin(Lamp lamp);

 private:
  // The panel and the lamps; the digit cells, which lie clear of the lamps, over them.
  void RenderBackground(QPainter& painter, const QSizeF& size) const;
  void RenderCells(QPainter& painter, const QSizeF& size) const;
  // The background bitmap for the target rectangle at `pixelRatio`, built first when needed.
  const QImage& Background(qreal pixelRatio);
  QSize PixelSize(qreal pixelRatio) const { return rect_.size() * pixelRatio; }
  static void PaintPanel(QPainter& painter, const QSizeF& size);
  void PaintLamps(QPainter& painter) const;
  static void PaintLamp(QPainter& painter, QPointF at, const QColor& colour, const QString& letter);

  static constexpr std::uint8_t kSignNone = 0;
  static constexpr std::uint8_t kSignPlus = 1;
  static constexpr std::uint8_t kSignMinus = 255;

  struct Lamps {
    bool showError = false;
    bool errorLit = false;
    bool showReference = false;
    bool referenceLit = false;
    bool referenceGreen = false;
    bool operator==(const Lamps&) const = default;
  };
  // Everything the picture shows.
  struct Shown {
    std::array<std::uint8_t, kCharacterCells> cells{};  // from the right
    int filledCells = 0;
    std::uint8_t sign = kSignNone;
    Lamps lamps;
    bool operator==(const Shown&) const = default;
  };
  // Takes `next` as what is shown, noting whether the picture changed.
  void Show(const Shown& next);

  // What one place shows: nothing, a digit cell with its decimal point, or the sign.
  struct Glyph {
    enum class Kind : std::uint8_t { Nothing, Cell, Plus, Minus };
    Kind kind = Kind::Nothing;
    std::uint8_t cell = lcd_cell::kBlank;
    bool pointLit = false;
    bool operator==(const Glyph&) const = default;
  };
  // Eleven cell places and one more for the sign left of them all, counted from the right.
  static constexpr int kPlaces = kCharacterCells + 1;
  using Glyphs = std::array<Glyph, kPlaces>;
  using Places = std::bitset<kPlaces>;
  // The glyph at each place: a point takes no place of its own, the sign follows the last cell.
  static Glyphs LayOut(const Shown& shown);
  // The glyphs of `places` over whatever the painter's device holds.
  void RenderGlyphs(QPainter& painter, const QSizeF& size, const Glyphs& glyphs, const Places& places) const;
  // Device pixels of the cached bitmap that the glyph at each place may touch, antialiasing
  // included.
  using PlaceRects = std::array<QRect, kPlaces>;
  PlaceRects AllPlacePixels() const;
  // Redraws in the cached bitmap the places whose glyph differs from what it shows, returning the
  // device pixels redrawn; none when the bitmap cannot be brought up to date that way.
  std::optional<QRegion> RenderChangedPlaces();
  // Device pixels of the cached bitmap as a region of the target widget.
  QRegion WindowRegion(const QRegion& pixels) const;
  // The cached bitmap's pixels as an image without a pixel ratio, painted one to one.
  QImage DevicePixels();
  // The glyphs of `places` from their pictures, over whatever the cached bitmap holds.
  void DrawGlyphPictures(QPainter& devicePixels, const Glyphs& glyphs, const Places& places, const PlaceRects& pixels);
  // The glyph drawn at `place` on a transparent picture of the place's device pixels `pixels`, made
  // at its first use: a glyph is then one copy, not eight antialiased polygons.
  const QImage& GlyphPicture(int place, const Glyph& glyph, const QRect& pixels);

  CLCDPlus digits_{kDigitHeight};
  Shown shown_;
  bool changed_ = false;  // since the last invalidation

  QPointer<QWidget> window_;
  QRect rect_;
  QImage cached_;      // null when stale
  Shown cachedShows_;  // what the cached bitmap shows
  // By place and glyph, for one target size and pixel ratio.
  static constexpr std::size_t kMostGlyphPictures = 128;
  std::unordered_map<std::uint32_t, QImage> glyphPictures_;
  std::pair<QSize, qreal> picturesFor_;
  QImage background_;  // null when its lamps changed
};
