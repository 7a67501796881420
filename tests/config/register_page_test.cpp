// The maker's register page against the emulated chips: reads and writes at 8, 16 and 32 bits on
// both channels, the limits of the data field, the commands, the prepared pairs kept through a
// document file, and the tab that follows maker mode.
#include <gtest/gtest.h>

#include "SarnixApp/config/config_dlg.h"
#include "SarnixApp/config/register_page.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/controls/sep_combo_box.h"
#include "tests/config/config_fixture.h"

namespace {

class RegisterPageTest : public ConfigFixture {
 protected:
  // Reads through the model rather than the page, so a result is checked on the emulated chip
  // itself. A failed read counts as a non-fatal failure and returns 0, so the comparison after it
  // fails too.
  std::uint32_t ChipWord(int channel, std::uint8_t address) {
    std::uint32_t word = 0;
    EXPECT_EQ(model_->ReadRegister32(channel, address, word), d2xx::kOk);
    return word;
  }
};

// One round trip: the channel, the access width in bits, the byte address to use, the data
// written, and the whole CFG2 word expected afterwards.
struct WidthCase {
  int channel;
  unsigned width;
  std::uint8_t address;  // inside register 0x10 (CFG2), which both chips keep as written
  std::uint32_t data;
  std::uint32_t expectedWord;  // CFG2 after the write, from 0x11223344
};

// With CFG2 preset to 0x11223344, each case writes a part of that register through the page and
// checks the word on the chip. For example, an 8-bit write of 0xAB at address 0x12 lands in byte
// offset 2 and gives 0x11AB3344, while a 16-bit write of 0x1234 at 0x10 replaces the low half and
// gives 0x11221234.
TEST_F(RegisterPageTest, ReadsAndWritesAtEachWidthOnBothChannels) {
  Start();
  makerMode_ = true;
  CConfigPageKelvorDlg page(*context_, {channels_[0].get(), channels_[1].get()});
  const WidthCase cases[] = {
      {0, 8, 0x12, 0xAB, 0x11AB3344},      {0, 16, 0x12, 0xBEEF, 0xBEEF3344}, {0, 32, 0x10, 0xCAFE0001, 0xCAFE0001},
      {1, 8, 0x11, 0x5A, 0x11225A44},      {1, 16, 0x10, 0x1234, 0x11221234}, {1, 32, 0x10, 0x00A5A5A5, 0x00A5A5A5},
  };
  for (const WidthCase& each : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << each.channel << ", " << each.width << " bits");
    // Resetting CFG2 before every case makes each expected word start from the same 0x11223344, so
    // no case depends on the ones before it.
    ASSERT_EQ(model_->WriteRegister32(each.channel, chip::reg::kCfg2, 0x11223344), d2xx::kOk);
    page.SelectChannel(each.channel);
    // The custom row is the one whose address field can be edited. Named rows disable it, as the
    // next test shows.
    ASSERT_TRUE(page.SelectRow(kRegisterRowCustom));
    EXPECT_TRUE(page.Address().isEnabled());
    page.Address().SetValue(each.address, false);
    page.SelectWidth(each.width);
    // Writing all ones shows how the data field is held to the width: for 8 bits, (1 << 8) - 1
    // gives 0xFF. The 32-bit case is written out because shifting a 32-bit 1u by 32 is undefined.
    page.Data().SetValue(0xFFFFFFFF, false);
    EXPECT_EQ(page.Data().GetValue(), each.width == 32 ? 0xFFFFFFFFu : (1u << each.width) - 1) << "held to the width";
    page.Data().SetValue(each.data, false);
    page.Write();
    // Write and Read run off the calling thread. Waiting until the channel is free is what makes
    // the chip word and the data field final before they are checked.
    ASSERT_TRUE(WaitUntilFree(each.channel));
    EXPECT_EQ(ChipWord(each.channel, chip::reg::kCfg2), each.expectedWord);
    // Clearing the field first means the value checked afterwards can only have come from the
    // read.
    page.Data().SetValue(0, false);
    page.Read();
    ASSERT_TRUE(WaitUntilFree(each.channel));
    EXPECT_EQ(page.Data().GetValue(), each.data);
  }
  // No message box was raised across all six cases.
  EXPECT_TRUE(messages_.empty());
}

