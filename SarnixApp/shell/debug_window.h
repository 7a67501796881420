// The debug window "Sarnix - Debug Window": the texts of DebugTextModel in two side-by-side panes,
// "PC Program" on the left and "Sarnix" on the right, whose scrolling is coupled line by line.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QPlainTextEdit>
#include <QRect>

#include <optional>

#include "SarnixApp/platform/show_command.h"
#include "SarnixApp/platform/window_messages.h"
#include "SarnixApp/shell/app_settings.h"
#include "SarnixApp/shell/debug_text_model.h"

// A read-only pane that follows one pane of the text model and reports when the user scrolls it.
class CEditDebug : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit CEditDebug(QWidget* parent = nullptr);

  // Drops what the model no longer keeps and appends what is new; the caret goes to the end.
  void Follow(const DebugPaneChange& change);
  qint64 ShownEnd() const { return shownEnd_; }

  int FirstVisibleLine() const;
  void ScrollByLines(int lines);

 signals:
  // After a key press, a scroll-bar action or a wheel turn: the first visible line.
  void Scrolled(int firstVisibleLine);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  qint64 shownFirst_ = 0;
  qint64 shownEnd_ = 0;
};

class CDebugWinDlg : public QDialog {
  Q_OBJECT

 public:
  // Created hidden and without owner. The "Sarnix" box starts from and writes
  // settings.ShowDebugOut; both boxes switch printing into their panes in `text`.
  CDebugWinDlg(DebugTextModel& text, SettingsBlock& settings);

  // Handles the show message (wparam: a ShowCommand) on the window's thread.
  MessageTarget& Messages() { return messages_; }
  // Hides, shows, minimises or maximises; showing normally also puts both carets at the end.
  void ShowWithCommand(int showCommand);

  CEditDebug& Pane(DebugPane pane);
  QCheckBox& PrintingBox(DebugPane pane);

 private:
  void ShowLatestText();
  void SetPrinting(DebugPane pane, bool on);
  void FollowScrolling(CEditDebug& scrolled, int firstVisibleLine);

  DebugTextModel& text_;
  SettingsBlock& settings_;
  CEditDebug sarnixPane_;
  CEditDebug programPane_;
  QCheckBox sarnixBox_;
  QCheckBox programBox_;
  MessageTarget messages_;
  // The first visible line last reported by either pane; empty until the first report, which
  // therefore scrolls nothing.
  std::optional<int> lastScrollReport_;
};

// One screen: its whole area and its work area (without task bars and docks).
struct ScreenArea {
  QRect geometry;
  QRect workArea;
};

// Where the debug window opens: keeping its height, as wide as a work area and standing on its
// bottom. With one screen that is the primary screen's work area; with several, the screen nearest
// to the window moved right by the primary screen's width, so the window prefers a second screen.
// screens[0] is the primary screen.
QRect PlaceDebugWindow(const QRect& window, const QList<ScreenArea>& screens);
