// The five-segment range bar of the measurement-2 dialog: red, yellow, green, yellow, red from
// left to right; a level lights one segment, the others stay dark. It stretches with its width.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>

class CStaticLEDSensorStatus : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSegments = 5;
  static constexpr std::array<QColor, kSegments> kLitColours = {
      QColor(255, 40, 40), QColor(254, 234, 90), QColor(0, 234, 0), QColor(254, 234, 90), QColor(255, 40, 40)};

  // Each colour channel above 200 keeps what lies above 200, any other goes to 0.
  static QColor DarkColour(const QColor& lit);
  // The rectangle segment `index` fills in a bar of `size`.
  static QRect SegmentRect(int index, const QSize& size);

  explicit CStaticLEDSensorStatus(QWidget* parent = nullptr);

  // 2 far low, 1 low, 0 good, 4 high, 8 far high, −1 all dark (sensor_levels.h).
  void SetLevel(int level);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  unsigned litMask_ = 0;
};