TEST_F(RegisterPageTest, ANamedRowSetsAddressWidthAndWhatCanBeWritten) {
  Start();
  makerMode_ = true;
  CConfigPageKelvorDlg page(*context_, {channels_[0].get(), channels_[1].get()});
  // A named row fixes address 0x0A and width 8 and disables the address field. The expected value
  // is bits 16 to 23 of the STAT register.
  ASSERT_TRUE(page.SelectRow(3));  // ID/REV
  EXPECT_EQ(page.Address().GetValue(), 0x0Au);
  EXPECT_EQ(page.WidthList().GetItemValue(page.WidthList().currentIndex()), 8u);
  EXPECT_FALSE(page.Address().isEnabled());
  EXPECT_FALSE(page.WriteButton().isEnabled()) << "ID/REV is read-only";
  page.Read();
  ASSERT_TRUE(WaitUntilFree(0));
  EXPECT_EQ(page.Data().GetValue(), (ChipWord(0, chip::reg::kStat) >> 16) & 0xFF);

  // Leaving a named row for the custom row keeps the width the named row set, rather than
  // resetting it.
  ASSERT_TRUE(page.SelectRow(kRegisterRowCustom));
  EXPECT_EQ(page.WidthList().GetItemValue(page.WidthList().currentIndex()), 8u) << "the width stays as last shown";
  page.SelectWidth(32);
  page.Data().SetValue(0x12345678, false);
  // Narrowing from 32 to 16 bits keeps the low half, so 0x12345678 becomes 0x5678, and the result
  // text names the value that no longer fits.
  page.SelectWidth(16);
  EXPECT_EQ(page.Data().GetValue(), 0x5678u);
  EXPECT_TRUE(page.ResultText().contains(QStringLiteral("0x12345678 does not fit 16 bits"))) << "a narrower width says so";

  ASSERT_TRUE(page.SelectRow(11));  // EEPDAT
  EXPECT_TRUE(page.WriteButton().isEnabled());
  EXPECT_TRUE(page.CommandButton(chip::kCmdSetHwa).isEnabled());
  // The command buttons are enabled from the selected channel's chip, so switching to channel B
  // changes them without changing the row.
  page.SelectChannel(1);
  EXPECT_FALSE(page.CommandButton(chip::kCmdSetHwa).isEnabled()) << "SETHWA is the Taliq's";
  EXPECT_TRUE(page.CommandButton(chip::kCmdClrZ).isEnabled());
}

// A chip that fails to identify is the one the maker must examine: reads and commands reach it,
// writes of register contents and the prepared pairs wait for an identified chip, and a closed
// channel offers nothing.
TEST_F(RegisterPageTest, AnUnidentifiedChipCanBeReadAndCommandedButNotWritten) {
  Start();
  makerMode_ = true;
  // The chip type is changed after Start and before the page is built, so the page sees channel A
  // as unidentified from the start.
  state_.ChipType[0] = chip::kChipUnknown;
  CConfigPageKelvorDlg page(*context_, {channels_[0].get(), channels_[1].get()});
  ASSERT_TRUE(page.SelectRow(11));  // EEPDAT, writable on an identified chip
  EXPECT_TRUE(page.ReadButton().isEnabled());
  EXPECT_FALSE(page.WriteButton().isEnabled());
  EXPECT_FALSE(page.PresetButton(0).isEnabled());
  for (std::uint8_t code : {chip::kCmdSetHwa, chip::kCmdClrZ, chip::kCmdResCnt}) {
    EXPECT_TRUE(page.CommandButton(code).isEnabled()) << "command " << int(code);
  }

  ASSERT_TRUE(page.SelectRow(3));  // ID/REV
  page.Read();
  ASSERT_TRUE(WaitUntilFree(0));
  EXPECT_EQ(page.Data().GetValue(), (ChipWord(0, chip::reg::kStat) >> 16) & 0xFF);
  page.Command(chip::kCmdRCfg);
  ASSERT_TRUE(WaitUntilFree(0));
  EXPECT_TRUE(page.ResultText().contains(QStringLiteral("RCFG"))) << page.ResultText().toStdString();
  EXPECT_TRUE(messages_.empty());

  // CFG2 gets a known word, so a preset write that was refused but still reached the chip would
  // show as a change.
  ASSERT_EQ(model_->WriteRegister32(0, chip::reg::kCfg2, 0x11223344), d2xx::kOk);

  page.WritePresetPair(0);
  ASSERT_TRUE(WaitUntilFree(0));
  EXPECT_EQ(ChipWord(0, chip::reg::kCfg2), 0x11223344u) << "a refused preset write leaves the chip alone";

  // After the devices close, a refresh from the document must disable reading and the commands as
  // well.
  model_->CloseDevices();
  page.UpdateFromDocument();
  EXPECT_FALSE(page.ReadButton().isEnabled());
  EXPECT_FALSE(page.CommandButton(chip::kCmdClrZ).isEnabled());
}

