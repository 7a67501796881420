// "Connected USB adapter": the modeless dialog that lists the supported adapters and lets the user
// pick the one to open. It is created hidden with the main window; AdapterDiscovery decides what
// it shows and asks for it to appear when the choice is the user's.
#pragma once

#include <QDialog>

class AdapterDiscovery;
class QTreeWidget;

class CDeviceSelectDlg : public QDialog {
  Q_OBJECT

 public:
  // `discovery` must outlive the dialog.
  explicit CDeviceSelectDlg(AdapterDiscovery& discovery, QWidget* parent = nullptr);

  // Centres the dialog over its parent (over the screen without one), shows it and focuses it.
  void ShowCentred();

 private:
  void RefreshRows();
  void ForwardSelection();

  AdapterDiscovery& discovery_;
  QTreeWidget* list_;
};
