/*
 * Builds the oscilloscope dialog of one channel and ties its controls to the channel's settings,
 * which the owned OsziDialogSource exposes. Every control writes straight into those settings,
 * calls Refresh and then MarkModified. Refresh runs the picture's Update, copies the picture's
 * scroll state into the scroll bar and end button, and drops the cached image. The next paint then
 * renders the picture once into that image and reuses it until the next Invalidate.
 * OnInitialUpdate must run once after construction, because it loads the controls from the
 * settings and sets the track bar's range.
 */
#include "SarnixApp/scope/online_messung_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "SarnixApp/controls/static_grafik_invalidate.h"
#include "SarnixApp/res/pictures.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/scope/datenspur_dlg.h"
#include "SarnixApp/scope/datenspur_rules.h"

namespace {

// Highest track index: the upper end of the track scroll bar and of the clamp in OnTrackScroll.
constexpr int kLastTrack = static_cast<int>(OsziChannelSettings::kTrackCount) - 1;
constexpr int kControlColumnWidth = 300;

// Qt emits actionTriggered after the slider position has already moved, so the two jumps to an end
// can both become ThumbPosition. The picture then reads the moved position. Any other action maps
// to Other, which the picture ignores.
COnlineMessungGrafik::ScrollCode ScrollCodeOf(int action) {
  using Code = COnlineMessungGrafik::ScrollCode;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return Code::LineLeft;
    case QAbstractSlider::SliderSingleStepAdd:
      return Code::LineRight;
    case QAbstractSlider::SliderPageStepSub:
      return Code::PageLeft;
    case QAbstractSlider::SliderPageStepAdd:
      return Code::PageRight;
    case QAbstractSlider::SliderMove:
      return Code::ThumbTrack;
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
      return Code::ThumbPosition;
    default:
      return Code::Other;
  }
}

// The string-table text is a printf format taking the track number one-based, so track 0 gives tab
// text with 1.
QString TrackTabText(int track) {
  return QString::asprintf(StringTableText(ids::kDataTrack).toUtf8().constData(), track + 1);
}

}  // namespace

