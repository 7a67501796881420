#include "SarnixApp/scope/track_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr unsigned kCovered = 256;

// `source` over `destination` where `coverage` of 256 is full, both premultiplied: two channels
// at a time, each in its own 16 bits.
std::uint32_t Interpolate(std::uint32_t source, std::uint32_t destination, unsigned coverage) {
  const unsigned rest = kCovered - coverage;
  const std::uint32_t redBlue =
      (((source & 0xFF00FFu) * coverage + (destination & 0xFF00FFu) * rest) >> 8) & 0xFF00FFu;
  const std::uint32_t alphaGreen =
      (((source >> 8) & 0xFF00FFu) * coverage + ((destination >> 8) & 0xFF00FFu) * rest) & 0xFF00FF00u;
  return redBlue | alphaGreen;
}

constexpr double kFixedOne = 4294967296.0;
constexpr std::int64_t kFixedHalf = std::int64_t{1} << 31;

// Rounding without the library calls they cost where the processor has no rounding instruction;
// only for numbers within the range of int.
int FloorToInt(double value) {
  const auto truncated = static_cast<int>(value);
  return truncated > value ? truncated - 1 : truncated;
}

int CeilToInt(double value) {
  const auto truncated = static_cast<int>(value);
  return truncated < value ? truncated + 1 : truncated;
}

std::int64_t ToFixed(double value) {
  const double scaled = value * kFixedOne + 0.5;
  const auto truncated = static_cast<std::int64_t>(scaled);
  return truncated > scaled ? truncated - 1 : truncated;
}

void Put(std::uint32_t& pixel, QRgb colour, unsigned coverage) {
  pixel = coverage == kCovered ? colour : Interpolate(colour, pixel, coverage);
}

unsigned Coverage(double share) { return static_cast<unsigned>(share * kCovered + 0.5); }

// How much of the device pixel `pixel` lies between `from` and `to`.
double Overlap(int pixel, double from, double to) {
  return std::max(0.0, std::min<double>(pixel + 1, to) - std::max<double>(pixel, from));
}

}  // namespace

TrackRaster::TrackRaster(QImage& image, const QRect& clip, bool antialias)
    : bits_(image.bits()), bytesPerLine_(image.bytesPerLine()), scale_(image.devicePixelRatio()),
      antialias_(antialias) {
  const QRect device =
      QRectF(QPointF(clip.topLeft()) * scale_, QSizeF(clip.size()) * scale_).toRect().intersected(image.rect());
  left_ = device.left();
  top_ = device.top();
  right_ = device.right() + 1;
  bottom_ = device.bottom() + 1;
}

void TrackRaster::Columns(std::span<const ColumnRun> runs, QRgb colour) {
  colour_ = colour;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const double column = Device(runs[i].Column);
    Vertical(column, Device(runs[i].Top), Device(runs[i].Bottom));
    // The line's ends lie on whole pixels, which both lines it joins cover in full: drawing them
    // twice changes nothing.
    if (i + 1 < runs.size()) {
      Segment(column, Device(runs[i].Last), Device(runs[i + 1].Column), Device(runs[i + 1].First));
    }
  }
}

void TrackRaster::Vertical(double x, double y0, double y1) {
  if (!(x >= left_ && x < right_) || !std::isfinite(y0) || !std::isfinite(y1)) return;
  const double top = std::max(std::min(y0, y1), static_cast<double>(top_));
  const double bottom = std::min(std::max(y0, y1), static_cast<double>(bottom_ - 1));
  if (top > bottom) return;
  const int from = CeilToInt(top);
  const int to = FloorToInt(bottom);
  auto* pixel = bits_ + from * bytesPerLine_ + static_cast<qsizetype>(x) * 4;
  for (int y = from; y <= to; ++y, pixel += bytesPerLine_) *reinterpret_cast<std::uint32_t*>(pixel) = colour_;
}

void TrackRaster::Segment(double x0, double y0, double x1, double y1) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (std::fabs(x1 - x0) >= std::fabs(y1 - y0)) {
    Walk<true>(x0, y0, x1, y1);
  } else {
    Walk<false>(y0, x0, y1, x1);
  }
}

