/*
 * Keeps the view state of one channel's oscilloscope picture and draws it. Update takes the record
 * count and settings from an OsziViewSource and decides whether the window follows the newest
 * records or stays where it is. It then places the scroll indicator, keeps the cursor in step and
 * has the source scale and fill the track points. Paint copies a cached grid background into a
 * frame image and draws on top of it the indicator, the tracks (or the accumulation image they
 * pile up in), the cursor, the axis, the legend and the frame rate. OnHScroll and OnMouse move the
 * window or the cursor and call Update again as navigating. Update must run before the others,
 * which return early without a source.
 */
#include "SarnixApp/scope/online_messung_grafik.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "SarnixApp/controls/dialog_fonts.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/scope/track_columns.h"
#include "SarnixApp/scope/track_raster.h"
#include "SarnixApp/scope/vector_registers.h"
#include "SarnixApp/shell/decimal_point.h"

namespace {

// One screen is split into this many divisions; the scroll and the axis step by one division.
constexpr int kDivisions = 10;
// Horizontal inset of the indicator strip from both sides of the plot.
constexpr int kIndicatorMargin = 15;
constexpr int kIndicatorTop = 15;    // above the plot's bottom edge
constexpr int kIndicatorBottom = 5;  // above the plot's bottom edge
constexpr int kIndicatorHeight = 11;
constexpr double kFollowShare = 0.9;  // thumb within 10 % of the end counts as at the end
// Number of frame-to-frame rates averaged into one shown rate.
constexpr int kFrameTimesAveraged = 10;
constexpr int kCursorHitPixels = 5;
constexpr int kCursorLineHeight = 15;  // of the cursor's readout
constexpr int kLegendStart = 6;
constexpr int kLegendSpacing = 25;
constexpr int kLegendRowTime = 28;
constexpr int kLegendRowXY = 15;
constexpr int kTextPixels = 11;
constexpr double kTextBox = 10000;  // large enough for any text drawn at an anchor

int RoundHalfUp(double value) { return static_cast<int>(value + 0.5); }

QPen GreyDashedPen() {
  QPen pen{QColor(COnlineMessungGrafik::kGridGrey), 1};
  pen.setDashPattern({3, 3});
  return pen;
}

enum class Anchor { TopLeft, TopRight, BottomLeft };

// The text is aligned inside a kTextBox-sized rectangle that has one corner at the point. TopRight
// lets the rectangle extend left so the text ends at x; BottomLeft lets it extend up so the text's
// bottom sits on y.
void DrawAnchoredText(QPainter& painter, QPointF at, Anchor anchor, const QString& text) {
  switch (anchor) {
    case Anchor::TopLeft:
      painter.drawText(QRectF(at.x(), at.y(), kTextBox, kTextBox), Qt::AlignLeft | Qt::AlignTop, text);
      break;
    case Anchor::TopRight:
      painter.drawText(QRectF(at.x() - kTextBox, at.y(), kTextBox, kTextBox), Qt::AlignRight | Qt::AlignTop, text);
      break;
    case Anchor::BottomLeft:
      painter.drawText(QRectF(at.x(), at.y() - kTextBox, kTextBox, kTextBox), Qt::AlignLeft | Qt::AlignBottom, text);
      break;
  }
}

QString Number(const char* format, double value) { return LocalizeDecimalPoint(QString::asprintf(format, value)); }

}  // namespace

// Red is in the low byte, green in the next and blue in the third; the top byte is ignored.
// Example: 0x00FF8000 gives red 0, green 128 and blue 255.
QColor COnlineMessungGrafik::TrackColour(std::uint32_t colorRef) {
  return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                static_cast<int>((colorRef >> 16) & 0xFF));
}

COnlineMessungGrafik::COnlineMessungGrafik(int channel)
    : channel_(channel), tracks_(std::make_unique<ChannelTrackPoints>()) {}

COnlineMessungGrafik::~COnlineMessungGrafik() = default;

