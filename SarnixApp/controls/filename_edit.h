// A read-only path field: shows the path shortened to its width (the middle folders replaced by
// "..."), keeps the file name whole where it can, and shows the full path as a tool tip.
#pragma once

#include <QFontMetrics>
#include <QLineEdit>
#include <QString>

// `path` shortened to fit `width` pixels: as much of the folder part as fits, "...", then the
// separator and the file name; a path without a folder part is cut at the end instead.
QString CompactPath(const QString& path, const QFontMetrics& metrics, int width);

class CFilenameEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CFilenameEdit(QWidget* parent = nullptr);

  void SetPath(const QString& path);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int TextWidth() const;
  void ShowCompacted();

  QString path_;
  bool leftButtonDown_ = false;
};
