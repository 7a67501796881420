#include "SarnixApp/controls/filename_edit.h"

#include <QEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <algorithm>

namespace {

const QString kEllipsis = QStringLiteral("...");

// QLineEdit keeps this margin on either side inside its contents rectangle.
constexpr int kLineEditTextMargin = 2;

}  // namespace

QString CompactPath(const QString& path, const QFontMetrics& metrics, int width) {
  const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
  if (fits(path)) return path;
  const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  if (separator < 0) {
    for (qsizetype kept = path.size() - 1; kept > 0; --kept)
      if (fits(path.left(kept) + kEllipsis)) return path.left(kept) + kEllipsis;
    return kEllipsis;
  }
  const QString fileName = path.mid(separator);  // with its separator
  for (qsizetype kept = separator - 1; kept > 0; --kept)
    if (fits(path.left(kept) + kEllipsis + fileName)) return path.left(kept) + kEllipsis + fileName;
  return kEllipsis + fileName;
}

CFilenameEdit::CFilenameEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  // Like the path tips of the other windows: shown also while the dialog is not active.
  setAttribute(Qt::WA_AlwaysShowToolTips);
}

void CFilenameEdit::SetPath(const QString& path) {
  path_ = path;
  setToolTip(path);
  ShowCompacted();
}

int CFilenameEdit::TextWidth() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  const QMargins margins = textMargins();
  return contents.width() - margins.left() - margins.right() - 2 * kLineEditTextMargin;
}

void CFilenameEdit::ShowCompacted() {
  setText(CompactPath(path_, fontMetrics(), TextWidth()));
  setCursorPosition(0);
}

bool CFilenameEdit::event(QEvent* event) {
  // No tip while the button is held down.
  if (event->type() == QEvent::ToolTip && leftButtonDown_) return true;
  return QLineEdit::event(event);
}

void CFilenameEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    leftButtonDown_ = true;
    QToolTip::hideText();
  }
  QLineEdit::mousePressEvent(event);
}

void CFilenameEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) leftButtonDown_ = false;
  QLineEdit::mouseReleaseEvent(event);
}

void CFilenameEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // Layouts size the field after the path is set; the path follows the width.
  ShowCompacted();
}
