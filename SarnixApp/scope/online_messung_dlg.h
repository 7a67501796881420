// The oscilloscope dialog of one channel: the picture with its scroll bar and end button, the
// track bar for the current track's position, the graph mode, time base, display and
// accumulation controls, and a tab holding the page of the current track (1 … 8, chosen with a
// small scroll bar). Every change goes straight into the channel's settings in the document,
// marks it modified and refreshes the picture. Modeless; hidden until shown from the menu.
#pragma once

#include <QImage>

#include <memory>

#include "SarnixApp/controls/dialog_ex.h"
#include "SarnixApp/scope/online_messung_grafik.h"
#include "SarnixApp/scope/oszi_dialog_source.h"

class CDatenspurDlg;
class CStaticGrafikInvalidate;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QTabWidget;

class COnlineMessungDlg : public CDialogEx {
  Q_OBJECT

 public:
  static constexpr int kDefaultWidth = 900;
  static constexpr int kDefaultHeight = 560;

  COnlineMessungDlg(int channel, std::unique_ptr<OsziDialogSource> source, QWidget* parent = nullptr);
  ~COnlineMessungDlg() override;

  // Hints 0 (settings) and 3 (new values) refresh the picture.
  void OnDocUpdate(CDocUpdateTarget* sender, int hint, void* hintObject) override;
  void OnInitialUpdate() override;
  // Updates the picture (following the newest records unless the user holds a window) and
  // repaints it; `force` reloads a held window after a settings change.
  void Refresh(bool force);

  int Channel() const { return channel_; }
  int CurrentTrack() const { return currentTrack_; }
  OsziDialogSource& Source() { return *source_; }
  COnlineMessungGrafik& Picture() { return picture_; }
  CDatenspurDlg& Page() { return *page_; }
  void MarkModified();
  // The track bar shows the current track's time-graph position.
  void ShowTrackPosition();
  // Controls, for tests and the screenshot run.
  QWidget* PlotArea() const;
  QScrollBar* PlotScrollBar() const { return plotScroll_; }
  QScrollBar* TrackScrollBar() const { return trackScroll_; }
  QSlider* TrackBar() const { return trackBar_; }
  QComboBox* TimeBaseList() const { return timeBase_; }
  QLabel* TimeBaseLabel() const { return timeBaseLabel_; }
  QRadioButton* XYRadio() const { return xy_; }
  QTabWidget* Tabs() const { return tabs_; }

 signals:
  // Shown or hidden: the menu command shows a check mark while the dialog is open.
  void ShownChanged(bool shown);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* CreatePlotColumn();
  QWidget* CreateControlColumn();
  void FillTimeBaseList();
  void OnGraphMode();
  void OnTimeBase(int index);
  void OnTrackBarMoved(int position, bool finished);
  void OnTrackScroll(int track);
  void OnPlotScroll(int action);
  void OnPlotResized(const QRect& rect);
  void RescaleTrackPositions(int plotHeight);
  void ApplyScrollState();
  void Invalidate();
  void PaintPlot(QPainter& painter);

  const int channel_;
  const std::unique_ptr<OsziDialogSource> source_;
  COnlineMessungGrafik picture_;
  QImage cached_;  // the picture as last painted; null when stale
  CStaticGrafikInvalidate* plot_ = nullptr;
  QScrollBar* plotScroll_ = nullptr;
  QPushButton* endButton_ = nullptr;
  QSlider* trackBar_ = nullptr;
  QRadioButton* time_ = nullptr;
  QRadioButton* xy_ = nullptr;
  QLabel* timeBaseLabel_ = nullptr;
  QComboBox* timeBase_ = nullptr;
  QCheckBox* legend_ = nullptr;
  QCheckBox* antialias_ = nullptr;
  QCheckBox* accuActive_ = nullptr;
  QPushButton* accuReset_ = nullptr;
  QScrollBar* trackScroll_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  CDatenspurDlg* page_ = nullptr;
  int currentTrack_ = 0;
  bool trackBarDragging_ = false;
  int previousPlotHeight_ = -1;
};
