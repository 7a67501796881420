// The about box "Program, Manufacturer and Device Information": the program's name, copyright,
// maker and version with the versions of both bridge libraries, our own manufacturer block and
// links, and a description of the connected device that refreshes every second while the box is
// open. The main window opens it modally and closes it on WM_USER_CLOSE_ABOUT_DLG.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>

#include <array>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/device/talq_modell.h"
#include "SarnixApp/platform/window_timers.h"

// What the about box says about the program itself.
struct ProgramInfo {
  QString ProductName;
  QString LegalCopyright;
  QString CompanyName;
  QString ProductVersion;
};

// This program's information; the version is the one the build was configured with.
ProgramInfo SarnixProgramInfo();

// "Version: …" followed by the two bridge-library lines, "v" major "." minor build: the minor
// version and the build number run together. A missing library's numbers (0xCC bytes) are
// printed as they are.
QString VersionText(CTalqModell& model, const QString& productVersion);

// The about box's program information as plain lines, for --version: the product name, the
// version text and the copyright.
QString ProgramVersionReport(CTalqModell& model);

// The device description: "No device found" unless channel 0 is open; otherwise the adapter's
// description and common serial, the chip of each channel (`chipTypes` as the application keeps
// them) and, for an open and identified Morva module, its firmware versions and serial number,
// which end at the first read that fails. Every line ends with "\r\n".
QString DeviceText(CTalqModell& model, const std::array<int, 2>& chipTypes,
                   const d2xx::DeviceInfoRecord& adapter);

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kRefreshTimer = 256;
  static constexpr int kRefreshMilliseconds = 1000;

  // `currentAdapter` is the application's record of the open adapter, read at every refresh.
  CAboutDlg(CTalqModell& model, const AcquisitionState& state, const d2xx::DeviceInfoRecord& currentAdapter,
            const ProgramInfo& program, QWidget* parent = nullptr);

  // Stops the refresh before the box closes (OK, Escape and the close box all end here).
  void done(int result) override;

  const QLabel& VersionLabel() const { return *versionLabel_; }
  const QPlainTextEdit& DeviceBox() const { return *deviceBox_; }

 private:
  QWidget* CreateProgramGroup(const ProgramInfo& program);
  QWidget* CreateManufacturerGroup();
  QWidget* CreateDeviceGroup();
  // Builds the device text on a thread of its own (the Morva module's versions are read from it,
  // and a module that does not answer must not hold up the window) and shows it when it is done;
  // a refresh that finds the last one under way passes.
  void RefreshDevice();
  void ShowDevice(QString text);

  CTalqModell& model_;
  const AcquisitionState& state_;
  const d2xx::DeviceInfoRecord& currentAdapter_;
  QLabel* versionLabel_ = nullptr;
  QPlainTextEdit* deviceBox_ = nullptr;
  QString deviceText_;  // the description shown, as built
  CChipChannel deviceReads_{1};
  WindowTimers timers_{this, [this](int) { RefreshDevice(); }};
};
