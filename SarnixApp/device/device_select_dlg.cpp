/*
 * Builds the adapter dialog and keeps it in step with AdapterDiscovery both ways. RowsChanged
 * rebuilds the list from RowTexts and SelectedRow. A selection the user makes goes back through
 * SelectAdapter. The row index is the only link between a list item and an adapter, so the list
 * keeps the discovery's row order. RefreshRows blocks the list's signals while it edits, so its
 * own changes are not sent back as a choice.
 */
#include "SarnixApp/device/device_select_dlg.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "SarnixApp/device/adapter_discovery.h"
#include "SarnixApp/res/string_table.h"

CDeviceSelectDlg::CDeviceSelectDlg(AdapterDiscovery& discovery, QWidget* parent)
    : QDialog(parent), discovery_(discovery), list_(new QTreeWidget(this)) {
  setWindowTitle(QStringLiteral("Connected USB adapter"));

  auto* prompt = new QLabel(QStringLiteral("Choose a USB adapter"), this);
  QFont bold = prompt->font();
  bold.setBold(true);
  prompt->setFont(bold);

  list_->setObjectName(QStringLiteral("adapterList"));
  list_->setColumnCount(1);
  list_->setHeaderLabels({StringTableText(ids::kSerialNumberColumn)});
  list_->header()->setStretchLastSection(true);  // the one column spans the list
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(list_, 1);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &CDeviceSelectDlg::ForwardSelection);
  connect(&discovery_, &AdapterDiscovery::RowsChanged, this, &CDeviceSelectDlg::RefreshRows);
  // Fills the list now, because the connection above covers only later changes.
  RefreshRows();
}

void CDeviceSelectDlg::ShowCentred() {
  // Without a parent the dialog centres on the primary screen's available area, which leaves out
  // the parts the desktop reserves.
  const QRect area = parentWidget() != nullptr ? parentWidget()->frameGeometry()
                                               : QGuiApplication::primaryScreen()->availableGeometry();
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  move(frame.topLeft());
  show();
  raise();
  activateWindow();
}

void CDeviceSelectDlg::RefreshRows() {
  // Our own changes are not the user's choice.
  const QSignalBlocker blocker(list_);
  const std::vector<QString> rows = discovery_.RowTexts();
  while (list_->topLevelItemCount() > static_cast<int>(rows.size())) delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  while (list_->topLevelItemCount() < static_cast<int>(rows.size())) new QTreeWidgetItem(list_);  // appends itself
  // The selection is cleared before the texts change, so a row that now names another adapter is
  // not left selected.
  list_->clearSelection();
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) list_->topLevelItem(row)->setText(0, rows[row]);
  // topLevelItem returns null for an index out of range, such as -1, and the list is then left
  // without a selection.
  if (QTreeWidgetItem* selected = list_->topLevelItem(discovery_.SelectedRow())) list_->setCurrentItem(selected);
}

void CDeviceSelectDlg::ForwardSelection() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  // -1 tells the discovery that nothing is selected.
  discovery_.SelectAdapter(selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front()));
}
