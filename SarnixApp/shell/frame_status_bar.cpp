/*
 * Fills the main window's status bar with three permanent panes, from left to right: the
 * lost-samples count, the device text and the connection indicator. The lost-samples pane shows
 * only while a count is above zero. The indicator's pictures are loaded on their first use and
 * then kept by number. The frame reads the current texts back through the getters.
 */
#include "SarnixApp/shell/frame_status_bar.h"

#include <QLabel>
#include <QStatusBar>

#include "SarnixApp/res/pictures.h"
#include "SarnixApp/res/string_table.h"

namespace {

// The edge of an indicator picture in pixels; the label around it is 18×16.
constexpr int kIndicatorSize = 14;

}  // namespace

// The labels are children of `bar`, and the object lives as long as the bar does.
FrameStatusBar::FrameStatusBar(QStatusBar& bar) : QObject(&bar), bar_(bar) {
  lostSamples_ = new QLabel(&bar);
  lostSamples_->setObjectName(QStringLiteral("lostSamples"));
  lostSamples_->setToolTip(QStringLiteral("Samples the recording lost: sampling ticks that came while the samples "
                                          "of the one before were still to be read, and reads that failed"));
  lostSamples_->hide();
  deviceText_ = new QLabel(StringTableText(ids::kNoDevice), &bar);
  deviceText_->setObjectName(QStringLiteral("deviceText"));
  // The minimum width is the advance of the status text shown after a theme switch, plus 8 pixels,
  // so the pane keeps at least that width whatever device text it holds.
  deviceText_->setMinimumWidth(
      deviceText_->fontMetrics().horizontalAdvance(StringTableText(ids::kStatusAfterThemeSwitch)) + 8);
  indicatorLabel_ = new QLabel(&bar);
  indicatorLabel_->setFixedSize(kIndicatorSize + 4, kIndicatorSize + 2);
  indicatorLabel_->setAlignment(Qt::AlignCenter);
  bar.addPermanentWidget(lostSamples_);
  bar.addPermanentWidget(deviceText_);
  bar.addPermanentWidget(indicatorLabel_);
}

void FrameStatusBar::SetDeviceText(const QString& text) { deviceText_->setText(text); }

QString FrameStatusBar::DeviceText() const { return deviceText_->text(); }

// Stores the number as given, even when it is out of range. The picture for such a number falls
// back to entry 0, which is null and so clears the label.
void FrameStatusBar::SetIndicator(int indicator) {
  indicator_ = indicator;
  indicatorLabel_->setPixmap(IndicatorPixmap(indicator));
}

void FrameStatusBar::ShowMessage(const QString& text) { bar_.showMessage(text); }

// The text is set even while the pane is hidden, so it is current whenever the pane shows. For
// example, 0 and 3 show "Lost samples: A 0, B 3".
void FrameStatusBar::ShowLostSamples(long long channelA, long long channelB) {
  lostSamples_->setVisible(channelA > 0 || channelB > 0);
  lostSamples_->setText(QStringLiteral("Lost samples: A %1, B %2").arg(channelA).arg(channelB));
}

// Empty while the pane is hidden, so callers see no text when nothing was lost.
QString FrameStatusBar::LostSamplesText() const { return lostSamples_->isVisible() ? lostSamples_->text() : QString(); }

// A number outside 0 … 3 is treated as 0. Entries 1 … 3 are rendered from the icon "indicator_N"
// at 14×14 the first time they are asked for and reused afterwards. Entry 0 is never loaded and
// stays null.
const QPixmap& FrameStatusBar::IndicatorPixmap(int indicator) {
  if (indicator < 0 || indicator >= static_cast<int>(indicatorPixmaps_.size())) indicator = 0;
  QPixmap& pixmap = indicatorPixmaps_[static_cast<std::size_t>(indicator)];
  if (pixmap.isNull() && indicator != 0) {
    pixmap = ProgramIcon(QStringLiteral("indicator_%1").arg(indicator)).pixmap(kIndicatorSize, kIndicatorSize);
  }
  return pixmap;
}
