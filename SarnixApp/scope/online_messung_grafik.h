// The oscilloscope picture of one channel: a black plot with a ten-division grid and the record
// number at each division (time graph) or a centred cross with reference circles (X/Y graph), up
// to eight tracks as lines or points, an optional accumulation image, the measuring cursor with
// its record number, time and values, the legend, the frame rate
// and, in the bottom 20-pixel strip, an indicator of the part of the recording on screen.
//
// It decides on every Update whether the view follows the newest records or stays on a window of
// older ones, and keeps the state of the horizontal scroll bar, which the dialog mirrors. A
// painter class: it reads everything through its source and knows no dialog or document, so
// tests and benchmarks drive it alone.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QRect>
#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "SarnixApp/scope/oszi_view_source.h"
#include "SarnixApp/scope/track_columns.h"

// The horizontal scroll bar as a range 0 … Maximum with a page: Position runs from 0 to
// Maximum − Page. Disabled when everything fits on one screen.
struct OsziScrollState {
  int Maximum = 0;
  int Page = 0;
  int Position = 0;
  bool Enabled = false;
  bool EndButtonEnabled = false;
};

class COnlineMessungGrafik {
 public:
  static constexpr int kStripHeight = 20;
  static constexpr int kLegendReserve = 106;  // the cursor values' room at the right
  static constexpr QRgb kGridGrey = qRgb(150, 150, 150);
  static constexpr QRgb kCursorBlue = qRgb(89, 140, 242);
  static constexpr double kNoFrameRate = std::numeric_limits<double>::max();

  enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Other };

  struct MouseResult {
    bool Changed = false;       // the picture must be redrawn
    bool ResizeCursor = false;  // show the horizontal-resize mouse cursor
  };

  explicit COnlineMessungGrafik(int channel);
  virtual ~COnlineMessungGrafik();

  // Takes the newest state: the plot's rectangle (only its size matters), follows the newest
  // records or keeps the window, takes a copy of the track points. `navigating` when the user
  // scrolled or placed the cursor, `force` to reload the window after a settings change.
  void Update(OsziViewSource* source, const QRect& plot, bool navigating, bool force);
  void Paint(QPainter& painter);
  // Only for the plot's scroll bar; `position` is the thumb's for the thumb codes. Returns whether
  // the window moved (the picture must be redrawn).
  bool OnHScroll(ScrollCode code, int position);
  // Back to the newest records; the dialog then updates with force.
  void JumpToEnd();
  // A mouse move or press at `at` (plot coordinates): a left click or drag places the cursor and
  // stops the view, a right click removes it. `buttons` are the buttons held.
  MouseResult OnMouse(QPoint at, Qt::MouseButtons buttons);

  const OsziScrollState& ScrollState() const { return scroll_; }
  int First() const { return first_; }
  int Cursor() const { return cursor_; }
  bool Following() const { return following_; }
  double FrameRate() const { return frameRate_; }
  const QImage* AccumulationImage() const { return accumulation_.get(); }

  // A track's colour as the settings store it (COLORREF 0x00BBGGRR).
  static QColor TrackColour(std::uint32_t colorRef);
  // Positions of the grid lines for a plot of `width` × `height` (strip included).
  static std::array<int, 8> VerticalGridLines(int width);
  static std::array<int, 8> HorizontalGridLines(int height);
  // Entry of the legend: top-left corners for texts of the given widths (time graph or X/Y).
  static std::vector<QPoint> LegendPositions(const std::vector<int>& entryWidths, int plotWidth, bool timeGraph);

 private:
  void UpdateGeometry();
  void SetupScrollBar(bool follow);
  int Width() const { return plot_.width(); }
  int Height() const { return plot_.height(); }
  int PlotHeight() const { return plot_.height() - kStripHeight; }
  bool TimeGraph() const;
  int SamplesPerDiv() const;

  // What the background (the black plot with its grid or circles) looks like.
  struct BackgroundLook {
    QSize Size;  // in device pixels
    qreal Ratio = 0;
    bool TimeGraph = false;
    bool Circles = false;
    bool Labels = false;  // of the circles
    bool Antialias = false;
    bool operator==(const BackgroundLook&) const = default;
  };

  void PrepareImages(qreal ratio);
  void ResetAccumulation();
  void PaintFrame(QPainter& painter);
  void PaintGrid(QPainter& painter) const;
  void PaintCircle(QPainter& painter, double factor, const QPen& pen) const;
  void PaintIndicator(QPainter& painter) const;
  void PaintTracks(QImage& image);
  void PaintTracksWithAccumulation(QPainter& painter);
  // The cursor keeps its record while it is scrolled out of sight; it is drawn only on screen.
  bool CursorOnScreen() const;
  void PaintCursor(QPainter& painter) const;
  void PaintSampleAxis(QPainter& painter) const;
  void PaintLegend(QPainter& painter) const;
  void PaintFrameRate(QPainter& painter);
  void PaintPacketsLost(QPainter& painter) const;

  const int channel_;
  OsziViewSource* source_ = nullptr;
  int first_ = 0;
  int count_ = 0;
  int lastWritePosition_ = 0;
  int perScreen_ = 0;
  int cursor_ = -1;
  float cursorX_ = 0;
  bool cursorValues_ = false;  // the cursor's record was read
  bool navigating_ = false;
  bool following_ = false;
  QRect plot_;  // size of the plot; its place in the dialog is the dialog's business
  qreal devicePixelRatio_ = 1;  // of the device painted on last
  QImage frame_;                 // the picture, drawn here and shown in one piece
  QImage background_;            // the start of every picture
  BackgroundLook backgroundLook_;
  std::unique_ptr<QImage> accumulation_;
  bool antialias_ = false;
  std::array<QLineF, 2> centreLines_;
  std::array<QLineF, 16> gridLines_;
  QLineF bottomLine_;
  std::unique_ptr<ChannelTrackPoints> tracks_;  // private copy; large, so on the heap
  std::vector<ColumnRun> columnRuns_;           // of the track being drawn
  float indicatorX_ = 15;
  float indicatorWidth_ = 0;
  OsziScrollState scroll_;
  std::vector<double> frameTimes_;
  double frameRate_ = kNoFrameRate;
  QElapsedTimer frameTimer_;
};
