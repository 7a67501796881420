// The chip pages' EEPROM and register work against the emulated chips: program, verify and read
// of both chips, a verify that finds a difference, a blank EEPROM, an adapter pulled out while
// programming, and the calibration bit a register write leaves to the chip.
#include "SarnixApp/config/eeprom_actions.h"

#include <gtest/gtest.h>

#include "SarnixApp/device/field_codecs.h"
#include "tests/config/config_fixture.h"

namespace {

using chip::ChipConfigImage;

// A progress callback that ignores its done and total arguments, for calls whose progress the test
// does not check.
const CChipChannel::Progress kNoProgress = [](int, int) {};

// One parameter set: the image part to program and a CFG1 value that differs from the factory
// default, so a successful program shows on the chip.
struct PartCase {
  ImagePart part;
  std::uint32_t cfg1;  // a value other than the factory's
};

// ConfigFixture supplies the emulated chips and model_; the parameter interface runs each test
// body once per PartCase.
class EepromActionsTest : public ConfigFixture, public ::testing::WithParamInterface<PartCase> {};

TEST_P(EepromActionsTest, ProgramVerifyAndReadGoThroughTheChipsEeprom) {
  Start();
  const auto [part, cfg1] = GetParam();
  // Channel 0 starts from the Taliq factory image and channel 1 from the Morva one; only CFG1 is
  // then changed.
  ChipConfigImage document = part.Channel == 0 ? chip::defaults::kTalqConfig : chip::defaults::kMorvaConfig;
  document.SetWord(chip::kImageCfg1, cfg1);

  // Each callback is stored as a whole percent, for example done 3 of total 4 gives 300 / 4 = 75;
  // the last call, with done equal to total, must give 100.
  std::vector<int> steps;
  const EepromResult programmed =
      ProgramSensorPart(*model_, part, document, [&](int done, int total) { steps.push_back(100 * done / total); });
  ASSERT_EQ(programmed.Outcome, EepromOutcome::Programmed) << programmed.Error;
  EXPECT_EQ(steps.back(), 100);
  // Byte 0x00 must hold 0x99 after programming; the pulled-adapter test below expects this byte to
  // stay as it was when writing fails.
  EXPECT_EQ(EepromByte(part.Channel, 0x00), 0x99);
  // The image bytes lie from EEPROM offset 0x0C on, one per byte of the part, so k = 1 is compared
  // at 0x0D.
  for (std::uint8_t k = 0; k < part.Count; ++k) EXPECT_EQ(EepromByte(part.Channel, 0x0C + k), document.Bytes[k]) << k;
  std::uint32_t onChip = 0;
  ASSERT_EQ(model_->ReadRegister32(part.Channel, chip::reg::kCfg1, onChip), d2xx::kOk);
  // A two-byte part covers only the low 16 bits of CFG1, so only those bits are compared; any
  // other part is compared over the whole word.
  const std::uint32_t written = part.Count == 2 ? 0xFFFF : 0xFFFFFFFF;
  EXPECT_EQ(onChip & written, cfg1 & written) << "the register follows the EEPROM";

  // Verify gets the chip type the model reports for the channel, not a fixed one.
  EXPECT_EQ(VerifySensorPart(*model_, part, document, model_->GetChipType(part.Channel), kNoProgress).Outcome, EepromOutcome::Verified);

  // The read takes only the channel, not the part, and returns the whole stored image.
  const EepromResult read = ReadStoredImage(*model_, part.Channel, kNoProgress);
  ASSERT_EQ(read.Outcome, EepromOutcome::Read);
  EXPECT_EQ(read.Image.Word(chip::kImageCfg1) & written, cfg1 & written);
  // other differs from the read image in its CNTRL_O word, so the first adoption has something to
  // change.
  ChipConfigImage other = document;
  other.SetWord(chip::kImageCntrlO, 0x12345678);
  // After this adoption other must equal the read image in every byte, and the call reports true
  // because it changed something.
  EXPECT_TRUE(AdoptReadImage(other, read.Image, part));
  EXPECT_EQ(other, read.Image);
  EXPECT_FALSE(AdoptReadImage(other, read.Image, part)) << "an equal image changes nothing";
}

// Each chip is run with its sensor part and its expert part, using the same CFG1 value for both.
INSTANTIATE_TEST_SUITE_P(BothChips, EepromActionsTest,
                         ::testing::Values(PartCase{kTaliqSensorPart, 0x3F77104B}, PartCase{kMorvaSensorPart, 0x0700A000},
                                           PartCase{kTaliqExpertPart, 0x3F77104B}, PartCase{kMorvaExpertPart, 0x0700A000}),
                         [](const auto& info) {
                           // The test name is the chip, taken from the channel, followed by
                           // WholeImage or Sensor, taken from part.WholeImage().
                           return std::string(info.param.part.Channel == 0 ? "Taliq" : "Morva") +
                                  (info.param.part.WholeImage() ? "WholeImage" : "Sensor");
                         });

class EepromFailureTest : public ConfigFixture {};

// A difference names the register and the fields whose bits differ, with both values of the
// bytes the part verifies.
TEST_F(EepromFailureTest, AVerifyAgainstAChangedDocumentNamesRegisterAndFields) {
  Start();
  // The EEPROM's CFG1 low half is 0x1048; against 0x104B the differing bits are 0x0003, which lie
  // in IRATE, and against 0x50C8 they are 0x4080, which lie in GAIN and MODE.
  const ChipConfigImage programmed = ChipConfigImage::FromWords(0x3F771048, 0x0B000000, 0x04000400, 0, 0x00001234);
  ASSERT_EQ(ProgramSensorPart(*model_, kTaliqExpertPart, programmed, kNoProgress).Outcome, EepromOutcome::Programmed);
  const struct {
    const ImagePart& part;
    ChipConfigImage document;
    std::vector<QString> lines;  // after the first
  } cases[] = {
      {kTaliqSensorPart, ChipConfigImage::FromWords(0x3F77104B, 0, 0, 0, 0), {"CFG1 [IRATE]: EEPROM: 0x1048   program: 0x104B"}},
      {kTaliqSensorPart, ChipConfigImage::FromWords(0x3F7750C8, 0, 0, 0, 0),
       {"CFG1 [MODE, GAIN]: EEPROM: 0x1048   program: 0x50C8"}},
      {kTaliqExpertPart, ChipConfigImage::FromWords(0x3F771048, 0x0B000001, 0x04000400, 0, 0x00004321),
       {"CFG2 [TIMER]: EEPROM: 0x0B000000   program: 0x0B000001", "RSV: EEPROM: 0x1234   program: 0x4321"}},
  };
  for (const auto& c : cases) {
    // Failures inside the loop are labelled with the case's first expected line.
    SCOPED_TRACE(c.lines.front().toStdString());
    const EepromResult result = VerifySensorPart(*model_, c.part, c.document, chip::kChipKvTaliq, kNoProgress);
    ASSERT_EQ(result.Outcome, EepromOutcome::Differs);
    EXPECT_TRUE(result.Failed());
    // The first line of the text is a fixed heading; each following line names one register that
    // differs.
    const QStringList text = EepromResultText(result).split(QLatin1Char('\n'));
    EXPECT_EQ(text.front(), QStringLiteral("The EEPROM data are not consistent with those in the program."));
    // mid(1) drops the heading, so only the per-register lines are compared.
    EXPECT_EQ(text.mid(1), QStringList(c.lines.begin(), c.lines.end()));
  }
}

TEST_F(EepromFailureTest, TheTaliqsWholeImageVerifiesAllItShows) {
  Start();
  ChipConfigImage document = ChipConfigImage::FromWords(0x3F771048, 0x0B000000, 0x04000400, 0, 0x00001234);
  ASSERT_EQ(ProgramSensorPart(*model_, kTaliqExpertPart, document, kNoProgress).Outcome, EepromOutcome::Programmed);
  std::uint32_t onChip = 0;
  ASSERT_EQ(model_->ReadRegister32(0, chip::reg::kRsv, onChip), d2xx::kOk);
  // The expert part also writes RSV, the image's fifth word, into its register, not only the
  // EEPROM.
  EXPECT_EQ(onChip, 0x00001234u) << "all five registers follow";
  document.SetHalf(9, 0xBEEF);  // carried along, never shown
  // Verified even though half 9 differs: the Taliq expert part does not compare that half, while
  // the RSV line in the test above shows that the low half of the same word is compared.
  EXPECT_EQ(VerifySensorPart(*model_, kTaliqExpertPart, document, chip::kChipKvTaliq, kNoProgress).Outcome,
            EepromOutcome::Verified);
}

TEST_F(EepromFailureTest, ABlankEepromHoldsNoConfiguration) {
  // Byte 0x00 holds FF on channel A and 00 on channel B; neither is the 0x99 that programming
  // writes, so both channels count as holding nothing.
  Start("[adapter]\n[channel A]\nchip = taliq\neeprom.0 = FF\n[channel B]\nchip = morva\neeprom.0 = 00\n");
  for (int channel : {0, 1}) {
    const EepromResult read = ReadStoredImage(*model_, channel, kNoProgress);
    EXPECT_EQ(read.Outcome, EepromOutcome::NothingStored) << channel;
    EXPECT_TRUE(read.Failed());
    const ImagePart& part = channel == 0 ? kTaliqSensorPart : kMorvaSensorPart;
    // The Taliq document and chip type are used on both channels; with nothing stored, the outcome
    // is NothingStored whatever the document.
    EXPECT_EQ(VerifySensorPart(*model_, part, chip::defaults::kTalqConfig, chip::kChipKvTaliq, kNoProgress).Outcome,
              EepromOutcome::NothingStored);
  }
}

// Every transfer fails from a point in the first bytes on, as once the adapter is pulled out:
// the marker byte stays as it was, so the EEPROM does not claim to hold the new configuration.
TEST_F(EepromFailureTest, AnAdapterPulledOutWhileProgrammingIsAFailure) {
  Start();
  ChipConfigImage document = chip::defaults::kMorvaConfig;
  document.SetWord(chip::kImageCfg1, 0x0700A000);
  // The marker is cleared first, so a marker written despite the failure would show as a change.
  ChipModel(1).Eeprom().Bytes()[0x00] = 0x00;
  // 0x0F is the fourth image byte (0x0C + 3); it must keep this value through the failed write.
  const std::uint8_t before = EepromByte(1, 0x0F);
  backend_->Adapter(0).Channel(1).FailWrites(d2xx::kIoError, -1, 2);
  const EepromResult result = ProgramSensorPart(*model_, kMorvaSensorPart, document, kNoProgress);
  EXPECT_EQ(result.Outcome, EepromOutcome::ProgramFailed);
  EXPECT_FALSE(result.Error.empty()) << "the bridge says why";
  EXPECT_EQ(EepromByte(1, 0x0F), before);
  EXPECT_EQ(EepromByte(1, 0x00), 0x00) << "no marker";
  EXPECT_TRUE(EepromResultText(result).startsWith(QStringLiteral("Error while writing EEPROM data!")));
}

TEST_F(EepromFailureTest, TheRegisterWriteLeavesARunningCalibrationRunning) {
  Start();
  // This starts a calibration on channel 1 before any register write.
  ASSERT_EQ(model_->WriteRegister8(1, chip::kCalRunToggleAddress, chip::CalRunByte(0, true)), d2xx::kOk);
  ChipConfigImage document = chip::defaults::kMorvaConfig;
  document.SetWord(chip::kImageCfg1, 0x0700A000);  // read while no calibration ran: CALRUN clear
  for (const ImagePart& part : {kMorvaSensorPart, kMorvaExpertPart}) {
    ASSERT_EQ(WriteSensorRegister(*model_, part, document), d2xx::kOk);
    std::uint32_t onChip = 0;
    ASSERT_EQ(model_->ReadRegister32(1, chip::reg::kCfg1, onChip), d2xx::kOk);
    // The document's bit 31 is clear, yet the chip reads 0x0700A000 | 0x80000000: both parts leave
    // the running calibration's bit as the chip has it.
    EXPECT_EQ(onChip, 0x8700A000u) << "whole image: " << part.WholeImage();
  }
}

}  // namespace