// Divisions 1…9 except the centre one, which is drawn as a centre line, leave eight lines.
// Example: width 800 gives 80, 160, 240, 320, 480, 560, 640 and 720.
std::array<int, 8> COnlineMessungGrafik::VerticalGridLines(int width) {
  std::array<int, 8> lines{};
  std::size_t next = 0;
  for (int i = 1; i < kDivisions; ++i) {
    if (i != kDivisions / 2) lines[next++] = RoundHalfUp(static_cast<double>(i) * width / kDivisions);
  }
  return lines;
}

// Horizontal lines divide only the height above the bottom strip.
std::array<int, 8> COnlineMessungGrafik::HorizontalGridLines(int height) {
  return VerticalGridLines(height - kStripHeight);
}

// Without a source the picture counts as a time graph.
bool COnlineMessungGrafik::TimeGraph() const {
  return source_ == nullptr || source_->Settings().GraphMode != OsziChannelSettings::kXYGraph;
}

// Integer division: 1005 records per screen give 100 per division.
int COnlineMessungGrafik::SamplesPerDiv() const { return perScreen_ / kDivisions; }

// gridLines_ holds the eight verticals followed by the eight horizontals. Grid lines sit on whole
// pixels, while centre lines sit at exact halves, such as 400.5 for width 801.
void COnlineMessungGrafik::UpdateGeometry() {
  const double w = Width();
  const double h = PlotHeight();
  centreLines_ = {QLineF(0, h / 2, w, h / 2), QLineF(w / 2, 0, w / 2, h)};
  const std::array<int, 8> xs = VerticalGridLines(Width());
  const std::array<int, 8> ys = HorizontalGridLines(Height());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    gridLines_[i] = QLineF(xs[i], 0, xs[i], h);
    gridLines_[i + xs.size()] = QLineF(0, ys[i], w, ys[i]);
  }
  bottomLine_ = QLineF(0, h, w, h);
}

void COnlineMessungGrafik::Update(OsziViewSource* source, const QRect& plot, bool navigating, bool force) {
  source_ = source;
  navigating_ = navigating;
  if (source_ == nullptr) return;
  OsziChannelSettings& settings = source_->Settings();
  antialias_ = settings.Antialias != 0;

  // Only the size is kept, at origin 0, so a plot that moves without resizing causes no new
  // geometry and no accumulation reset.
  const QRect size(0, 0, plot.width(), plot.height());
  if (size != plot_) {
    plot_ = size;
    UpdateGeometry();
    // An image of the old size would pile up misplaced curves; a fresh one starts clear.
    if (accumulation_) settings.AccuReset = 1;
  }

  count_ = source_->RecordCount();
  // A count equal to the int maximum is taken as no records.
  if (count_ == std::numeric_limits<int>::max()) count_ = 0;
  perScreen_ = RecordsPerScreen(settings);

  following_ = false;
  // Following is decided only when not navigating or when there are no records. The window follows
  // when one page covers at least 90 % of the distance from the thumb to the end. Example: Maximum
  // 10000, Page 1000 and Position 8900 give 990 ≤ 1000, so it follows; Position 8800 gives 1080,
  // so it holds.
  if (!navigating || count_ == 0) {
    following_ = scroll_.Page >= kFollowShare * (scroll_.Maximum - scroll_.Position);
    if (following_) first_ = count_ > perScreen_ ? count_ - perScreen_ : 0;
  }
  // Also clamps first_, so a shrinking count cannot leave the window past the end.
  SetupScrollBar(following_);

  if (first_ == 0 || !TimeGraph()) cursor_ = -1;

  const bool fullRing = count_ == source_->MaxSampleCount();
  if (cursor_ >= 0) {
    if ((following_ || fullRing) && source_->MeasurementActive()) {
      const int w = source_->WritePosition();
      // The write position's advance, counting over the ring's wrap. Example: last 900, now 100
      // and count 1000 give 1000 − 900 + 100 = 200.
      const int delta = w >= lastWritePosition_ ? w - lastWritePosition_ : count_ - lastWritePosition_ + w;
      if (following_ && !fullRing) cursor_ += delta;
      // The record under the cursor is read again on each tick. A cursor at or past the count
      // shows no values.
      cursorValues_ = cursor_ < count_ && source_->LoadSingle(cursor_);
      lastWritePosition_ = w;
    }
    // The cursor's offset in the window, in pixels. Example: cursor 1250, first 1000, width 800
    // and 1000 records per screen give x 200. An off-screen cursor gets an x outside the plot;
    // CursorOnScreen decides whether it is drawn.
    cursorX_ = static_cast<float>(static_cast<double>(cursor_ - first_) * Width() / perScreen_);
  }

  // A held window in the middle of a ring that is not full keeps its track points, because its
  // records do not change. Navigating or forcing scales for a frozen view, which makes the source
  // leave its live points alone.
  if (following_ || fullRing || first_ == 0 || navigating || force) {
    source_->ComputeTrackScaling(PlotRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())},
                                 navigating || force);
    if (!navigating && following_ && !force) {
      source_->CopyLiveTracks(*tracks_);
    } else {
      source_->LoadWindow(first_, *tracks_);
    }
  }

  // The request is consumed here, so each reset builds exactly one new image.
  if (settings.AccuReset != 0) {
    settings.AccuReset = 0;
    ResetAccumulation();
  }
}