TEST_F(RegisterPageTest, ThePreparedPairsLiveInTheDocumentFile) {
  Start();
  makerMode_ = true;
  CConfigPageKelvorDlg page(*context_, {channels_[0].get(), channels_[1].get()});
  // Passing true records the edit: the second value of preset pair 1 goes straight into the
  // document's CfgPresets and marks the document modified.
  page.Preset(1, true).SetValue(0x00ABCDEF, true);
  EXPECT_EQ(document_->Data().CfgPresets[1].Cfg2, 0x00ABCDEFu);
  EXPECT_TRUE(document_->IsModified());

  // The pair writes both registers. CFG1 keeps the default for pair 1 and CFG2 gets the edited
  // value.
  page.WritePresetPair(1);
  ASSERT_TRUE(WaitUntilFree(0));
  EXPECT_EQ(ChipWord(0, chip::reg::kCfg1), chip::defaults::kCfgPresets[1].Cfg1);
  EXPECT_EQ(ChipWord(0, chip::reg::kCfg2), 0x00ABCDEFu);

  const std::filesystem::path file = folder_.filePath(QStringLiteral("presets.sarnix")).toStdString();
  std::string error;
  ASSERT_TRUE(document_->Save(file, error)) << error;
  // A new document brings back the default presets, and loading the saved file restores the edited
  // one. The page shows each only after UpdateFromDocument.
  document_->NewDocument();
  page.UpdateFromDocument();
  EXPECT_EQ(page.Preset(1, true).GetValue(), chip::defaults::kCfgPresets[1].Cfg2);
  ASSERT_TRUE(document_->Load(file, error)) << error;
  page.UpdateFromDocument();
  EXPECT_EQ(page.Preset(1, true).GetValue(), 0x00ABCDEFu);
}

TEST_F(RegisterPageTest, TheTabFollowsMakerMode) {
  Start();
  CConfigDlg dialog(*context_);
  // Without maker mode there are four tabs; the register tab makes five.
  EXPECT_EQ(dialog.Tabs().count(), 4);
  makerMode_ = true;
  // Changing makerMode_ alone changes nothing shown. The kHintMakerMode update is what makes the
  // dialog add or remove the tab.
  dialog.OnDocUpdate(nullptr, kHintMakerMode, nullptr);
  ASSERT_EQ(dialog.Tabs().count(), 5);
  dialog.ShowPage(ConfigPage::Register);
  EXPECT_EQ(dialog.CurrentPage(), ConfigPage::Register);
  makerMode_ = false;
  dialog.OnDocUpdate(nullptr, kHintMakerMode, nullptr);
  EXPECT_EQ(dialog.Tabs().count(), 4);
  // Removing the tab that is shown moves the dialog to the Morva sensor page.
  EXPECT_EQ(dialog.CurrentPage(), ConfigPage::MorvaSensor);
  // The dialog goes with the register page shown.
  makerMode_ = true;
  dialog.OnDocUpdate(nullptr, kHintMakerMode, nullptr);
  dialog.ShowPage(ConfigPage::Register);
}

}  // namespace
