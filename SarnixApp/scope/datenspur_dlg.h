// The page of the oscilloscope dialog that edits one data track in the current graph mode: shown
// or not, the plotted value (two in the X/Y graph) with its range, lines or points, and colour.
// Every change goes straight into the document's settings, marks the document modified and
// refreshes the picture through the owning dialog.
#pragma once

#include <QColor>
#include <array>

#include "SarnixApp/controls/dialog_ex.h"
#include "SarnixApp/scope/oszi_dialog_source.h"

class COnlineMessungDlg;
class CSpinButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDatenspurDlg : public CDialogEx {
  Q_OBJECT

 public:
  static constexpr QColor kAttention{255, 150, 150};

  CDatenspurDlg(int channel, COnlineMessungDlg& owner);

  // Shows the current track's settings.
  void LoadTrack();
  // The controls of the current graph mode.
  void UpdateLayout();
  // Whether the X/Y graph shows its reference circles follows the shown tracks.
  void UpdateXYCircles();

  // The axes' controls, by axis (0 = X, 1 = Y); public for tests.
  struct Axis {
    QLabel* ValueLabel = nullptr;
    QComboBox* Value = nullptr;
    QLabel* MinLabel = nullptr;
    QLineEdit* Min = nullptr;
    CSpinButton* MinSpin = nullptr;
    QLabel* MaxLabel = nullptr;
    QLineEdit* Max = nullptr;
    CSpinButton* MaxSpin = nullptr;
    QPushButton* AutoSet = nullptr;
    bool MinAttention = false;
    bool MaxAttention = false;
  };
  const Axis& AxisControls(int axis) const { return axes_.at(static_cast<std::size_t>(axis)); }
  QCheckBox* ShowCheck() const { return show_; }
  QPushButton* ResetTrackPosition() const { return resetTrackPos_; }
  QRadioButton* PointsRadio() const { return points_; }
  QPushButton* ColourButton() const { return colour_; }
  // Applies "Auto set" of an axis, as its button does.
  void AutoSet(int axis);
  // Stores a colour, as the colour chooser does when it closes.
  void ChooseColour(const QColor& colour);

 private:
  QWidget* CreateAxisRows(int axis);
  DatenspurSettings& Track();
  OsziChannelSettings& Settings();
  bool TimeGraph();
  void OnValueChosen(int axis);
  void OnSpin(int axis, bool maximum, int delta);
  void ApplyRangeTexts(int axis, bool store = true);
  void ShowRange(int axis);
  void UpdateColours();
  void Changed(bool force);

  const int channel_;
  COnlineMessungDlg& owner_;
  std::array<Axis, 2> axes_;
  QCheckBox* show_ = nullptr;
  QPushButton* resetTrackPos_ = nullptr;
  QRadioButton* lines_ = nullptr;
  QRadioButton* points_ = nullptr;
  QPushButton* colour_ = nullptr;
  QWidget* yRows_ = nullptr;
};