// The image is in device pixels and transparent, so only the curves drawn into it cover the frame.
// An empty plot leaves no image, and PaintTracksWithAccumulation then draws nothing.
void COnlineMessungGrafik::ResetAccumulation() {
  accumulation_.reset();
  if (plot_.isEmpty()) return;
  accumulation_ = std::make_unique<QImage>(plot_.size() * devicePixelRatio_, QImage::Format_ARGB32_Premultiplied);
  accumulation_->setDevicePixelRatio(devicePixelRatio_);
  accumulation_->fill(Qt::transparent);
}

// Without more records than a screen, or in the X/Y graph, the indicator spans the whole strip and
// the bar returns to its default state. Example: width 830 gives a span of 800; 4000 records, 1000
// per screen and first 2000 give indicator x 415 and width 200.
void COnlineMessungGrafik::SetupScrollBar(bool follow) {
  indicatorX_ = kIndicatorMargin;
  indicatorWidth_ = static_cast<float>(Width() - 2 * kIndicatorMargin);
  if (TimeGraph() && perScreen_ < count_) {
    first_ = std::min(first_, count_ - perScreen_);
    scroll_ = {count_, perScreen_, first_, true, !follow};
    const double span = Width() - 2 * kIndicatorMargin;
    indicatorX_ = static_cast<float>(span * first_ / count_ + kIndicatorMargin);
    indicatorWidth_ = std::max(1.0f, static_cast<float>(span * perScreen_ / count_));
  } else {
    scroll_ = {};
  }
}

void COnlineMessungGrafik::JumpToEnd() {
  // Position then equals Maximum minus Page, so the next Update counts the window as following.
  first_ = count_ > perScreen_ ? count_ - perScreen_ : 0;
  SetupScrollBar(true);
}

// A line moves one division and a page moves one screen, capped so that first_ stays within 0 and
// count − perScreen. Example: first 50 with 100 per division moves only 50 to the left. The
// thumb's position is clamped the same way. An unchanged window returns false without an Update.
// Otherwise the Update holds the window as navigating.
bool COnlineMessungGrafik::OnHScroll(ScrollCode code, int position) {
  const int division = SamplesPerDiv();
  const int ahead = count_ - first_ - perScreen_;
  int first = first_;
  switch (code) {
    case ScrollCode::LineLeft:
      first -= std::max(0, std::min(division, first_));
      break;
    case ScrollCode::LineRight:
      first += std::max(0, std::min(division, ahead));
      break;
    case ScrollCode::PageLeft:
      first -= std::max(0, std::min(perScreen_, first_));
      break;
    case ScrollCode::PageRight:
      first += std::max(0, std::min(perScreen_, ahead));
      break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
      if (position != first_) first = std::max(0, std::min(count_ - perScreen_, position));
      break;
    case ScrollCode::Other:
      break;
  }
  if (first == first_) return false;
  first_ = first;
  Update(source_, plot_, true, false);
  return true;
}

