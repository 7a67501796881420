// The owner of the debug window for the whole run: creates it hidden at start, routes the
// process-wide debug output (DebugPrint) into its "PC Program" pane, and destroys it at exit.
//
// Texts are stored in a thread-safe model before DebugPrint returns, so any thread may print at any
// time without waiting for the user-interface thread; the window shows the model on that thread.
#pragma once

#include <memory>

#include "SarnixApp/shell/app_settings.h"
#include "SarnixApp/shell/debug_text_model.h"
#include "SarnixApp/shell/debug_window.h"

class COutputWin {
 public:
  explicit COutputWin(SettingsBlock& settings);
  ~COutputWin();
  COutputWin(const COutputWin&) = delete;
  COutputWin& operator=(const COutputWin&) = delete;

  // On the user-interface thread. Before Start and after End, DebugPrint texts are dropped.
  void Start();
  void End();

  // Shows the window with a ShowCommand; from another thread this waits until the user-interface
  // thread has done it. Does nothing without a window.
  void Show(int showCommand);
  // Empties both panes; from any thread, without waiting.
  void Clear();

  CDebugWinDlg* Window() { return window_.get(); }
  DebugTextModel& Text() { return text_; }

 private:
  SettingsBlock& settings_;
  DebugTextModel text_;
  std::unique_ptr<CDebugWinDlg> window_;
};
