#include "SarnixApp/controls/sep_combo_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// The item's record is kept with the item, so it goes when the item goes.
constexpr int kRecordRole = Qt::UserRole + 1;

// Draws the drop-down list's items the same way as the selection field.
class SepItemDelegate : public QStyledItemDelegate {
 public:
  explicit SepItemDelegate(CSepComboBox& combo) : QStyledItemDelegate(&combo), combo_(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    combo_.DrawItem(*painter, option.rect, index.row(), option.state.testFlag(QStyle::State_Selected));
  }

 private:
  CSepComboBox& combo_;
};

}  // namespace

CSepComboBox::CSepComboBox(QWidget* parent) : QComboBox(parent) { setItemDelegate(new SepItemDelegate(*this)); }

void CSepComboBox::SetColumnCount(int count) {
  columnWidths_.resize(static_cast<std::size_t>(std::max(count, 0)), kDefaultColumnWidth);
  update();
  view()->viewport()->update();
}

void CSepComboBox::SetColumnWidth(int column, int pixels) {
  if (column < 0 || column >= static_cast<int>(columnWidths_.size())) return;
  columnWidths_[static_cast<std::size_t>(column)] = pixels;
  update();
  view()->viewport()->update();
}

CSepComboBox::ItemRecord CSepComboBox::Record(int item) const {
  const QVariant stored = itemData(item, kRecordRole);
  return stored.isValid() ? stored.value<ItemRecord>() : ItemRecord{};
}

void CSepComboBox::StoreRecord(int item, const ItemRecord& record) {
  setItemData(item, QVariant::fromValue(record), kRecordRole);
}

void CSepComboBox::SetColumnText(int item, int column, const QString& text, SepColumnFormat format) {
  if (item < 0 || item >= count() || column < 1 || column >= static_cast<int>(columnWidths_.size())) return;
  ItemRecord record = Record(item);
  if (record.cells.size() < static_cast<std::size_t>(column)) record.cells.resize(static_cast<std::size_t>(column));
  record.cells[static_cast<std::size_t>(column - 1)] = {text, format};
  StoreRecord(item, record);
}

QString CSepComboBox::GetColumnText(int item, int column) const {
  if (column == 0) return itemText(item);
  const ItemRecord record = Record(item);
  return column >= 1 && static_cast<std::size_t>(column) <= record.cells.size()
             ? record.cells[static_cast<std::size_t>(column - 1)].text
             : QString();
}

void CSepComboBox::SetItemValue(int item, quint32 value) {
  if (item < 0 || item >= count()) return;
  ItemRecord record = Record(item);
  record.value = value;
  StoreRecord(item, record);
}

quint32 CSepComboBox::GetItemValue(int item) const {
  return item >= 0 && item < count() ? Record(item).value : 0;
}

void CSepComboBox::DrawItem(QPainter& painter, const QRect& itemRect, int item, bool selected) const {
  if (item < 0 || item >= count()) return;
  const ItemRecord record = Record(item);
  const QPalette& colours = palette();
  QColor background = colours.color(QPalette::Base);
  QColor text = record.textColour;
  if (selected) {
    background = colours.color(QPalette::Highlight);
    text = colours.color(QPalette::HighlightedText);
  } else if (!isEnabled()) {
    text = colours.color(QPalette::Disabled, QPalette::Text);
  }

  painter.save();
  painter.setFont(font());
  painter.fillRect(itemRect, background);
  painter.setPen(text);
  const QRect textRect = itemRect.adjusted(1, 0, -1, 0);
  const auto drawCell = [&](const QRect& cell, const QString& content, SepColumnFormat format) {
    const QString shown = painter.fontMetrics().elidedText(content, format.elide, cell.width());
    painter.drawText(cell, static_cast<int>(format.alignment) | Qt::TextSingleLine, shown);
  };

  const int columns = static_cast<int>(columnWidths_.size());
  if (columns <= 1) {
    drawCell(textRect, itemText(item), {});
  } else {
    int x = 0;
    for (int column = 0; column < columns; ++column) {
      const int columnWidth = columnWidths_[static_cast<std::size_t>(column)];
      const bool last = column == columns - 1;
      const int left = itemRect.left() + x + 1;
      const int right = last ? itemRect.right() : itemRect.left() + x + columnWidth;
      if (!last) {
        painter.save();
        painter.setPen(QColor(kSeparatorColour));
        painter.drawLine(right, itemRect.top(), right, itemRect.bottom());
        painter.restore();
      }
      painter.save();
      if (column == 0) {
        const QRect cell(QPoint(left, itemRect.top()), QPoint(right - 1, itemRect.bottom()));
        painter.setClipRect(cell);
        drawCell(cell, itemText(item), {});
      } else if (static_cast<std::size_t>(column) <= record.cells.size()) {
        const Cell& content = record.cells[static_cast<std::size_t>(column - 1)];
        const QRect cell(QPoint(left + 2, itemRect.top()), QPoint(right, itemRect.bottom()));
        painter.setClipRect(cell);
        drawCell(cell, content.text, content.format);
      }
      painter.restore();
      x += columnWidth;
    }
  }
  painter.restore();
}

void CSepComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();  // the columns are drawn below instead
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0) return;
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  DrawItem(painter, field, currentIndex(), hasFocus() && isEnabled());
}
