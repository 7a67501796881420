// The ids of the main window's commands; menus, tool bar, accelerators and tests name them.
#pragma once

namespace cmd {

inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileSave = 57603;
inline constexpr int kFileSaveAs = 57604;
// The i-th recent file, counted from zero, has kFileMruFirst + i, so the first one is 57616.
inline constexpr int kFileMruFirst = 57616;  // the recent files follow in order
inline constexpr int kAppExit = 57665;
inline constexpr int kAppAbout = 57664;
inline constexpr int kViewMenuBar = 32829;
inline constexpr int kViewToolBar = 32831;
inline constexpr int kViewDialogBar = 32872;
// The four measurement views use the consecutive ids 32885 to 32888, two per device family.
inline constexpr int kViewMeasurement1Taliq = 32885;
inline constexpr int kViewMeasurement2Taliq = 32886;
inline constexpr int kViewMeasurement1Morva = 32887;
inline constexpr int kViewMeasurement2Morva = 32888;
inline constexpr int kViewResetLayout = 32854;
inline constexpr int kChooseAdapter = 32805;
// The six reset and clear commands run from 32889 to 32894, three for Taliq and then the same
// three for Morva.
inline constexpr int kTaliqResetCount = 32889;
inline constexpr int kTaliqResetController = 32890;
inline constexpr int kTaliqClearReference = 32891;
inline constexpr int kMorvaResetCount = 32892;
inline constexpr int kMorvaResetController = 32893;
inline constexpr int kMorvaClearReference = 32894;
// The oscilloscope and export commands come in Taliq/Morva pairs with consecutive ids.
inline constexpr int kOscilloscopeTaliq = 32898;
inline constexpr int kOscilloscopeMorva = 32899;
inline constexpr int kExportTaliq = 32900;
inline constexpr int kExportMorva = 32901;
inline constexpr int kConfiguration = 32865;
inline constexpr int kSignalCheckTaliq = 32910;
inline constexpr int kSignalCheckMorva = 32911;
// Debug level n uses kDebugLevelFirst + n for n from 0 to 5, so the levels take 32785 to 32790,
// just below kOpenDebugWindow.
inline constexpr int kDebugLevelFirst = 32785;  // "0" … "5"
inline constexpr int kDebugLevelCount = 6;
inline constexpr int kOpenDebugWindow = 32791;
inline constexpr int kToolOscilloscope = 32839;
inline constexpr int kToolExport = 32840;
inline constexpr int kMakerMode = 1;  // the maker-mode key, not in any menu

}  // namespace cmd
