// The main window's commands and where they show: one action per command id with its text,
// shortcut, icon, status-line text and tool tip; the menu bar, the tool bar with its drop-down
// buttons and the logo, and the recent files in the File menu. Which chip commands are enabled
// follows the device.
#pragma once

#include <QObject>

#include <map>

class CMainFrame;
class CTalqApp;
class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

class FrameCommands : public QObject {
  Q_OBJECT

 public:
  // Creates every command that is not a bar's own show command; their actions act on `frame`.
  FrameCommands(CMainFrame& frame, CTalqApp& app);

  QAction* Command(int id) const;
  // A bar's show command, under its id.
  void AddBarCommand(int id, QAction& shown);

  // The tool bar with its buttons; its own show command is added too.
  QToolBar& CreateToolBar();
  // After the bars, whose show commands the View menu holds.
  void CreateMenus(QMenuBar& menuBar);

  // The chip commands are enabled for an open channel with an identified chip, the debug levels
  // while channel A is open.
  void UpdateEnabling();
  QMenu* DebugMenu() const { return debugMenu_; }
  // The Debug menu is there only in maker mode.
  void ShowDebugMenu(bool shown);

 private:
  QAction* Add(int id, const QString& text, const QString& iconName = {});
  void CreateFileCommands();
  void CreateDeviceCommands();
  void CreateWindowCommands();
  void AddThemeChoices(QMenu& display);
  void FillRecentFiles();

  CMainFrame& frame_;
  CTalqApp& app_;
  std::map<int, QAction*> commands_;
  QMenu* fileMenu_ = nullptr;
  QAction* recentFilesEnd_ = nullptr;  // the separator after the recent files
  QMenu* debugMenu_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QAction* logoAction_ = nullptr;
};
