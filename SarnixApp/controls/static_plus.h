// A picture label: an image scaled to fit the control (a second image while disabled) and a
// caption drawn over it. The scaled picture is kept until the image, size, state or colours change.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

class CStaticPlus : public QWidget {
  Q_OBJECT

 public:
  explicit CStaticPlus(QWidget* parent = nullptr);

  void SetImage(const QImage& image);
  void SetDisabledImage(const QImage& image);
  // Refreshes only when the caption differs.
  void SetCaption(const QString& caption);
  // Where the fitted image sits in free space: Qt::AlignVCenter moves it down by half the free
  // height, Qt::AlignRight right by the free width; the default is the top left.
  void SetImageAlignment(Qt::Alignment alignment);
  void SetCaptionAlignment(Qt::Alignment alignment);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Refresh();
  QRectF ImageRect(const QImage& image) const;
  QPixmap RenderedImage() const;

  QImage image_;
  QImage disabledImage_;
  QString caption_;
  Qt::Alignment imageAlignment_ = Qt::AlignLeft | Qt::AlignTop;
  Qt::Alignment captionAlignment_ = Qt::AlignLeft | Qt::AlignTop;
  QPixmap cached_;  // null when stale
};
