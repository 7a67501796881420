// The logo at the right end of the tool bar: the picture scaled into the bar's height keeping its
// aspect ratio, at most 220 pixels wide.
#pragma once

#include <QSvgRenderer>
#include <QWidget>

class QToolBar;

// The picture's rectangle inside `area`: as large as fits with the picture's aspect ratio,
// at most `maxWidth` wide, against the right edge and centred vertically; empty when nothing fits.
QRect LogoRect(const QRect& area, const QSize& picture, int maxWidth);

class CLogoPicture : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 220;

  // Takes its height from the tool bar's icons.
  explicit CLogoPicture(QToolBar& toolBar);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QToolBar& toolBar_;
  QSvgRenderer picture_;
};