template <bool kXMajor>
void TrackRaster::Walk(double majorStart, double minorStart, double majorEnd, double minorEnd) {
  if (majorStart > majorEnd) {
    std::swap(majorStart, majorEnd);
    std::swap(minorStart, minorEnd);
  }
  const double span = majorEnd - majorStart;
  const double slope = span == 0 ? 0 : (minorEnd - minorStart) / span;  // at most 1 either way
  // Only the part inside the clip: far outside points cost nothing.
  const int minorClipFrom = kXMajor ? top_ : left_;
  const int minorClipTo = kXMajor ? bottom_ : right_;
  const double first = std::max(majorStart, static_cast<double>(kXMajor ? left_ : top_));
  const double last = std::min(majorEnd, static_cast<double>((kXMajor ? right_ : bottom_) - 1));
  if (first > last) return;
  const int from = CeilToInt(first);
  const int to = FloorToInt(last);
  if (from > to) return;
  const double minorFrom = minorStart + (from - majorStart) * slope;
  const double minorTo = minorStart + (to - majorStart) * slope;
  if (std::max(minorFrom, minorTo) < minorClipFrom - 1 || std::min(minorFrom, minorTo) >= minorClipTo) return;

  // Across the line in fixed point with 32 fraction bits, exact enough for a million steps; both
  // ends lie near the clip now, so the numbers stay small.
  std::int64_t minor = ToFixed(minorFrom);
  const std::int64_t step = ToFixed(slope);
  const qsizetype majorStride = kXMajor ? 4 : bytesPerLine_;
  const qsizetype minorStride = kXMajor ? bytesPerLine_ : 4;
  uchar* row = bits_ + from * majorStride;  // the pixel at (major, 0) for an x-major line, else (0, major)
  const auto put = [&](int across, unsigned coverage) {
    if (across < minorClipFrom || across >= minorClipTo) return;
    Put(*reinterpret_cast<std::uint32_t*>(row + across * minorStride), colour_, coverage);
  };
  if (!antialias_) {
    for (int major = from; major <= to; ++major, minor += step, row += majorStride) {
      put(static_cast<int>((minor + kFixedHalf) >> 32), kCovered);
    }
    return;
  }
  for (int major = from; major <= to; ++major, minor += step, row += majorStride) {
    const auto below = static_cast<int>(minor >> 32);
    const auto second = static_cast<unsigned>(((minor & 0xFFFFFFFF) + (1u << 23)) >> 24);
    put(below, kCovered - second);
    if (second != 0) put(below + 1, second);
  }
}

void TrackRaster::Squares(std::span<const TrackPoint> points, QRgb colour) {
  colour_ = colour;
  for (const TrackPoint& point : points) {
    if (!std::isfinite(point.X) || !std::isfinite(point.Y)) continue;
    const double x = std::clamp(point.X * scale_, left_ - scale_, static_cast<double>(right_));
    const double y = std::clamp(point.Y * scale_, top_ - scale_, static_cast<double>(bottom_));
    if (!antialias_) {
      // The pixels whose centres lie in the square.
      for (int row = static_cast<int>(std::ceil(y - 0.5)); row < std::ceil(y + scale_ - 0.5); ++row) {
        for (int column = static_cast<int>(std::ceil(x - 0.5)); column < std::ceil(x + scale_ - 0.5); ++column) {
          if (column >= left_ && column < right_ && row >= top_ && row < bottom_) Blend(column, row, kCovered);
        }
      }
      continue;
    }
    for (int row = static_cast<int>(std::floor(y)); row < y + scale_; ++row) {
      for (int column = static_cast<int>(std::floor(x)); column < x + scale_; ++column) {
        if (column < left_ || column >= right_ || row < top_ || row >= bottom_) continue;
        Blend(column, row, Coverage(Overlap(column, x, x + scale_) * Overlap(row, y, y + scale_)));
      }
    }
  }
}

void TrackRaster::Blend(int x, int y, unsigned coverage) {
  Put(reinterpret_cast<std::uint32_t*>(bits_ + y * bytesPerLine_)[x], colour_, coverage);
}
