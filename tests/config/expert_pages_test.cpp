// The expert pages in their window against the emulated chips: a word typed in hexadecimal
// shows in exactly its fields, a field edit shows in its word, in the document and, once
// written, on the chip; showing a document changes nothing in it; the whole image goes to the
// EEPROM and comes back; the pages swap in their tab.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "SarnixApp/config/config_dlg.h"
#include "SarnixApp/config/expert_page.h"
#include "SarnixApp/config/taliq_sensor_page.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/res/string_table.h"
#include "tests/config/config_fixture.h"

namespace {

using test_support::RunUntil;

// The helpers cast a page field to its widget type, so the caller must pick the helper that
// matches the named field's widget.
class ExpertPagesTest : public ConfigFixture {
 protected:
  QComboBox& List(CExpertPage& page, std::string_view name) { return static_cast<QComboBox&>(page.Field(name)); }
  QCheckBox& Check(CExpertPage& page, std::string_view name) { return static_cast<QCheckBox&>(page.Field(name)); }
  CEditReplaceInt& Number(CExpertPage& page, std::string_view name) {
    return static_cast<CEditReplaceInt&>(page.Field(name));
  }
  // QComboBox::setCurrentIndex alone does not emit activated, which Qt emits only for a user's
  // choice, so it is emitted here to run the page's handler as a click would.
  void Choose(QComboBox& list, int index) {
    list.setCurrentIndex(index);
    emit list.activated(index);
  }
};

TEST_F(ExpertPagesTest, ATypedWordShowsInExactlyItsFields) {
  Start();
  CConfigPageExpertTalqDlg page(*context_, *channels_[0]);
  // The word edits stay read-only until hex input is checked; the EEPROM ID stays read-only even
  // then.
  EXPECT_TRUE(page.Word(0).isReadOnly()) << "hex input starts off";
  page.HexInput().setChecked(true);
  EXPECT_FALSE(page.Word(0).isReadOnly());
  EXPECT_TRUE(page.EepId().isReadOnly());
  // VT and HLD are recorded first, so the test can show that typing into CFG1's low half leaves
  // them alone.
  const int vt = List(page, "VT").currentIndex();
  const bool hld = Check(page, "HLD").isChecked();

  // Word 0 is CFG1's low half; the document keeps the default high half 0x3F77, giving 0x3F770048.
  page.Word(0).SetValue(0x0048, true);  // as typed
  EXPECT_EQ(List(page, "IRATE").currentText(), QStringLiteral("2048"));
  EXPECT_EQ(List(page, "MODE").currentText(), QStringLiteral("DSP"));
  EXPECT_EQ(List(page, "ZSIGNAL").currentText(), QStringLiteral("1 PULSE"));
  EXPECT_EQ(List(page, "TPP").currentText(), QStringLiteral("1"));
  EXPECT_EQ(List(page, "FILTER").currentText(), QStringLiteral("NONE"));
  EXPECT_EQ(List(page, "TRGSLP").currentText(), QStringLiteral("FALL"));
  EXPECT_EQ(List(page, "VT").currentIndex(), vt) << "CFG2 is not touched";
  EXPECT_EQ(Check(page, "HLD").isChecked(), hld) << "CFG1_H is not touched";
  EXPECT_EQ(document_->Data().TalqConfig.Word(chip::kImageCfg1), 0x3F770048u);
  EXPECT_TRUE(document_->IsModified());
}

TEST_F(ExpertPagesTest, AFieldEditShowsInItsWordAndOnTheChip) {
  Start();
  makerMode_ = true;
  CConfigPageExpertTalqDlg page(*context_, *channels_[0]);
  // EABZ entry 2 raises word 1, CFG1's high half, from 0x3F77 to 0x3F7F, one bit, while word 0
  // keeps 0x1048.
  Choose(List(page, "EABZ"), 2);
  EXPECT_EQ(page.Word(1).GetValue(), 0x3F7Fu);
  EXPECT_EQ(page.Word(0).GetValue(), 0x1048u);
  EXPECT_EQ(document_->Data().TalqConfig.Word(chip::kImageCfg1), 0x3F7F1048u);
  EXPECT_TRUE(document_->IsModified());

  // PHASE is stored in CFG2's top byte, so 11 appears as 0x0B.
  Number(page, "PHASE").SetValue(11, true);
  EXPECT_EQ(document_->Data().TalqConfig.Word(chip::kImageCfg2) >> 24, 0x0Bu);
  // Either decimal separator is accepted, because the text follows the locale the test runs in.
  EXPECT_TRUE(page.PhaseText().text().contains(QStringLiteral("2.75")) ||
              page.PhaseText().text().contains(QStringLiteral("2,75")));
  CEditReplaceInt& phase = Number(page, "PHASE");
  // Typed keys reach the edit only when the page is shown, active and focused, so the test waits
  // for focus before typing.
  page.show();
  QApplication::setActiveWindow(&page);
  phase.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return phase.hasFocus(); }));
  phase.selectAll();
  QTest::keyClicks(&phase, QStringLiteral("25"));
  QTest::keyClick(&phase, Qt::Key_Return);
  // An entry of 25 is finished with Return and comes out as 20, the field's upper limit, with a
  // message naming that range.
  EXPECT_EQ(phase.text(), QStringLiteral("20")) << "a finished entry stays within -20..20";
  EXPECT_EQ(page.Actions().ResultText(), QStringLiteral("PHASE takes -20 to 20: the field keeps its limit."));

  EXPECT_FALSE(page.Actions().WriteRegButton().isHidden()) << "maker mode shows Write Reg.";
  page.Actions().WriteRegister();
  // The write is waited for on channel 0 before the registers are read back.
  ASSERT_TRUE(WaitUntilFree(0));
  std::uint32_t onChip = 0;
  ASSERT_EQ(model_->ReadRegister32(0, chip::reg::kCfg1, onChip), d2xx::kOk);
  EXPECT_EQ(onChip, 0x3F7F1048u);
  ASSERT_EQ(model_->ReadRegister32(0, chip::reg::kCfg2, onChip), d2xx::kOk);
  // The chip holds the clamped 20, not the typed 25 or the earlier 11.
  EXPECT_EQ(onChip >> 24, 20u);
}

