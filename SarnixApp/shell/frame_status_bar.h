// The main window's status bar: the message line, the pane of the samples the recording lost (shown
// once any are), the device pane naming the adapter and the chip, and the connection indicator
// whose picture steps while the chip answers.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

#include <array>

class QLabel;
class QStatusBar;

class FrameStatusBar : public QObject {
  Q_OBJECT

 public:
  // Fills `bar` with the device pane (wide enough for the longest device text) and the indicator.
  explicit FrameStatusBar(QStatusBar& bar);

  void SetDeviceText(const QString& text);
  QString DeviceText() const;
  // 0 shows no picture, 1 … 3 the indicator's pictures.
  void SetIndicator(int indicator);
  int Indicator() const { return indicator_; }
  // Shown in the message line until the next message or status-line text.
  void ShowMessage(const QString& text);
  // The samples each channel's recording lost so far; the pane hides while there are none.
  void ShowLostSamples(long long channelA, long long channelB);
  QString LostSamplesText() const;

 private:
  // Made once: the indicator steps every second.
  const QPixmap& IndicatorPixmap(int indicator);

  QStatusBar& bar_;
  QLabel* lostSamples_ = nullptr;
  QLabel* deviceText_ = nullptr;
  QLabel* indicatorLabel_ = nullptr;
  int indicator_ = 0;
  std::array<QPixmap, 4> indicatorPixmaps_;  // by indicator; 0 stays null, the others until first shown
};
