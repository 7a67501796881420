// The oscilloscope dialog and its track page on a document without an adapter: what each control
// writes into the channel's settings, and what the controls show.
#include "SarnixApp/scope/online_messung_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>

#include "SarnixApp/acquisition/oszi_document_source.h"
#include "SarnixApp/controls/spin_button.h"
#include "SarnixApp/scope/datenspur_dlg.h"
#include "tests/support/test_support.h"

namespace {

class OsziDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.StreamDirectory = folder_.path().toStdString();
    document_ = std::make_unique<CTalqDoc>(model_, streams_, settings_, state_);
    OsziContext context{*document_,
                        state_,
                        catalogue_,
                        timeBases_,
                        [](int) { return false; },
                        [] { return false; },
                        [this] { return settings_.MaxSampleCount; }};
    dialog_ = std::make_unique<COnlineMessungDlg>(0, std::make_unique<OsziDocumentSource>(0, std::move(context)));
    document_->AddDialog(dialog_.get());
    dialog_->show();
    document_->InitialUpdateDialogs();
    document_->SetModifiedFlag(false);
  }

  OsziChannelSettings& Settings() { return document_->Data().OsziSettings[0]; }
  DatenspurSettings& Track(int mode, int track) { return Settings().Tracks[mode][track]; }
  CDatenspurDlg& Page() { return dialog_->Page(); }
  const CDatenspurDlg::Axis& X() { return Page().AxisControls(0); }

  static void Type(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->textEdited(text);
  }
  static bool MarkedForAttention(const QWidget* field) {
    return field->palette().color(QPalette::Base) == CDatenspurDlg::kAttention;
  }

  QTemporaryDir folder_;
  CTalqModell model_;
  CStreamRingFile streams_[2];
  SettingsBlock settings_ = DefaultSettings();
  AcquisitionState state_;
  CDynamicArray<_STRUCT_WERTE_XY> catalogue_ = BuildValueCatalogue();
  CDynamicArray<_STRUCT_WERTE_OSZI> timeBases_ = BuildTimeBaseList();
  std::unique_ptr<CTalqDoc> document_;
  std::unique_ptr<COnlineMessungDlg> dialog_;
};

TEST_F(OsziDialog, XYGraphListsMemoryDepthsAndSelectsTheStoredOne) {
  Settings().XYDepth = 480;
  dialog_->XYRadio()->click();
  EXPECT_EQ(Settings().GraphMode, OsziChannelSettings::kXYGraph);
  EXPECT_TRUE(document_->IsModified());
  EXPECT_EQ(dialog_->TimeBaseLabel()->text(), QStringLiteral("Memory depth:"));
  QComboBox* list = dialog_->TimeBaseList();
  EXPECT_EQ(list->itemText(0), QStringLiteral("    150 Samples"));
  EXPECT_EQ(list->itemText(list->count() - 1), QStringLiteral("  4800 Samples"));
  EXPECT_EQ(list->currentData().toInt(), 480);
  EXPECT_FALSE(dialog_->TrackBar()->isVisibleTo(dialog_.get()));

  list->setCurrentIndex(0);
  emit list->activated(0);
  EXPECT_EQ(Settings().XYDepth, list->itemData(0).toInt());
  EXPECT_EQ(Settings().TimeBase, OsziChannelSettings{}.TimeBase);  // the time graph keeps its own
}

TEST_F(OsziDialog, AFixedRangeValueSetsAndLocksTheRangeOnlyInTheXYGraph) {
  const int cosineAdc = X().Value->findText(QStringLiteral("Cosine ADC"));
  X().Value->setCurrentIndex(cosineAdc);
  emit X().Value->activated(cosineAdc);
  EXPECT_EQ(Track(0, 0).ListPosX, cosineAdc);
  EXPECT_EQ(Track(0, 0).MinX, -1000.0);
  EXPECT_TRUE(X().Min->isEnabled());

  dialog_->XYRadio()->click();
  X().Value->setCurrentIndex(cosineAdc);
  emit X().Value->activated(cosineAdc);
  EXPECT_EQ(Track(1, 0).MinX, -750.0);
  EXPECT_EQ(Track(1, 0).MaxX, 750.0);
  EXPECT_EQ(X().Min->text(), QStringLiteral("-750"));
  EXPECT_FALSE(X().Min->isEnabled());
  EXPECT_FALSE(X().AutoSet->isEnabled());
}

