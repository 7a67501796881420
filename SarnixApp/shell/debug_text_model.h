// The text of the debug window's two panes, kept apart from the widgets so that any thread can
// print: a print returns only once its text is stored, and it never waits for the user-interface
// thread, so a worker printing while that thread waits for the worker cannot deadlock.
//
// Both panes keep the same number of lines: a text printed into one pane adds one empty line to
// the other for every line end it carries, so line k of one pane lies beside line k of the other.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <mutex>
#include <string_view>

// The left pane "PC Program" shows the program's own messages, the right pane "Sarnix" the
// device side.
enum class DebugPane { Program = 0, Sarnix = 1 };

// What a view has to do to show a pane again. Characters are numbered from the first one ever
// printed into the pane, so a view that remembers the range it shows can follow the pane cheaply.
struct DebugPaneChange {
  qint64 first = 0;  // number of the pane's first character now kept
  qint64 end = 0;    // one past the number of its last character
  QString appended;  // the pane's characters from the view's old end (or from `first`) to `end`
};

class DebugTextModel : public QObject {
  Q_OBJECT

 public:
  explicit DebugTextModel(QObject* parent = nullptr);

  // Appends the text to the pane and pads the other pane, unless printing into the pane is off.
  // Line ends ("\r\n" or "\n") are kept as "\n". Callable from any thread.
  void Print(DebugPane pane, std::string_view text);
  // Empties both panes. Callable from any thread.
  void Clear();

  // The state of the pane's check box: while it is off, texts for the pane are dropped.
  void SetPrinting(DebugPane pane, bool on);
  bool IsPrinting(DebugPane pane) const;

  QString Text(DebugPane pane) const;
  // The change a view showing the pane's characters up to `shownEnd` must make; also re-arms
  // TextChanged, so the next print announces itself again.
  DebugPaneChange ChangeSince(DebugPane pane, qint64 shownEnd);

 signals:
  // Emitted once by the first print or clear after the last ChangeSince, from the printing thread;
  // connect it queued to refresh a view on its own thread.
  void TextChanged();

 private:
  struct PaneText {
    QString text;
    qint64 dropped = 0;  // characters removed from the front since the pane was created
    bool printing = true;
  };

  static void Append(PaneText& pane, QStringView text);
  // True when this change is the first since the view last asked, so it must be announced.
  bool MarkChangedLocked();

  mutable std::mutex mutex_;
  std::array<PaneText, 2> panes_;
  bool changeAnnounced_ = false;
};
