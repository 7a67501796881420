// The program's string table: every user-visible text by its id. Windows load their texts from
// here (directly, or through CStringEx), so a text is written once.
#pragma once

#include <QString>

namespace ids {

// Ids are grouped loosely by purpose below and need not be listed in numeric order; the table in
// the source file is what must be sorted, and each value must be unique across the whole
// namespace.
inline constexpr unsigned kDocumentType = 128;  // the document extension
inline constexpr unsigned kMeasurement1Taliq = 201;
inline constexpr unsigned kMeasurement2Taliq = 202;
inline constexpr unsigned kStatusAfterThemeSwitch = 203;
inline constexpr unsigned kChipUnknown = 204;
inline constexpr unsigned kMeasurement1Morva = 205;
inline constexpr unsigned kNoDevice = 206;
inline constexpr unsigned kOpenAdapterFailed = 207;
inline constexpr unsigned kMeasurement2Morva = 208;
inline constexpr unsigned kToolbar = 209;
inline constexpr unsigned kInUse = 223;
// A file-dialog filter: description and pattern alternate, separated by '|', and the string ends
// with a '|'.
inline constexpr unsigned kDocumentFilter = 229;
inline constexpr unsigned kMeasureData = 231;
inline constexpr unsigned kRawData = 232;
inline constexpr unsigned kStart = 238;
inline constexpr unsigned kStop = 239;
inline constexpr unsigned kUsbAdapter = 247;
inline constexpr unsigned kTaliqChip = 248;
inline constexpr unsigned kSerialNumber = 249;
inline constexpr unsigned kMorvaModule = 250;
inline constexpr unsigned kMorvaChip = 251;
// A printf-style format: one %s for the program version, then three %d for each DLL version
// printed as v%d.%d%d, so 1, 2 and 3 give "v1.23"; lines end in CR-LF.
inline constexpr unsigned kVersionFormat = 252;
inline constexpr unsigned kTaliq = 253;
// Holds the same text as kSerialNumber under a separate id; changing one leaves the other as it
// is.
inline constexpr unsigned kSerialNumberColumn = 263;
inline constexpr unsigned kDataTrack = 277;  // "Data track %d"
inline constexpr unsigned kTimeBase = 278;
inline constexpr unsigned kMemoryDepth = 279;
inline constexpr unsigned kValue = 280;
inline constexpr unsigned kMinimum = 281;
inline constexpr unsigned kMaximum = 282;
inline constexpr unsigned kValueX = 283;
inline constexpr unsigned kMinimumX = 284;
inline constexpr unsigned kMaximumX = 285;
inline constexpr unsigned kDisplayUnit = 287;
// Listed here out of numeric order; in the table it sits between 297 and 299.
inline constexpr unsigned kPacketsLost = 298;
inline constexpr unsigned kSelectExportDirectory = 288;
inline constexpr unsigned kCancel = 289;
inline constexpr unsigned kClose = 290;
inline constexpr unsigned kExportRunning = 292;
inline constexpr unsigned kOverwriteQuestion = 293;
inline constexpr unsigned kExportCompleted = 294;
inline constexpr unsigned kUserAbort = 295;
inline constexpr unsigned kExportDeclined = 296;
inline constexpr unsigned kDialogBar = 299;
inline constexpr unsigned kNote = 301;
inline constexpr unsigned kEarlierVersionQuestion = 302;
// Tool tips of the status LEDs.
// Help texts of the expert pages' field labels.
inline constexpr unsigned kTipCfgGain = 339;
// The CFG1_L, CFG1_H and CFG2 tips run from 339 to 362; each starts with the register and field
// name, then a blank line (CR-LF twice), then the explanation.
inline constexpr unsigned kTipCfgTrgSlp = 340;
inline constexpr unsigned kTipCfgFilter = 341;
inline constexpr unsigned kTipCfgMode = 342;
inline constexpr unsigned kTipCfgZsignal = 343;
inline constexpr unsigned kTipCfgIrate = 344;
inline constexpr unsigned kTipCfgTpp = 345;
inline constexpr unsigned kTipCfgLpf = 346;
inline constexpr unsigned kTipCfgEOff = 347;
inline constexpr unsigned kTipCfgEGain = 348;
inline constexpr unsigned kTipCfgEFast = 349;
inline constexpr unsigned kTipCfgEAbz = 350;
inline constexpr unsigned kTipCfgEAdc = 351;
inline constexpr unsigned kTipCfgEvLow = 352;
inline constexpr unsigned kTipCfgLedMode = 353;
inline constexpr unsigned kTipCfgHld = 354;
inline constexpr unsigned kTipCfgPhase = 355;
inline constexpr unsigned kTipCfgOffsCtl = 356;
inline constexpr unsigned kTipCfgGainCtl = 357;
inline constexpr unsigned kTipCfgDisCtl = 358;
inline constexpr unsigned kTipCfgAsync = 359;
inline constexpr unsigned kTipCfgSync = 360;
inline constexpr unsigned kTipCfgVt = 361;
inline constexpr unsigned kTipCfgTimer = 362;
// The tips from 384 to 391 follow the same name, blank line, explanation layout; kTipCfgPhBer at
// 394 is a CFG2 tip although numbered after them.
inline constexpr unsigned kTipMorvaGain = 384;
inline constexpr unsigned kTipMorvaSInv = 385;
inline constexpr unsigned kTipMorvaCInv = 386;
inline constexpr unsigned kTipMorvaRInv = 387;
inline constexpr unsigned kTipMorvaDisPgc = 388;
inline constexpr unsigned kTipMorvaMult = 389;
inline constexpr unsigned kTipMorvaPhCorr = 390;
inline constexpr unsigned kTipMorvaRefpOffs = 391;
inline constexpr unsigned kTipCfgPhBer = 394;
// The error and trigger tips from 363 to 375 describe each LED state on its own line, as "green",
// "red" or "off".
inline constexpr unsigned kTipEvLow = 363;
inline constexpr unsigned kTipEcAdc = 364;
inline constexpr unsigned kTipEsAdc = 365;
inline constexpr unsigned kTipEFast = 366;
inline constexpr unsigned kTipEAbz = 367;
inline constexpr unsigned kTipEcGain = 368;
inline constexpr unsigned kTipEsGain = 369;
inline constexpr unsigned kTipEcOff = 370;
inline constexpr unsigned kTipEsOff = 371;
inline constexpr unsigned kTipTrgPin = 372;
inline constexpr unsigned kTipTrgTim = 373;
inline constexpr unsigned kTipTrgOvl = 374;
inline constexpr unsigned kTipZStat = 375;
inline constexpr unsigned kResetCountValue = 376;
inline constexpr unsigned kResetController = 377;
inline constexpr unsigned kClearReferencePoint = 378;
// These three tips, like kTipEPgaL and kTipEPgaH, hold only a title with nothing after it.
inline constexpr unsigned kTipEAdOvr = 383;
inline constexpr unsigned kTipEPgaL = 392;
inline constexpr unsigned kTipEPgaH = 393;
// Configuration dialog and pages.
inline constexpr unsigned kTaliqParameter = 220;
inline constexpr unsigned kMorvaParameter = 221;
inline constexpr unsigned kSoftwareSpiDisplay = 230;
inline constexpr unsigned kEepromReadError = 235;
inline constexpr unsigned kEepromWriteError = 236;
inline constexpr unsigned kConfigurationCaption = 237;
inline constexpr unsigned kEepromDiffers = 240;
inline constexpr unsigned kEepromVerified = 241;
inline constexpr unsigned kEepromProgrammed = 242;
inline constexpr unsigned kEepromReadDone = 243;
inline constexpr unsigned kSoftwareStreaming = 275;
inline constexpr unsigned kKelvor = 276;
inline constexpr unsigned kSelectStreamDirectory = 297;
inline constexpr unsigned kDoNotShowAgain = 379;
inline constexpr unsigned kDoNotAskAgain = 380;
inline constexpr unsigned kPhaseCorrectionValue = 395;
inline constexpr unsigned kStartCalibration = 396;
inline constexpr unsigned kStopCalibration = 397;
inline constexpr unsigned kReadSensorQuestion = 1100;
inline constexpr unsigned kSensorParameter = 1101;
inline constexpr unsigned kEepromNothingStored = 1102;
inline constexpr unsigned kEepromProgrammedRegisterFailed = 1103;
inline constexpr unsigned kRegisterWriteFailed = 1104;
inline constexpr unsigned kRegisterReadFailed = 1105;
inline constexpr unsigned kStoreCalibrationFailed = 1106;
inline constexpr unsigned kCalibrationCommandFailed = 1107;
inline constexpr unsigned kEmptyRecordingsQuestion = 1108;
inline constexpr unsigned kWaitWarning = 1109;
// printf formats: kStreamSize takes one %.2f, kStreamFill a %d and then a %.2f.
inline constexpr unsigned kStreamSize = 1110;
inline constexpr unsigned kStreamFill = 1111;
inline constexpr unsigned kStreamsLockedWhileMeasuring = 1112;
// Each %0*X takes two arguments, the field width and then the value: width 4 and 0x1A print as
// 0x001A.
inline constexpr unsigned kEepromDifference = 1113;
inline constexpr unsigned kReadSensorFailed = 1114;
// Arguments are width, value and address; 8, 0x5 and 0x3 give "Read 0x00000005 from 0x03.".
inline constexpr unsigned kRegisterRead = 1115;
inline constexpr unsigned kRegisterWritten = 1116;
inline constexpr unsigned kCommandSent = 1117;
inline constexpr unsigned kPresetWritten = 1118;
// Takes the given value, the bit count as unsigned, then the width and the kept value.
inline constexpr unsigned kDataCutToWidth = 1119;
inline constexpr unsigned kOpenInThisMonitor = 1120;
// Sits after the command ids from 32805 and before those from 57600 in the sorted table.
inline constexpr unsigned kAppTitle = 57344;

// Status-line and tool-tip texts of commands: "status line\ntool tip".
inline constexpr unsigned kCmdNew = 57600;
// Command ids are not consecutive; the table needs ascending order, so kCmdAbout (57664) comes
// before kCmdExit (57665) there although it is listed after it here.
inline constexpr unsigned kCmdOpen = 57601;
inline constexpr unsigned kCmdSave = 57603;
inline constexpr unsigned kCmdSaveAs = 57604;
inline constexpr unsigned kCmdExit = 57665;
inline constexpr unsigned kCmdAbout = 57664;
inline constexpr unsigned kCmdOscilloscope = 32839;
inline constexpr unsigned kCmdExport = 32840;
inline constexpr unsigned kCmdConfiguration = 32838;
inline constexpr unsigned kCmdDialogBar = 32872;
inline constexpr unsigned kCmdToolbar = 32831;
inline constexpr unsigned kCmdResetLayout = 32854;
// Its text splits into the status line "Searches the connected USB adapters and lets you choose
// one." and the tool tip "Choose a USB adapter".
inline constexpr unsigned kCmdChooseAdapter = 32805;

}  // namespace ids

// The text of `id`; an empty text for an id the table does not hold.
QString StringTableText(unsigned id);

// The status-line part (before the line break) and the tool-tip part (after it) of a command text.
QString StatusLineText(unsigned id);
// Both return an empty text for an unknown id; ToolTipText also returns one when the text has no
// line break.
QString ToolTipText(unsigned id);