TEST_F(OsziDialog, EqualLimitsStoreMinimumBelowAndMarkTheField) {
  X().Max->setText(QStringLiteral("5"));
  Type(X().Min, QStringLiteral("5"));
  EXPECT_EQ(Track(0, 0).MinX, 4.0);
  EXPECT_EQ(Track(0, 0).MaxX, 5.0);
  EXPECT_TRUE(document_->IsModified());
  EXPECT_TRUE(MarkedForAttention(X().Min));

  Type(X().Min, QStringLiteral("4"));
  EXPECT_FALSE(MarkedForAttention(X().Min));
  EXPECT_FALSE(MarkedForAttention(X().Max));
}

TEST_F(OsziDialog, SpinStepsStopShortOfTheOtherLimit) {
  Type(X().Max, QStringLiteral("10"));
  Type(X().Min, QStringLiteral("9.5"));
  emit X().MinSpin->Stepped(1);
  EXPECT_EQ(Track(0, 0).MinX, 9.0);
  EXPECT_EQ(CSpinButton::Acceleration(0), 1);
  EXPECT_EQ(CSpinButton::Acceleration(1500), 10);
  EXPECT_EQ(CSpinButton::Acceleration(6000), 100);
}

TEST_F(OsziDialog, TrackChoiceEndsAtTrackEight) {
  QScrollBar* tracks = dialog_->TrackScrollBar();
  for (int step = 0; step < 10; ++step) tracks->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(dialog_->CurrentTrack(), 7);
  EXPECT_EQ(dialog_->Tabs()->tabText(0), QStringLiteral("Data track 8"));

  // The page now edits track 8.
  Type(X().Max, QStringLiteral("123"));
  EXPECT_EQ(Track(0, 7).MaxX, 123.0);
  EXPECT_EQ(Track(0, 0).MaxX, 1000.0);
}

TEST_F(OsziDialog, KeyboardStepsOnTheTrackBarCountAsChangesAndLeaveTheMouseToThePlot) {
  QSlider* bar = dialog_->TrackBar();
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Track(0, 0).TrackPos, 1);
  EXPECT_TRUE(document_->IsModified());

  // The plot still takes the mouse: without records there is nothing to place, but a press in it
  // reaches the picture instead of being held back for a drag that never happened.
  Page().ResetTrackPosition()->click();
  EXPECT_EQ(Track(0, 0).TrackPos, 0);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(OsziDialog, ResizingFollowsThePlotHeightWithTheTrackPositions) {
  const auto plotHeight = [&] { return dialog_->PlotArea()->height() - COnlineMessungGrafik::kStripHeight; };
  const int before = plotHeight();
  ASSERT_GT(before, 0);
  Track(0, 2).TrackPos = 40;
  dialog_->resize(dialog_->width(), dialog_->height() + before);
  ASSERT_TRUE(test_support::RunUntil([&] { return plotHeight() == 2 * before; })) << plotHeight() << " " << before;
  EXPECT_EQ(Track(0, 2).TrackPos, 80);
  EXPECT_EQ(dialog_->TrackBar()->maximum(), before);
  EXPECT_TRUE(document_->IsModified());
}

TEST_F(OsziDialog, ColourAndDrawModeGoIntoTheDocument) {
  Page().ChooseColour(QColor(1, 2, 3));
  EXPECT_EQ(Track(0, 0).Colour, 0x030201u);
  Page().PointsRadio()->click();
  EXPECT_EQ(Track(0, 0).DrawMode, DatenspurSettings::kDrawPoints);
  EXPECT_TRUE(document_->IsModified());
}

}  // namespace