// Only the time graph reacts, and only inside the plot above the strip. Being within 5 px of the
// cursor line, or holding the left button, asks for the resize cursor.
COnlineMessungGrafik::MouseResult COnlineMessungGrafik::OnMouse(QPoint at, Qt::MouseButtons buttons) {
  MouseResult result;
  if (source_ == nullptr || !TimeGraph() || count_ <= 0 || perScreen_ <= 0) return result;
  if (at.x() < 0 || at.x() > Width() || at.y() < 0 || at.y() > PlotHeight()) return result;
  const int x = at.x();
  result.ResizeCursor = cursor_ >= 0 && std::abs(x - cursorX_) <= kCursorHitPixels;
  // Exact compare: left combined with another button does nothing.
  if (buttons == Qt::LeftButton) {
    result.ResizeCursor = true;
    // The record nearest to x, capped at the last one on screen. Example: x 400, width 800 and
    // 1000 records per screen give k 500.
    const int k = std::min(perScreen_ - 1, RoundHalfUp(static_cast<double>(x) * perScreen_ / Width()));
    // Only records that exist: a short recording does not fill the screen.
    if (first_ + k < count_) {
      // The first placement runs an Update as navigating, which stops following before the cursor
      // appears.
      if (cursor_ < 0) Update(source_, plot_, true, false);
      cursor_ = first_ + k;
      cursorX_ = static_cast<float>(static_cast<double>(k) * Width() / perScreen_);
      cursorValues_ = source_->LoadSingle(cursor_);
      // Recorded so that the next Update counts the write position's advance from the moment of
      // the click.
      lastWritePosition_ = source_->WritePosition();
      result.Changed = true;
    }
  } else if (buttons == Qt::RightButton) {
    // The right button removes the cursor even when none is set, and still reports a change.
    cursor_ = -1;
    result.Changed = true;
  }
  return result;
}

void COnlineMessungGrafik::Paint(QPainter& painter) {
  if (source_ == nullptr || plot_.isEmpty()) return;
  PrepareImages(painter.device()->devicePixelRatio());
  // frame_ and background_ are always recreated together with the same size and format, so the
  // whole background can be copied byte for byte.
  std::memcpy(frame_.bits(), background_.constBits(), static_cast<std::size_t>(frame_.sizeInBytes()));
  {
    QPainter frame(&frame_);
    PaintFrame(frame);
  }
  painter.drawImage(QPointF(0, 0), frame_);
}

// The picture in device pixels and its background, which is drawn again only when its look changed.
void COnlineMessungGrafik::PrepareImages(qreal ratio) {
  // A change of ratio alone resizes the look below and resets accumulation.
  if (ratio != devicePixelRatio_) {
    devicePixelRatio_ = ratio;
    if (accumulation_) ResetAccumulation();  // curves piled up at another ratio would not fit
  }
  const OsziChannelSettings& settings = source_->Settings();
  const BackgroundLook look{.Size = plot_.size() * ratio,
                            .Ratio = ratio,
                            .TimeGraph = TimeGraph(),
                            .Circles = settings.XYCircles != 0,
                            .Labels = settings.ShowLegend != 0,
                            .Antialias = antialias_};
  // The grid is drawn again, and both images are recreated, only when the size, ratio, graph mode,
  // circles, legend or antialiasing changed.
  if (look == backgroundLook_) return;
  backgroundLook_ = look;
  for (QImage* image : {&frame_, &background_}) {
    *image = QImage(look.Size, QImage::Format_RGB32);
    image->setDevicePixelRatio(ratio);
  }
  QPainter painter(&background_);
  painter.fillRect(plot_, Qt::black);
  painter.setRenderHint(QPainter::Antialiasing, antialias_);
  PaintGrid(painter);
}

