/*
 * Holds the program's texts in one compile-time array of id/text rows kept in ascending id order,
 * which a static_assert checks, and finds a text by binary search on its id. Command texts have
 * two parts split at their first line break; the status-line and tool-tip lookups reuse the
 * general lookup and cut the text there. Texts are stored as UTF-8 literals and converted to
 * QString on each lookup. An id absent from the table yields an empty QString rather than an
 * error.
 */
#include "SarnixApp/res/string_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// One table row: a numeric id from the ids namespace and its text; a plain aggregate, so the whole
// array can be built as a constant expression.
struct Entry {
  // The sort key. Each value may appear only once, and rows must follow its numeric order, not the
  // order in which the ids header lists the constants.
  unsigned id;
  // Points at a string literal with static storage, so the pointer stays valid for the whole run
  // and the row never owns or frees memory.
  const char* text;  // UTF-8
};

// Sorted by id.
constexpr std::array kTable = std::to_array<Entry>({
    {ids::kDocumentType, ".sarnix"},
    {ids::kMeasurement1Taliq, "Taliq - Measurement 1"},
    {ids::kMeasurement2Taliq, "Taliq - Measurement 2"},
    {ids::kStatusAfterThemeSwitch, "USB: KELVOR - SARNIXD  IC: KV-IC Morva Module"},
    {ids::kChipUnknown, "Unknown"},
    {ids::kMeasurement1Morva, "Morva Module - Measurement 1"},
    {ids::kNoDevice, "No device found"},
    {ids::kOpenAdapterFailed, "An error occurred while opening the USB adapter."},
    {ids::kMeasurement2Morva, "Morva Module - Measurement 2"},
    {ids::kToolbar, "Toolbar"},
    {ids::kTaliqParameter, "Taliq - Parameter"},
    {ids::kMorvaParameter, "Morva Module - Parameter"},
    {ids::kInUse, "(in use)"},
    {ids::kDocumentFilter, "Sarnix Files (*.sarnix)|*.sarnix|All Files (*.*)|*.*|"},
    {ids::kSoftwareSpiDisplay, "Software - SPI/Display"},
    {ids::kMeasureData, "Measure data"},
    {ids::kRawData, "Raw data"},
    {ids::kEepromReadError, "Error while reading EEPROM data!"},
    {ids::kEepromWriteError, "Error while writing EEPROM data!"},
    {ids::kConfigurationCaption, "Sarnix Configuration"},
    {ids::kStart, "Start"},
    {ids::kStop, "Stop"},
    {ids::kEepromDiffers, "The EEPROM data are not consistent with those in the program."},
    {ids::kEepromVerified, "The EEPROM data has been successfully verified."},
    {ids::kEepromProgrammed, "The EEPROM data has been successfully programmed."},
    {ids::kEepromReadDone, "The EEPROM data has been successfully read."},
    {ids::kUsbAdapter, "USB adapter"},
    {ids::kTaliqChip, "KV-IC Taliq"},
    {ids::kSerialNumber, "Serial number"},
    {ids::kMorvaModule, "Morva Module"},
    {ids::kMorvaChip, "KV-IC Morva Module"},
    {ids::kVersionFormat, "Version: %s\r\n\r\nDLL-Version Taliq: v%d.%d%d\r\nDLL-Version Morva Module: v%d.%d%d\r\n"},
    {ids::kTaliq, "Taliq"},
    {ids::kSerialNumberColumn, "Serial number"},
    {ids::kSoftwareStreaming, "Software - Streaming"},
    {ids::kKelvor, "Kelvor"},
    {ids::kDataTrack, "Data track %d"},
    {ids::kTimeBase, "Time base:"},
    {ids::kMemoryDepth, "Memory depth:"},
    {ids::kValue, "Value:"},
    {ids::kMinimum, "Minimum:"},
    {ids::kMaximum, "Maximum:"},
    {ids::kValueX, "Value X:"},
    {ids::kMinimumX, "Minimum X:"},
    {ids::kMaximumX, "Maximum X:"},
    {ids::kDisplayUnit, "inc"},
    {ids::kSelectExportDirectory, "Please select a directory for the export files."},
    {ids::kCancel, "Cancel"},
    {ids::kClose, "Close"},
    {ids::kExportRunning, "Export data..."},
    {ids::kOverwriteQuestion, "The file %s already exists. Overwrite?"},
    {ids::kExportCompleted, "Export successfully completed."},
    {ids::kUserAbort, "User abort"},
    {ids::kExportDeclined, "Nothing exported: %s already exists and was kept."},
    {ids::kSelectStreamDirectory, "Please select a directory for the streaming files."},
    {ids::kPacketsLost, "Packets lost!"},
    {ids::kDialogBar, "Dialog Bar"},
    {ids::kNote, "Note"},
    {ids::kEarlierVersionQuestion,
     "The current document was created using an earlier\nprogram version. If you save this document now,\n"
     "it can only be opened using the current program version.\n\nDo you want to save this document now?"},
    {ids::kTipCfgGain, "CFG1_L - Signal amplitude\r\n\r\nConfiguration of the signal amplitude."},
    {ids::kTipCfgTrgSlp, "CFG1_L - Trigger slope\r\n\r\nFALL - A falling edge at pin TRG accepts the measured value into the trigger holding register.\r\nRISE - A rising edge at pin TRG accepts the measured value into the trigger holding register."},
    {ids::kTipCfgFilter, "CFG1_L - Filter\r\n\r\nActivates digital hysteresis."},
    {ids::kTipCfgMode, "CFG1_L - Outputs\r\n\r\nConfiguration of the outputs A, B and Z."},
    {ids::kTipCfgZsignal, "CFG1_L - Reference-point width\r\n\r\nDISABLE - Reference-point processing is deactivated.\r\n1 PULSE - The width of the zero signal Z is one increment = 1/4 period.\r\n4 PULSE - The width of the zero signal Z is four increments = 1 period."},
    {ids::kTipCfgIrate, "CFG1_L - Interpolation rate\r\n\r\nConfiguration of the interpolation rate."},
    {ids::kTipCfgTpp, "CFG1_L - Edge interval\r\n\r\nConfiguration of the minimum edge interval."},
    {ids::kTipCfgLpf, "CFG1_H - Noise filter\r\n\r\nActivates the noise filter. The maximum input frequency is limited."},
    {ids::kTipCfgEOff, "CFG1_H - Offset error (ESOFF/ ECOFF)\r\n\r\nNONE - The detection of offset errors is deactivated.\r\nACTIVE - The detection of offset errors is activated.\r\nSTORE - The detection of offset errors is activated and errors are saved."},
    {ids::kTipCfgEGain, "CFG1_H - Gain error (ESGAIN/ ECGAIN)\r\n\r\nNONE - The detection of gain errors is deactivated.\r\nACTIVE - The detection of gain errors is activated.\r\nSTORE - The detection of gain errors is activated and errors are saved."},
    {ids::kTipCfgEFast, "CFG1_H - Speed error (EFAST)\r\n\r\nNONE - The detection of speed errors is deactivated.\r\nACTIVE - The detection of speed errors is activated.\r\nSTORE - The detection of speed errors is activated and errors are saved."},
    {ids::kTipCfgEAbz, "CFG1_H - A/B/Z error (EABZ)\r\n\r\nNONE - The detection of A/B/Z errors is deactivated.\r\nACTIVE - The detection of A/B/Z errors is activated.\r\nSTORE - The detection of A/B/Z errors is activated and errors are saved."},
    {ids::kTipCfgEAdc, "CFG1_H - ADC error (ESADC/ECADC)\r\n\r\nNONE - The detection of ADC errors is deactivated.\r\nACTIVE - The detection of ADC errors is activated.\r\nSTORE - The detection of ADC errors is activated and errors are saved."},
    {ids::kTipCfgEvLow, "CFG1_H - Vector error (EVLOW)\r\n\r\nNONE - The detection of vector errors is deactivated.\r\nACTIVE - The detection of vector errors is activated.\r\nSTORE - The detection of vector errors is activated and errors are saved."},
    {ids::kTipCfgLedMode, "CFG1_H - LED mode\r\n\r\noff - Low-level at pin LED indicates that the signals at the sensor need to be adjusted.\r\non - The pin LED operates in the \"Control\" mode"},
    {ids::kTipCfgHld, "CFG1_H - Output behavior\r\n\r\noff - The behavior of the signals A,B and Z is not defined in case of error.\r\non - The signals A, B and Z do not change in case of error; the level is maintained."},
    {ids::kTipCfgPhase, "CFG2 - Phase shift\r\n\r\nSetting value of the phase correction potentiometer."},
    {ids::kTipCfgOffsCtl, "CFG2 - Offset controller\r\n\r\nConfiguration of the setting time of the offset controller."},
    {ids::kTipCfgGainCtl, "CFG2 - Gain controller\r\n\r\nConfiguration of the setting time of the gain controller."},
    {ids::kTipCfgDisCtl, "CFG2 - Controller\r\n\r\nDeactivates the internal controller for gain and offset."},
    {ids::kTipCfgAsync, "CFG2 - SPI data transfer\r\n\r\nThe data to be read are accepted into a 32-bit holding register asynchronously to the internal sequence using the SPI word RD0/ST."},
    {ids::kTipCfgSync, "CFG2 - SPI read access\r\n\r\nDisplacement of a SPI read access relative to the sampling time."},
    {ids::kTipCfgVt, "CFG2 - Time constant\r\n\r\nConfiguration of the time constant for the timer."},
    {ids::kTipCfgTimer, "CFG2 - Timer\r\n\r\nConfiguration of the timer."},
    {ids::kTipEvLow,
     "Error - EVLOW\r\n\r\ngreen - No vector error.\r\nred - The signal vector generated from the sinusoidal and "
     "cosinusoidal signals is too small."},
    {ids::kTipEcAdc,
     "Error - ECADC\r\n\r\ngreen - No ADC error at the cosinusoidal signal.\r\nred - The A/D converter for the "
     "cosinusoidal signal is overdriven."},
    {ids::kTipEsAdc,
     "Error - ESADC\r\n\r\ngreen - No ADC error at the sinusoidal signal.\r\nred - The A/D converter for the "
     "sinusoidal signal is overdriven."},
    {ids::kTipEFast,
     "Error - EFAST\r\n\r\ngreen - No speed error.\r\nred - The input frequency is so high that no A/B signals can be "
     "generated or the direction can no longer be detected."},
    {ids::kTipEAbz, "Error - EABZ\r\n\r\ngreen - No error at A/B/Z.\r\nred - The signals A, B and Z are invalid."},
    {ids::kTipEcGain,
     "Error - ECGAIN\r\n\r\ngreen - No amplitude error at cosinusoidal signal.\r\nred - The gain controller for the "
     "cosinusoidal signal has reached its limit."},
    {ids::kTipEsGain,
     "Error - ESGAIN\r\n\r\ngreen - No amplitude error at sinusoidal signal.\r\nred - The gain controller for the "
     "sinusoidal signal has reached its limit."},
    {ids::kTipEcOff,
     "Error - ECOFF\r\n\r\ngreen - No offset error at cosinusoidal signal.\r\nred - The offset controller for the "
     "cosinusoidal signal has reached its limit."},
    {ids::kTipEsOff,
     "Error - ESOFF\r\n\r\ngreen - No offset error at sinusoidal signal.\r\nred - The offset controller for the "
     "sinusoidal signal has reached its limit."},
    {ids::kTipTrgPin,
     "Trigger - TRGPIN\r\n\r\noff - Displayed measured value (MVAL) was not triggered by pin TRG.\r\ngreen - "
     "Displayed measured value (MVAL) was triggered by pin TRG."},
    {ids::kTipTrgTim,
     "Trigger - TRGTIM\r\n\r\noff - Displayed measured value (MVAL) was not triggered by timer.\r\ngreen - "
     "Displayed measured value (MVAL) was triggered by timer."},
    {ids::kTipTrgOvl,
     "Trigger - TRGOVL\r\n\r\noff - No overflow of the trigger holding register.\r\ngreen - Overflow of the trigger "
     "holding register; Trigger or timer event was lost."},
    {ids::kTipZStat,
     "Reference - ZSTAT\r\n\r\noff - The reference mark (index) of the scale has not yet been passed or the "
     "reference of count value and refence mark was lost due to an error.\r\ngreen - The reference mark (index) of "
     "the scale has been passed; KV-Taliq and scale operate synchronously."},
    {ids::kResetCountValue, "Reset count value"},
    {ids::kResetController, "Reset controller"},
    {ids::kClearReferencePoint, "Clear reference-point"},
    {ids::kDoNotShowAgain, "Do not show this message again."},
    {ids::kDoNotAskAgain, "Do not ask this question again."},
    {ids::kTipEAdOvr, "Error - EADOVR"},
    {ids::kTipMorvaGain, "CFG1 - Signal amplitude\r\n\r\nConfiguration of the signal amplitude."},
    {ids::kTipMorvaSInv, "CFG1 - SINV\r\n\r\nInverts the sine input signal."},
    {ids::kTipMorvaCInv, "CFG1 - CINV\r\n\r\nInverts the cosine input signal."},
    {ids::kTipMorvaRInv, "CFG1 - RINV\r\n\r\nInverts the reference input signal."},
    {ids::kTipMorvaDisPgc, "CFG1 - DISPGC\r\n\r\nDisable PGA gain controller."},
    {ids::kTipMorvaMult, "CFG1 - MULT\r\n\r\nNumber of output periods per input period."},
    {ids::kTipMorvaPhCorr, "CFG2 - PH_CORR\r\n\r\nPhase correction value"},
    {ids::kTipMorvaRefpOffs, "CFG2 - REFP_OFFS\r\n\r\nReference-point offset"},
    {ids::kTipEPgaL, "Error - EPGAL"},
    {ids::kTipEPgaH, "Error - EPGAH"},
    {ids::kTipCfgPhBer, "CFG2 - PHBER\r\n\r\noff - Setting range of the phase correction potentiometer is ±5°.\r\non - Setting range of the phase correction potentiometer is ±10°."},
    {ids::kPhaseCorrectionValue, "Phase correction value"},
    {ids::kStartCalibration, "Start calibration"},
    {ids::kStopCalibration, "Stop calibration"},
    {ids::kReadSensorQuestion, "Do you want to read the parameters of the\nconnected sensor?"},
    {ids::kSensorParameter, "Sensor Parameter"},
    {ids::kEepromNothingStored, "No configuration stored in the EEPROM. The document was left unchanged."},
    {ids::kEepromProgrammedRegisterFailed, "EEPROM programmed, register write failed."},
    {ids::kRegisterWriteFailed, "Error while writing the register!"},
    {ids::kRegisterReadFailed, "Error while reading the register!"},
    {ids::kStoreCalibrationFailed, "Error while storing the calibration data!"},
    {ids::kCalibrationCommandFailed, "The calibration could not be started or stopped."},
    {ids::kEmptyRecordingsQuestion, "The stream files hold %d samples, which this change deletes.\n\nDelete them?"},
    {ids::kWaitWarning, "Warning: Setting can lead to incorrect measurements!!"},
    {ids::kStreamSize, "Samples (= %.2f MByte)"},
    {ids::kStreamFill, "%d Samples (= %.2f MByte)"},
    {ids::kStreamsLockedWhileMeasuring, "Stop measuring to change or reset the stream files."},
    {ids::kEepromDifference, "EEPROM: 0x%0*X   program: 0x%0*X"},
    {ids::kReadSensorFailed, "The parameters of the connected sensor could not be read."},
    {ids::kRegisterRead, "Read 0x%0*X from 0x%02X."},
    {ids::kRegisterWritten, "Written 0x%0*X to 0x%02X."},
    {ids::kCommandSent, "Command %s sent."},
    {ids::kPresetWritten, "CFG1 0x%08X and CFG2 0x%08X written."},
    {ids::kDataCutToWidth, "0x%X does not fit %u bits; the data field keeps 0x%0*X."},
    {ids::kOpenInThisMonitor, "(open in this monitor)"},
    {ids::kCmdChooseAdapter, "Searches the connected USB adapters and lets you choose one.\nChoose a USB adapter"},
    {ids::kCmdToolbar, "Show or hide the toolbar.\nToolbar"},
    {ids::kCmdConfiguration, "Opens the configuration dialog.\nConfiguration"},
    {ids::kCmdOscilloscope, "Opens the oscilloscope dialog.\nOscilloscope"},
    {ids::kCmdExport, "Opens the export dialog.\nExport"},
    {ids::kCmdResetLayout, "Docks all bars at their default places.\nReset Window Layout"},
    {ids::kCmdDialogBar, "Show or hide the dialog bar.\nDialogbar"},
    {ids::kAppTitle, "Sarnix"},
    {ids::kCmdNew, "Creates a new document.\nNew"},
    {ids::kCmdOpen, "Opens an existing document.\nOpen"},
    {ids::kCmdSave, "Saves the active document.\nSave"},
    {ids::kCmdSaveAs, "Saves the active document with a new name.\nSave As"},
    {ids::kCmdAbout, "Shows program, version and device information.\nAbout"},
    {ids::kCmdExit, "Quits the program; asks whether to save the document.\nExit"},
});

