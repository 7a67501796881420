#include "SarnixApp/shell/output_win.h"

#include "SarnixApp/device/debug_output.h"

COutputWin::COutputWin(SettingsBlock& settings) : settings_(settings) {}

COutputWin::~COutputWin() { End(); }

void COutputWin::Start() {
  if (window_) return;
  window_ = std::make_unique<CDebugWinDlg>(text_, settings_);
  SetDebugSink([this](std::string_view text) { text_.Print(DebugPane::Program, text); });
}

void COutputWin::End() {
  if (!window_) return;
  // Once the sink is gone no thread is inside a print any more, so the window can go.
  SetDebugSink({});
  window_.reset();
}

void COutputWin::Show(int showCommand) {
  if (window_) window_->Messages().Send(msg::kShowOutputWin, static_cast<std::uintptr_t>(showCommand));
}

void COutputWin::Clear() { text_.Clear(); }