// Tracks and cursor are drawn only while the chip is ready. While navigating, tracks skip the
// accumulation image, so scrolling shows only the current window.
void COnlineMessungGrafik::PaintFrame(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, antialias_);
  PaintIndicator(painter);
  if (source_->ChipReady()) {
    if (source_->Settings().AccuActive == 0 || navigating_) {
      PaintTracks(frame_);
    } else {
      PaintTracksWithAccumulation(painter);
    }
    if (CursorOnScreen()) PaintCursor(painter);
  }
  if (TimeGraph()) PaintSampleAxis(painter);
  if (source_->Settings().ShowLegend != 0) PaintLegend(painter);
  PaintFrameRate(painter);
  if (source_->PacketsLost()) PaintPacketsLost(painter);
}

// The time graph gets the dashed grid; the X/Y graph gets its circles only when they are enabled.
// The centre and bottom lines are always drawn white without antialiasing, and the antialiasing
// setting is restored afterwards.
void COnlineMessungGrafik::PaintGrid(QPainter& painter) const {
  const OsziChannelSettings& settings = source_->Settings();
  if (TimeGraph()) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(GreyDashedPen());
    painter.drawLines(gridLines_.data(), static_cast<int>(gridLines_.size()));
  } else if (settings.XYCircles != 0) {
    PaintCircle(painter, 1.0, GreyDashedPen());
    PaintCircle(painter, 0.56, QPen(Qt::white, 1));
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawLines(centreLines_.data(), static_cast<int>(centreLines_.size()));
  painter.drawLine(bottomLine_);
  painter.setRenderHint(QPainter::Antialiasing, antialias_);
}

// The circle stays 50 px from the left and top, inside an area 100 px narrower and 120 px lower
// than the picture. Example: 900 × 620 gives side 500, radius 250 × factor and centre (450, 300).
// Labels are drawn only with the legend on: +factor right and above, −factor left and below.
void COnlineMessungGrafik::PaintCircle(QPainter& painter, double factor, const QPen& pen) const {
  const double side = std::min(Width() - 100, Height() - 120);
  if (side <= 0) return;
  const double r = side / 2 * factor;
  const double cx = (Width() - 100) / 2.0 + 50;
  const double cy = (Height() - 120) / 2.0 + 50;
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(cx, cy), r, r);
  if (source_->Settings().ShowLegend == 0) return;
  painter.setPen(Qt::white);
  painter.setFont(TahomaFont(kTextPixels));
  const QString plus = Number("+%.2f", factor);
  const QString minus = Number("-%.2f", factor);
  DrawAnchoredText(painter, {cx + r + 1, cy}, Anchor::TopLeft, plus);
  DrawAnchoredText(painter, {cx + 1, cy - r}, Anchor::BottomLeft, plus);
  DrawAnchoredText(painter, {cx + 1 - r, cy}, Anchor::TopRight, minus);
  DrawAnchoredText(painter, {cx + 2, cy + r}, Anchor::TopLeft, minus);
}

// Draws a light bar over the whole strip, a translucent blue part for the window shown, and
// 1-pixel bracket ends at both edges of that part. The caller's antialiasing is restored
// afterwards.
void COnlineMessungGrafik::PaintIndicator(QPainter& painter) const {
  const bool antialias = painter.testRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const double top = Height() - kIndicatorTop;
  const double bottom = Height() - kIndicatorBottom;
  painter.fillRect(QRectF(kIndicatorMargin, top, Width() - 2 * kIndicatorMargin, kIndicatorHeight),
                   QColor(255, 255, 255, 220));
  painter.fillRect(QRectF(indicatorX_, top, indicatorWidth_, kIndicatorHeight), QColor(89, 140, 242, 80));
  painter.setPen(QPen(Qt::black, 1));
  const double left = indicatorX_;
  const double right = indicatorX_ + indicatorWidth_;
  const std::array<QLineF, 6> brackets = {
      QLineF(left, top, left, bottom),      QLineF(left, top, left + 1, top),
      QLineF(left, bottom, left + 1, bottom), QLineF(right, top, right, bottom),
      QLineF(right - 1, top, right, top),   QLineF(right - 1, bottom, right, bottom)};
  painter.drawLines(brackets.data(), static_cast<int>(brackets.size()));
  painter.setRenderHint(QPainter::Antialiasing, antialias);
}

