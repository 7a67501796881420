// The place of a custom-drawn area in a dialog. It reports its rectangle whenever the layout gives
// it a new one and leaves the drawing to its owner, who paints a cached picture that covers it
// completely (so nothing is erased behind it first).
#pragma once

#include <QWidget>
#include <functional>

class CStaticGrafikInvalidate : public QWidget {
  Q_OBJECT

 public:
  using PaintHandler = std::function<void(QPainter&)>;

  explicit CStaticGrafikInvalidate(QWidget* parent = nullptr);

  void SetPaintHandler(PaintHandler handler) { paint_ = std::move(handler); }
  // Height for a width, keeping the owner's picture in proportion; 0 follows the layout alone.
  void SetAspectRatio(double widthPerHeight);

  bool hasHeightForWidth() const override { return aspectRatio_ > 0; }
  int heightForWidth(int width) const override;

 signals:
  // The area's rectangle in its own coordinates, after every resize.
  void GrafikUpdateAndInvalidate(const QRect& rect);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  PaintHandler paint_;
  double aspectRatio_ = 0;
};
