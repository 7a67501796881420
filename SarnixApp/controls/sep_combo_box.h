// A drop-down list whose items show several columns separated by thin silver lines. Column 0 is
// the item's own text; the other columns, a text colour and a user value live in a record per item.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QString>

#include <vector>

// How a column's text sits in its cell; the text stays on one line.
struct SepColumnFormat {
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  Qt::TextElideMode elide = Qt::ElideRight;
};

class CSepComboBox : public QComboBox {
  Q_OBJECT

 public:
  static constexpr int kDefaultColumnWidth = 50;
  static constexpr QRgb kSeparatorColour = qRgb(192, 192, 192);

  explicit CSepComboBox(QWidget* parent = nullptr);

  // New columns are kDefaultColumnWidth wide.
  void SetColumnCount(int count);
  // Only for an existing column.
  void SetColumnWidth(int column, int pixels);
  // Columns 1 … count − 1 of an existing item; column 0 is the item's own text.
  void SetColumnText(int item, int column, const QString& text, SepColumnFormat format = {});
  QString GetColumnText(int item, int column) const;
  void SetItemValue(int item, quint32 value);
  // 0 for an item outside the list.
  quint32 GetItemValue(int item) const;

  // Draws one item into `itemRect`: the columns and their separators, in the selection colours
  // when selected, greyed when the control is disabled.
  void DrawItem(QPainter& painter, const QRect& itemRect, int item, bool selected) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Cell {
    QString text;
    SepColumnFormat format;
  };
  struct ItemRecord {
    std::vector<Cell> cells;  // index k − 1 holds column k
    QColor textColour = Qt::black;
    quint32 value = 0;
  };

  ItemRecord Record(int item) const;
  void StoreRecord(int item, const ItemRecord& record);

  std::vector<int> columnWidths_{kDefaultColumnWidth};
};