// Show, colour and draw mode come from the current mode's settings of each track. At most
// kMaxPoints points are drawn per track. columnRuns_ is sized once and reused by every track drawn
// in columns.
void COnlineMessungGrafik::PaintTracks(QImage& image) {
  const OsziChannelSettings& settings = source_->Settings();
  const auto& current = settings.Tracks[TimeGraph() ? OsziChannelSettings::kTimeGraph : OsziChannelSettings::kXYGraph];
  // Straight into the pixels, beside the painter that may be drawing into the same image: the
  // painter draws at once and keeps nothing of the pixels.
  TrackRaster raster(image, QRect(0, 0, Width(), PlotHeight()), antialias_);
  ClearUpperVectorRegisters();
  columnRuns_.resize(DatenspurPoints::kMaxPoints);
  for (std::size_t track = 0; track < OsziChannelSettings::kTrackCount; ++track) {
    if (current[track].Show == 0) continue;
    const DatenspurPoints& points = (*tracks_)[track];
    // The count difference has no predecessor for its first record; the time graph's choice
    // decides in both modes.
    const int skip = settings.Tracks[OsziChannelSettings::kTimeGraph][track].ValueX == kCountDifference ? 1 : 0;
    const int count = std::min(points.PointCount, static_cast<std::int32_t>(DatenspurPoints::kMaxPoints));
    if (count - skip <= 0) continue;
    const auto drawn = std::span(points.Points).subspan(skip, count - skip);
    const QRgb colour = TrackColour(current[track].Colour).rgb();
    if (current[track].DrawMode == DatenspurSettings::kDrawPoints) {
      raster.Squares(drawn, colour);
    } else {
      raster.Columns(std::span(columnRuns_).first(TrackColumns(drawn, columnRuns_)), colour);
    }
  }
}

// The image persists across frames, so each frame's curves add to earlier ones until a reset.
void COnlineMessungGrafik::PaintTracksWithAccumulation(QPainter& painter) {
  if (!accumulation_) return;
  PaintTracks(*accumulation_);
  painter.drawImage(QPointF(0, 0), *accumulation_);
}

