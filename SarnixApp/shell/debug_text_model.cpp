#include "SarnixApp/shell/debug_text_model.h"

#include <algorithm>

namespace {

// Each pane keeps at most this many characters. Once fewer than kFreeReserve are left, the oldest
// kDropCount go, so a pane never refuses a text.
constexpr qsizetype kTextLimit = 524288;
constexpr qsizetype kFreeReserve = 2048;
constexpr qsizetype kDropCount = 8192;

std::size_t Index(DebugPane pane) { return static_cast<std::size_t>(pane); }
std::size_t OtherIndex(DebugPane pane) { return 1 - Index(pane); }

}  // namespace

DebugTextModel::DebugTextModel(QObject* parent) : QObject(parent) {}

void DebugTextModel::Print(DebugPane pane, std::string_view text) {
  QString lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // A pane breaks lines at "\n" only; dropping every "\r" keeps "\r\n" and "\n" texts alike and
  // makes the padding below count exactly the lines the pane shows.
  lines.remove(u'\r');
  const QString padding(lines.count(u'\n'), u'\n');
  bool announce = false;
  {
    std::lock_guard lock(mutex_);
    PaneText& target = panes_[Index(pane)];
    if (!target.printing) return;
    Append(target, lines);
    Append(panes_[OtherIndex(pane)], padding);
    announce = MarkChangedLocked();
  }
  if (announce) emit TextChanged();
}

void DebugTextModel::Clear() {
  bool announce = false;
  {
    std::lock_guard lock(mutex_);
    for (PaneText& pane : panes_) {
      pane.dropped += pane.text.size();
      pane.text.clear();
    }
    announce = MarkChangedLocked();
  }
  if (announce) emit TextChanged();
}

void DebugTextModel::SetPrinting(DebugPane pane, bool on) {
  std::lock_guard lock(mutex_);
  panes_[Index(pane)].printing = on;
}

bool DebugTextModel::IsPrinting(DebugPane pane) const {
  std::lock_guard lock(mutex_);
  return panes_[Index(pane)].printing;
}

QString DebugTextModel::Text(DebugPane pane) const {
  std::lock_guard lock(mutex_);
  return panes_[Index(pane)].text;
}

DebugPaneChange DebugTextModel::ChangeSince(DebugPane pane, qint64 shownEnd) {
  std::lock_guard lock(mutex_);
  changeAnnounced_ = false;
  const PaneText& source = panes_[Index(pane)];
  const qint64 end = source.dropped + source.text.size();
  const qint64 from = std::clamp(shownEnd, source.dropped, end);
  return {source.dropped, end, source.text.sliced(from - source.dropped)};
}

void DebugTextModel::Append(PaneText& pane, QStringView text) {
  if (text.isEmpty()) return;
  if (text.size() > kTextLimit) text = text.last(kTextLimit);
  while (pane.text.size() >= kTextLimit - kFreeReserve || pane.text.size() + text.size() > kTextLimit) {
    const qsizetype count = std::min(kDropCount, pane.text.size());
    pane.text.remove(0, count);
    pane.dropped += count;
  }
  pane.text += text;
}

bool DebugTextModel::MarkChangedLocked() {
  if (changeAnnounced_) return false;
  changeAnnounced_ = true;
  return true;
}