TEST_F(ExpertPagesTest, ShowingADocumentChangesNothingInIt) {
  Start();
  // PHASE 25: beyond what the field can show, within what the bits hold.
  document_->Data().TalqConfig.SetWord(chip::kImageCfg2, 0x19000000);
  CConfigPageExpertTalqDlg page(*context_, *channels_[0]);
  page.UpdateFromDocument();
  // The page shows the limit, yet the document keeps 25 and is not marked as modified.
  EXPECT_EQ(Number(page, "PHASE").GetValue(), 20);
  EXPECT_EQ(document_->Data().TalqConfig.Word(chip::kImageCfg2), 0x19000000u);
  EXPECT_FALSE(document_->IsModified());
}

TEST_F(ExpertPagesTest, TheWholeImageGoesToTheEepromAndComesBack) {
  Start();
  CConfigPageExpertMorvaDlg page(*context_, *channels_[1]);
  page.HexInput().setChecked(true);
  // Word 9 holds PH_CORR; 0x8000 shows as -32768, so the field is read as a signed 16-bit value.
  page.Word(9).SetValue(0x8000, true);  // PH_CORR
  EXPECT_EQ(Number(page, "PH_CORR").GetValue(), -32768);
  Number(page, "MULT").SetValue(8, true);
  // MULT 8 becomes 0x07 in the upper byte of word 1, CFG1's high half.
  EXPECT_EQ(page.Word(1).GetValue() >> 8, 0x07u);
  // This copy is the image that was programmed, used to check the EEPROM bytes and the read-back
  // later.
  const chip::ChipConfigImage programmed = document_->Data().MorvaConfig;

  page.Actions().Program();
  ASSERT_TRUE(WaitUntilFree(1));
  EXPECT_EQ(messages_.back().text, StringTableText(ids::kEepromProgrammed));
  for (std::uint8_t k = 0; k < chip::ChipConfigImage::kSize; ++k) EXPECT_EQ(EepromByte(1, 0x0C + k), programmed.Bytes[k]);

  // Only PH_CORR differs: Verify tells, Read brings it back.
  page.Word(9).SetValue(0x0001, true);
  page.Actions().Verify();
  ASSERT_TRUE(WaitUntilFree(1));
  EXPECT_TRUE(messages_.back().text.startsWith(StringTableText(ids::kEepromDiffers)));
  EXPECT_TRUE(messages_.back().text.contains(QStringLiteral("PH_CORR")));
  page.Actions().StartEepromRead(true);
  ASSERT_TRUE(WaitUntilFree(1));
  EXPECT_EQ(messages_.back().text, StringTableText(ids::kEepromReadDone));
  // After the read, the document again matches the programmed image, and word 9 shows the stored
  // 0x8000.
  EXPECT_TRUE(document_->Data().MorvaConfig == programmed);
  EXPECT_EQ(page.Word(9).GetValue(), 0x8000u);
}

TEST_F(ExpertPagesTest, TheKvTalqMShowsItsOwnFields) {
  Start("[adapter]\n[channel A]\nchip = talqm\n");
  ASSERT_EQ(state_.ChipType[0], chip::kChipKvTalqM);
  CConfigPageExpertTalqDlg page(*context_, *channels_[0]);
  page.show();
  EXPECT_FALSE(page.Field("GAIN").isVisible());
  EXPECT_FALSE(page.Field("LPF").isVisible());
  // On this chip FILTER offers four entries; GAIN and LPF are hidden.
  EXPECT_EQ(List(page, "FILTER").count(), 4);
  EXPECT_TRUE(page.Word(8).isVisible()) << "PHASE is shown outside maker mode too";
  Choose(List(page, "FILTER"), 3);
  // Entry 3 sets both bits 12 and 11 (0x1800), the two bits FILTER spans on this chip.
  EXPECT_EQ(document_->Data().TalqConfig.Word(chip::kImageCfg1) & 0x1800u, 0x1800u) << "BOTH sets bits 12 and 11";
}

TEST_F(ExpertPagesTest, TheButtonsSwapThePagesOfATab) {
  Start();
  CConfigDlg dialog(*context_);
  dialog.ShowPage(ConfigPage::TaliqSensor);
  dialog.TaliqPage().Actions().SwitchButton().click();
  EXPECT_EQ(dialog.CurrentPage(), ConfigPage::TaliqExpert);
  dialog.TaliqExpertPage().Actions().SwitchButton().click();
  EXPECT_EQ(dialog.CurrentPage(), ConfigPage::TaliqSensor);
  dialog.ShowPage(ConfigPage::MorvaExpert);
  EXPECT_EQ(dialog.CurrentPage(), ConfigPage::MorvaExpert);
  dialog.ShowPage(ConfigPage::Software);
  dialog.ShowPage(ConfigPage::MorvaSensor);
  // Opening a tab from another page shows the chip's sensor page, even though that tab's expert
  // page was shown before.
  EXPECT_EQ(dialog.CurrentPage(), ConfigPage::MorvaSensor) << "a chip's tab opens on its sensor page";
}

}  // namespace