// A vertical line runs down to 21 px above the bottom, with a matching mark in the indicator strip
// and triangles at the top and above the strip. The readout column starts 100 px from the right
// edge: the record number, its time, then one line per shown time-graph track, 15 px apart from y
// 36, formatted with the catalogue entry's format and unit.
void COnlineMessungGrafik::PaintCursor(QPainter& painter) const {
  const bool antialias = painter.testRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor blue(kCursorBlue);
  const double x = cursorX_;
  const double h = Height();
  painter.setPen(QPen(blue, 1));
  painter.drawLine(QLineF(x, 0, x, h - 21));
  const double mark = indicatorX_ + 1 + x * indicatorWidth_ / Width();
  painter.drawLine(QLineF(mark, h - kIndicatorTop, mark, h - kIndicatorBottom));
  painter.setPen(Qt::NoPen);
  painter.setBrush(blue);
  const std::array<QPointF, 3> top = {QPointF(x - 4, 0), QPointF(x + 4, 0), QPointF(x, 8)};
  const std::array<QPointF, 3> bottom = {QPointF(x - 4, h - 20), QPointF(x + 4, h - 20), QPointF(x, h - 28)};
  painter.drawPolygon(top.data(), 3);
  painter.drawPolygon(bottom.data(), 3);
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing, antialias);
  painter.setFont(TahomaFont(kTextPixels));
  const double column = Width() - 100;
  painter.setPen(blue);
  DrawAnchoredText(painter, {column, 6}, Anchor::TopLeft, QStringLiteral("Sample %1").arg(cursor_));
  if (!cursorValues_) return;  // a record that could not be read shows no values

  const _STRUCT_WERTE_CALC record = source_->CursorRecord();
  DrawAnchoredText(painter, {column, 21}, Anchor::TopLeft,
                   QStringLiteral("at ") + Number("%.3f", record.TimeStamp() / 1000.0) + QStringLiteral(" s"));
  const OsziChannelSettings& settings = source_->Settings();
  const auto& current = settings.Tracks[OsziChannelSettings::kTimeGraph];
  int y = 6 + 2 * kCursorLineHeight;
  for (const DatenspurSettings& track : current) {
    if (track.Show == 0) continue;
    const _STRUCT_WERTE_XY& entry = source_->Catalogue().GetAt(track.ListPosX);
    const QString text = Number(entry.Format.c_str(), record.Value(track.ValueX)) + QLatin1Char(' ') +
                         QString::fromStdString(entry.Unit);
    painter.setPen(TrackColour(track.Colour));
    DrawAnchoredText(painter, {column, static_cast<double>(y)}, Anchor::TopLeft, text);
    y += kCursorLineHeight;
  }
}

// True only for a cursor within [first_, first_ + perScreen_).
bool COnlineMessungGrafik::CursorOnScreen() const {
  return cursor_ >= 0 && cursor_ >= first_ && cursor_ < first_ + perScreen_;
}

// The record number at each division, along the bottom of the plot; the right-hand column stays
// free for the cursor's readout and the frame rate.
void COnlineMessungGrafik::PaintSampleAxis(QPainter& painter) const {
  // Labels stop at the first division that would reach into the reserved right-hand column or lie
  // past the last record. Example: first 2000 and 100 per division give 2000, 2100, 2200 and so
  // on.
  if (count_ == 0 || perScreen_ <= 0) return;
  painter.setFont(TahomaFont(kTextPixels));
  painter.setPen(QColor(kGridGrey));
  for (int division = 0; division < kDivisions; ++division) {
    const double x = static_cast<double>(division) * Width() / kDivisions;
    if (x > Width() - kLegendReserve) break;
    const int record = first_ + division * SamplesPerDiv();
    if (record >= count_) break;
    DrawAnchoredText(painter, {x + 3, static_cast<double>(PlotHeight() - 2)}, Anchor::BottomLeft, QString::number(record));
  }
}

// Entries are laid left to right, each 25 px after the last entry's width. An entry that would
// reach into the reserved right-hand column starts a new row at x 6: 28 px lower in the time
// graph, whose entries have two lines, and 15 px lower in the X/Y graph. Example: two 100-px
// entries give (6, 6), then (131, 6) if 231 fits, else (6, 34) in the time graph.
std::vector<QPoint> COnlineMessungGrafik::LegendPositions(const std::vector<int>& entryWidths, int plotWidth,
                                                          bool timeGraph) {
  std::vector<QPoint> positions;
  int x = kLegendStart;
  int y = kLegendStart;
  for (int width : entryWidths) {
    if (plotWidth - kLegendReserve < x + width) {
      x = kLegendStart;
      y += timeGraph ? kLegendRowTime : kLegendRowXY;
    }
    positions.emplace_back(x, y);
    x += width + kLegendSpacing;
  }
  return positions;
}