// Walks neighbouring pairs and fails on the first pair whose ids do not strictly rise. Strictness
// matters because lower_bound stops at the first of equal ids, so a second row with the same id
// could never be found; e.g. rows 238, 239, 239 fail at i = 2, since 239 >= 239. An empty or
// one-row table passes because the loop never runs.
constexpr bool IsSorted() {
  // Starts at 1 so each row is compared with the one before it; the loop runs only while the
  // static_assert is evaluated, so it adds nothing at run time.
  for (std::size_t i = 1; i < kTable.size(); ++i) {
    if (kTable[i - 1].id >= kTable[i].id) return false;
  }
  return true;
}
// A text inserted in the wrong place, or a reused id, stops the build here instead of letting the
// binary search miss rows at run time; new rows must go at the position their id dictates.
static_assert(IsSorted(), "the string table must be sorted by id, each id once");

// The part of a command text before (0) or after (1) its line break.
QString CommandTextPart(unsigned id, int part) {
  // Goes through the public lookup, so an unknown id gives an empty text and both parts come out
  // empty.
  const QString text = StringTableText(id);
  // Only the first line break splits the text; any later breaks stay in the tool-tip part. For
  // kCmdNew, "Creates a new document.\nNew" has its break at index 23.
  const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
  // A text with no break is all status line: part 0 returns it whole and part 1 returns an empty
  // string, so such a command shows no tool tip. Any part value other than 0 is treated as 1, here
  // and below.
  if (lineBreak < 0) return part == 0 ? text : QString();
  // For kCmdNew, left(23) gives "Creates a new document." and mid(24) skips the break itself to
  // give "New"; a text ending in its break gives an empty tool-tip part.
  return part == 0 ? text.left(lineBreak) : text.mid(lineBreak + 1);
}

}  // namespace