// The picture column gets stretch factor 1 and the control column a fixed width, so resizing the
// dialog only resizes the plot.
COnlineMessungDlg::COnlineMessungDlg(int channel, std::unique_ptr<OsziDialogSource> source, QWidget* parent)
    : CDialogEx(parent), channel_(channel), source_(std::move(source)), picture_(channel) {
  setWindowTitle(QStringLiteral("Oscilloscope - ") + StringTableText(channel == 0 ? ids::kTaliq : ids::kMorvaModule));
  setSizeGripEnabled(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(CreatePlotColumn(), 1);
  layout->addWidget(CreateControlColumn());
  resize(kDefaultWidth, kDefaultHeight);
}

COnlineMessungDlg::~COnlineMessungDlg() = default;

QWidget* COnlineMessungDlg::PlotArea() const { return plot_; }

// The plot reports mouse moves and presses through eventFilter, paints through PaintPlot and
// reports size changes to OnPlotResized. The vertical track bar sits to the right of both the plot
// and the scroll row.
QWidget* COnlineMessungDlg::CreatePlotColumn() {
  auto* column = new QWidget(this);
  auto* grid = new QGridLayout(column);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  plot_ = new CStaticGrafikInvalidate(column);
  plot_->setObjectName(QStringLiteral("plot"));
  plot_->setMinimumSize(200, 120);
  plot_->setMouseTracking(true);
  plot_->installEventFilter(this);
  plot_->SetPaintHandler([this](QPainter& painter) { PaintPlot(painter); });
  connect(plot_, &CStaticGrafikInvalidate::GrafikUpdateAndInvalidate, this, &COnlineMessungDlg::OnPlotResized);

  trackBar_ = new QSlider(Qt::Vertical, column);
  trackBar_->setObjectName(QStringLiteral("trackPosition"));
  trackBar_->setInvertedAppearance(true);  // the smallest position at the top, as the track moves
  trackBar_->setTickPosition(QSlider::NoTicks);
  // While this flag is set, eventFilter stops passing mouse events to the picture, and
  // OnTrackBarMoved defers MarkModified until release.
  connect(trackBar_, &QSlider::sliderPressed, this, [this] { trackBarDragging_ = true; });
  connect(trackBar_, &QSlider::valueChanged, this, [this](int position) { OnTrackBarMoved(position, false); });
  connect(trackBar_, &QSlider::sliderReleased, this, [this] { OnTrackBarMoved(trackBar_->value(), true); });

  plotScroll_ = new QScrollBar(Qt::Horizontal, column);
  plotScroll_->setObjectName(QStringLiteral("plotScroll"));
  connect(plotScroll_, &QScrollBar::actionTriggered, this, &COnlineMessungDlg::OnPlotScroll);
  endButton_ = new QPushButton(column);
  endButton_->setObjectName(QStringLiteral("jumpToEnd"));
  endButton_->setIcon(ProgramIcon(QStringLiteral("jump_to_end")));
  endButton_->setFixedSize(22, plotScroll_->sizeHint().height() + 2);
  endButton_->setToolTip(QStringLiteral("Newest records"));
  // JumpToEnd moves the window to the newest screen and marks it as following. The forced refresh
  // then reloads the track points for that window.
  connect(endButton_, &QPushButton::clicked, this, [this] {
    picture_.JumpToEnd();
    Refresh(true);
  });

  grid->addWidget(plot_, 0, 0);
  grid->addWidget(trackBar_, 0, 1, 2, 1);
  auto* scrollRow = new QHBoxLayout;
  scrollRow->addWidget(plotScroll_, 1);
  scrollRow->addWidget(endButton_);
  grid->addLayout(scrollRow, 1, 0);
  grid->setRowStretch(0, 1);
  grid->setColumnStretch(0, 1);
  return column;
}

// Builds, from top to bottom: the view group, the accumulation group, the small track-choice
// scroll bar and the tab holding the page of the current track.
QWidget* COnlineMessungDlg::CreateControlColumn() {
  auto* column = new QWidget(this);
  column->setFixedWidth(kControlColumnWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* view = new QGroupBox(QStringLiteral("View"), column);
  auto* viewGrid = new QGridLayout(view);
  time_ = new QRadioButton(QStringLiteral("&Time"), view);
  xy_ = new QRadioButton(QStringLiteral("&X/Y"), view);
  auto* mode = new QButtonGroup(view);
  mode->addButton(time_);
  mode->addButton(xy_);
  time_->setChecked(true);
  timeBaseLabel_ = new QLabel(StringTableText(ids::kTimeBase), view);
  // Room for the longer of its two texts, so switching the graph mode does not cut it.
  timeBaseLabel_->setMinimumWidth(timeBaseLabel_->fontMetrics().horizontalAdvance(StringTableText(ids::kMemoryDepth)));
  timeBase_ = new QComboBox(view);
  timeBase_->setObjectName(QStringLiteral("timeBase"));
  legend_ = new QCheckBox(QStringLiteral("Legend"), view);
  antialias_ = new QCheckBox(QStringLiteral("Antialiasing"), view);
  viewGrid->addWidget(new QLabel(QStringLiteral("Graph:"), view), 0, 0);
  viewGrid->addWidget(time_, 0, 1);
  viewGrid->addWidget(xy_, 0, 2);
  viewGrid->addWidget(timeBaseLabel_, 1, 0);
  viewGrid->addWidget(timeBase_, 1, 1, 1, 2);
  viewGrid->addWidget(new QLabel(QStringLiteral("Display:"), view), 2, 0);
  viewGrid->addWidget(legend_, 2, 1);
  viewGrid->addWidget(antialias_, 2, 2);
  layout->addWidget(view);

  auto* accumulation = new QGroupBox(QStringLiteral("Accumulation"), column);
  auto* accuRow = new QHBoxLayout(accumulation);
  accuActive_ = new QCheckBox(QStringLiteral("&Activate"), accumulation);
  accuReset_ = new QPushButton(QStringLiteral("&Reset"), accumulation);
  accuRow->addWidget(accuActive_);
  accuRow->addStretch(1);
  accuRow->addWidget(accuReset_);
  layout->addWidget(accumulation);

  trackScroll_ = new QScrollBar(Qt::Horizontal, column);
  trackScroll_->setObjectName(QStringLiteral("trackChoice"));
  trackScroll_->setRange(0, kLastTrack);
  trackScroll_->setPageStep(1);
  trackScroll_->setFixedWidth(40);
  auto* trackRow = new QHBoxLayout;
  trackRow->addStretch(1);
  trackRow->addWidget(trackScroll_);
  layout->addLayout(trackRow);
  tabs_ = new QTabWidget(column);
  page_ = new CDatenspurDlg(channel_, *this);
  tabs_->addTab(page_, TrackTabText(0));
  QFont bold = tabs_->tabBar()->font();
  bold.setBold(true);
  tabs_->tabBar()->setFont(bold);
  layout->addWidget(tabs_, 1);

  connect(time_, &QRadioButton::clicked, this, &COnlineMessungDlg::OnGraphMode);
  connect(xy_, &QRadioButton::clicked, this, &COnlineMessungDlg::OnGraphMode);
  connect(timeBase_, &QComboBox::activated, this, &COnlineMessungDlg::OnTimeBase);
  // Each check box writes 1 or 0 into its own int field through the member pointer. A click that
  // leaves the value as it was neither refreshes nor marks the document.
  const auto onSwitch = [this](QCheckBox* box, std::int32_t OsziChannelSettings::*field) {
    connect(box, &QCheckBox::clicked, this, [this, field](bool checked) {
      std::int32_t& value = source_->Settings().*field;
      if (value == (checked ? 1 : 0)) return;
      value = checked ? 1 : 0;
      // Switching accumulation either way also asks for a reset, so the next Update starts from an
      // empty accumulation image.
      if (field == &OsziChannelSettings::AccuActive) source_->Settings().AccuReset = 1;
      Refresh(false);
      MarkModified();
    });
  };
  onSwitch(legend_, &OsziChannelSettings::ShowLegend);
  onSwitch(antialias_, &OsziChannelSettings::Antialias);
  onSwitch(accuActive_, &OsziChannelSettings::AccuActive);
  // Takes effect with the next refresh, at the latest the next sampling tick.
  connect(accuReset_, &QPushButton::clicked, this, [this] { source_->Settings().AccuReset = 1; });
  connect(trackScroll_, &QScrollBar::valueChanged, this, &COnlineMessungDlg::OnTrackScroll);
  return column;
}

// setChecked does not emit clicked, so loading the controls here does not run OnGraphMode or the
// check-box handlers.
void COnlineMessungDlg::OnInitialUpdate() {
  OsziChannelSettings& settings = source_->Settings();
  (settings.GraphMode == OsziChannelSettings::kXYGraph ? xy_ : time_)->setChecked(true);
  accuActive_->setChecked(settings.AccuActive != 0);
  // With accumulation on, the first Update after this line starts a fresh image; with it off, no
  // reset is requested.
  settings.AccuReset = settings.AccuActive;  // a new image when accumulation is on
  legend_->setChecked(settings.ShowLegend != 0);
  antialias_->setChecked(settings.Antialias != 0);
  page_->LoadTrack();
  page_->UpdateXYCircles();
  FillTimeBaseList();
  // A hidden dialog's plot has no laid-out height yet; showing it resizes the plot.
  if (plot_->isVisible()) RescaleTrackPositions(plot_->height() - COnlineMessungGrafik::kStripHeight);
  Refresh(false);
}

// Any other hint is ignored.
void COnlineMessungDlg::OnDocUpdate(CDocUpdateTarget*, int hint, void*) {
  if (hint == kHintSoftwareSettings || hint == kHintNewValues) Refresh(false);
}

// ApplyScrollState must follow Update, because Update recomputes the scroll state and the window
// start.
void COnlineMessungDlg::Refresh(bool force) {
  picture_.Update(source_.get(), plot_->rect(), false, force);
  ApplyScrollState();
  Invalidate();
}

void COnlineMessungDlg::MarkModified() { source_->MarkModified(); }

// A null image makes the next PaintPlot render the picture again.
void COnlineMessungDlg::Invalidate() {
  cached_ = QImage();
  plot_->update();
}

// Repaints that Invalidate did not cause, such as exposure, draw the cached image without asking
// the picture. An empty plot draws nothing.
void COnlineMessungDlg::PaintPlot(QPainter& painter) {
  if (cached_.isNull() && !plot_->size().isEmpty()) {
    cached_ = QImage(plot_->size(), QImage::Format_ARGB32_Premultiplied);
    cached_.fill(Qt::black);
    QPainter image(&cached_);
    picture_.Paint(image);
  }
  if (!cached_.isNull()) painter.drawImage(0, 0, cached_);
}

// The range ends at Maximum minus Page so that the bar's value is the first record shown. Example:
// 5000 records with a 1000-record page give range 0…4000, page step 1000 and single step 100. A
// disabled state with Page 0 still gets steps of 1.
void COnlineMessungDlg::ApplyScrollState() {
  const OsziScrollState& state = picture_.ScrollState();
  const QSignalBlocker blocker(plotScroll_);
  plotScroll_->setEnabled(state.Enabled);
  plotScroll_->setRange(0, std::max(0, state.Maximum - state.Page));
  plotScroll_->setPageStep(std::max(1, state.Page));
  plotScroll_->setSingleStep(std::max(1, state.Page / 10));
  plotScroll_->setValue(state.Position);
  endButton_->setEnabled(state.EndButtonEnabled);
}

// OnHScroll runs the picture's Update itself when the window moves, so only the scroll state and
// repaint remain to do here.
void COnlineMessungDlg::OnPlotScroll(int action) {
  const bool moved = picture_.OnHScroll(ScrollCodeOf(action), plotScroll_->sliderPosition());
  // The picture decides where the window is; the bar shows it.
  plotScroll_->setSliderPosition(picture_.First());
  ApplyScrollState();
  if (moved) Invalidate();
}

// The event is never consumed: after the picture has seen a move or press, it still goes on to the
// base class.
bool COnlineMessungDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == plot_ && !trackBarDragging_ &&
      (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const COnlineMessungGrafik::MouseResult result = picture_.OnMouse(mouse->position().toPoint(), mouse->buttons());
    if (result.ResizeCursor) {
      plot_->setCursor(Qt::SizeHorCursor);
    } else {
      plot_->unsetCursor();
    }
    if (result.Changed) {
      ApplyScrollState();
      Invalidate();
    }
  }
  return CDialogEx::eventFilter(watched, event);
}

// Fills the list for the current graph mode, with the records per division as item data. The
// stored time base or X/Y depth is selected by that data; a value missing from the list leaves no
// selection. OnTimeBase listens to activated, which only a user choice emits, so clearing and
// refilling the list here writes no settings.
void COnlineMessungDlg::FillTimeBaseList() {
  const OsziChannelSettings& settings = source_->Settings();
  const bool time = settings.GraphMode == OsziChannelSettings::kTimeGraph;
  timeBase_->clear();
  timeBaseLabel_->setText(StringTableText(time ? ids::kTimeBase : ids::kMemoryDepth));
  for (const _STRUCT_WERTE_OSZI& entry : source_->TimeBases()) {
    timeBase_->addItem(QString::fromStdString(time ? entry.TimeText : entry.XYText), entry.SamplesPerDiv);
  }
  timeBase_->setCurrentIndex(timeBase_->findData(time ? settings.TimeBase : settings.XYDepth));
  trackBar_->setVisible(time);
  page_->UpdateLayout();
}

// Both radio buttons land here. Clicking the button that is already checked leaves the mode
// unchanged and returns.
void COnlineMessungDlg::OnGraphMode() {
  OsziChannelSettings& settings = source_->Settings();
  const int mode = xy_->isChecked() ? OsziChannelSettings::kXYGraph : OsziChannelSettings::kTimeGraph;
  if (mode == settings.GraphMode) return;
  settings.GraphMode = mode;
  page_->LoadTrack();
  page_->UpdateXYCircles();
  FillTimeBaseList();
  Refresh(true);
  MarkModified();
}

// The chosen value goes to the time base in the time graph and to the X/Y depth otherwise.
void COnlineMessungDlg::OnTimeBase(int index) {
  if (index < 0) return;
  OsziChannelSettings& settings = source_->Settings();
  const int samplesPerDiv = timeBase_->itemData(index).toInt();
  (settings.GraphMode == OsziChannelSettings::kTimeGraph ? settings.TimeBase : settings.XYDepth) = samplesPerDiv;
  Refresh(true);
  MarkModified();
}

// Only the current track's time-graph position changes. Example: dragging from 0 to 5 refreshes at
// 1, 2, 3, 4 and 5 without marking; the release refreshes again and marks once. A key step from 0
// to 1 refreshes and marks at once.
void COnlineMessungDlg::OnTrackBarMoved(int position, bool finished) {
  DatenspurSettings& track =
      source_->Settings().Tracks[OsziChannelSettings::kTimeGraph].at(static_cast<std::size_t>(currentTrack_));
  const bool changed = track.TrackPos != position;
  track.TrackPos = position;
  if (changed || finished) Refresh(true);
  // A drag is one change, counted when the thumb is let go; a key or wheel step is one at once.
  if (finished || (changed && !trackBarDragging_)) MarkModified();
  // Cleared only after the release has been handled, so the release itself is not counted as a
  // step.
  if (finished) trackBarDragging_ = false;
}

// Signals are blocked so that showing a stored position does not come back through valueChanged as
// a user move. setValue also clamps the position into the bar's current range.
void COnlineMessungDlg::ShowTrackPosition() {
  const QSignalBlocker blocker(trackBar_);
  trackBar_->setValue(
      source_->Settings().Tracks[OsziChannelSettings::kTimeGraph].at(static_cast<std::size_t>(currentTrack_)).TrackPos);
}

// Rejecting the same track first keeps a repeated value from reloading the page.
void COnlineMessungDlg::OnTrackScroll(int track) {
  if (track == currentTrack_) return;
  currentTrack_ = std::clamp(track, 0, kLastTrack);
  tabs_->setTabText(0, TrackTabText(currentTrack_));
  page_->LoadTrack();
  FillTimeBaseList();
}

// The strip at the bottom of the plot is not part of the height that track positions refer to.
void COnlineMessungDlg::OnPlotResized(const QRect& rect) {
  RescaleTrackPositions(rect.height() - COnlineMessungGrafik::kStripHeight);
  Refresh(true);
}

void COnlineMessungDlg::RescaleTrackPositions(int plotHeight) {
  // A minimised window has no plot height: positions stay until it has one again.
  if (plotHeight <= 0) return;
  // On the first call the old height is taken to be the new one, so no position is rescaled.
  const int old = previousPlotHeight_ < 0 ? plotHeight : previousPlotHeight_;
  previousPlotHeight_ = plotHeight;
  // The bar reaches half the height each way, rounded half up. Example: height 401 gives 200.5 +
  // 0.5 = 201, so the range is −201…201.
  const int reach = static_cast<int>(plotHeight / 2.0 + 0.5);
  {
    // A narrower range would clamp the value and emit valueChanged, which would reach
    // OnTrackBarMoved as a user move.
    const QSignalBlocker blocker(trackBar_);
    trackBar_->setRange(-reach, reach);
  }
  bool modified = false;
  // Every time-graph track is converted from the old height to the new one, not just the current
  // track. The document is marked only if at least one position changed.
  for (DatenspurSettings& track : source_->Settings().Tracks[OsziChannelSettings::kTimeGraph]) {
    const int position = RescaleTrackPos(track.TrackPos, plotHeight, old);
    if (position == track.TrackPos) continue;
    track.TrackPos = position;
    modified = true;
  }
  if (modified) MarkModified();
  ShowTrackPosition();
}

void COnlineMessungDlg::showEvent(QShowEvent* event) {
  CDialogEx::showEvent(event);
  emit ShownChanged(true);
}

void COnlineMessungDlg::hideEvent(QHideEvent* event) {
  CDialogEx::hideEvent(event);
  emit ShownChanged(false);
}