// One entry per shown track of the current mode. In the time graph an entry holds its name and the
// value per division from the track points; in the X/Y graph, both names, with an empty second
// line. The entry's width is the wider of its two lines.
void COnlineMessungGrafik::PaintLegend(QPainter& painter) const {
  const OsziChannelSettings& settings = source_->Settings();
  const bool timeGraph = TimeGraph();
  const auto& current = settings.Tracks[timeGraph ? OsziChannelSettings::kTimeGraph : OsziChannelSettings::kXYGraph];
  const QFont font = TahomaFont(kTextPixels);
  const QFontMetrics metrics(font);
  struct Entry {
    std::size_t Track;
    QString Line1;
    QString Line2;
  };
  std::vector<Entry> entries;
  std::vector<int> widths;
  for (std::size_t track = 0; track < current.size(); ++track) {
    const DatenspurSettings& settingsOfTrack = current[track];
    if (settingsOfTrack.Show == 0) continue;
    const _STRUCT_WERTE_XY& x = source_->Catalogue().GetAt(settingsOfTrack.ListPosX);
    Entry entry{track, {}, {}};
    if (timeGraph) {
      entry.Line1 = QString::asprintf("%2d: %s", static_cast<int>(track) + 1, x.Name.c_str());
      entry.Line2 = LocalizeDecimalPoint(
          QString::asprintf(" %.3lf %s/div", (*tracks_)[track].ValuePerDiv, x.Unit.c_str()));
    } else {
      const _STRUCT_WERTE_XY& y = source_->Catalogue().GetAt(settingsOfTrack.ListPosY);
      entry.Line1 = QString::asprintf("%2d: %s / %s", static_cast<int>(track) + 1, x.Name.c_str(), y.Name.c_str());
    }
    widths.push_back(std::max(metrics.horizontalAdvance(entry.Line1), metrics.horizontalAdvance(entry.Line2)));
    entries.push_back(std::move(entry));
  }
  const std::vector<QPoint> positions = LegendPositions(widths, Width(), timeGraph);
  painter.setFont(font);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const QColor colour = TrackColour(current[entries[i].Track].Colour);
    const QPoint at = positions[i];
    painter.fillRect(QRect(at.x(), at.y(), 9, 9), colour);
    painter.setPen(colour);
    DrawAnchoredText(painter, QPointF(at.x() + 9, at.y() - 2), Anchor::TopLeft, entries[i].Line1);
    if (timeGraph) DrawAnchoredText(painter, QPointF(at.x() + 9, at.y() + 10), Anchor::TopLeft, entries[i].Line2);
  }
}

// Only in maker mode. Each paint turns the time since the previous paint into a rate, and every
// ten rates are averaged into the shown value. Example: paints 50 ms apart give 20 fps. A zero
// interval adds no rate. Until the first average is ready, dashes are shown.
void COnlineMessungGrafik::PaintFrameRate(QPainter& painter) {
  if (!source_->MakerMode()) {
    frameTimer_.invalidate();  // a rate measured later starts afresh
    return;
  }
  if (frameTimer_.isValid()) {
    const double elapsed = static_cast<double>(frameTimer_.nsecsElapsed()) / 1e6;
    if (elapsed > 0) frameTimes_.push_back(1000.0 / elapsed);
    if (frameTimes_.size() >= kFrameTimesAveraged) {
      frameRate_ = std::accumulate(frameTimes_.begin(), frameTimes_.end(), 0.0) / frameTimes_.size();
      frameTimes_.clear();
    }
  }
  const QString text =
      frameRate_ == kNoFrameRate ? QStringLiteral("--.- fps") : Number("%.1lf fps", frameRate_);
  painter.setPen(Qt::white);
  painter.setFont(TahomaFont(kTextPixels));
  DrawAnchoredText(painter, QPointF(Width() - 6, Height() - 40), Anchor::TopRight, text);
  frameTimer_.start();
}

// Right-aligned so that the red text ends 60 px right of the picture's centre.
void COnlineMessungGrafik::PaintPacketsLost(QPainter& painter) const {
  painter.setPen(Qt::red);
  painter.setFont(TahomaFont(12, QFont::Bold));
  DrawAnchoredText(painter, QPointF(Width() / 2.0 + 60, Height() - 42), Anchor::TopRight,
                   StringTableText(ids::kPacketsLost));
}