// Correct only because the static_assert above guarantees ascending, unique ids; the search runs
// on every call, nothing is cached.
QString StringTableText(unsigned id) {
  // lower_bound yields the first row whose id is not less than the wanted one: for id 230 that is
  // the kSoftwareSpiDisplay row, for the absent id 210 it is the row with 220, kTaliqParameter.
  // The comparator takes the row first and the searched value second, the order in which
  // lower_bound passes them.
  const auto found = std::lower_bound(kTable.begin(), kTable.end(), id,
                                      [](const Entry& entry, unsigned wanted) { return entry.id < wanted; });
  // Both kinds of miss end here: an id above the last row, 57665, reaches end(), and an id between
  // rows, such as 210 landing on 220, fails the equality test. Callers get an empty QString either
  // way.
  if (found == kTable.end() || found->id != id) return {};
  // fromUtf8 decodes the bytes, so non-ASCII characters such as the ° and ± in the PHBER tip
  // arrive intact; a new QString is built on every call.
  return QString::fromUtf8(found->text);
}

// Example: StatusLineText(ids::kCmdOpen) gives "Opens an existing document.". On a text that is
// not a command it returns everything up to the first line break, e.g. only the first line of
// kReadSensorQuestion.
QString StatusLineText(unsigned id) { return CommandTextPart(id, 0); }
// Example: ToolTipText(ids::kCmdExit) gives "Exit"; a text without a line break, such as
// kAppTitle, gives an empty tool tip.
QString ToolTipText(unsigned id) { return CommandTextPart(id, 1); }
