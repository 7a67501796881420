// A caption with a horizontal line beside it, used to group controls. The line is etched in the
// palette's light and dark colours in the classic look, a single flat line in the themed look.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class CGroupLine : public QWidget {
  Q_OBJECT

 public:
  enum class LineStyle { Automatic, Classic, Themed };

  // The flat line of the themed look.
  static constexpr QRgb kThemedLineColour = qRgb(208, 208, 191);

  explicit CGroupLine(const QString& caption = QString(), QWidget* parent = nullptr,
                      LineStyle lineStyle = LineStyle::Automatic);

  void SetCaption(const QString& caption);
  // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight; with Qt::AlignVCenter the line and caption
  // sit on the vertical centre, otherwise the caption starts at the top.
  void SetAlignment(Qt::Alignment alignment);

  // As high as the caption's font, as wide as the caption and a short line.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool IsThemed();

  QString caption_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  LineStyle lineStyle_;
  // The automatic style decides once, at the first paint; a later style change is not followed.
  std::optional<bool> themedDecision_;
};
