// A progress bar that paints itself with a text over it; the text changes colour where the bar
// passes under it. Shows the percentage, or its own text with the percentage switched off.
#pragma once

#include <QString>
#include <QWidget>

class CTextProgressCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CTextProgressCtrl(QWidget* parent = nullptr);

  void SetRange32(int lower, int upper);
  // Clamps to the range and repaints at once; returns the previous position.
  int SetPos(int position);
  int GetPos() const { return position_; }

  void SetShowPercent(bool on);
  void SetText(const QString& text);
  // What the bar shows: the percentage ("%d%%", rounded) or the text.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double Fraction() const;

  int lower_ = 0;
  int upper_ = 100;
  int position_ = 0;
  bool showPercent_ = true;
  QString text_;
};
