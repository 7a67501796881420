#include "SarnixApp/shell/about_dlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "SarnixApp/controls/static_plus.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/device/device_texts.h"
#include "SarnixApp/res/pictures.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/string_ex.h"

namespace {

constexpr const char* kTextTitle = "Program, Manufacturer and Device Information";
constexpr const char* kTextProgramGroup = "Information about the Program";
constexpr const char* kTextManufacturerGroup = "Information about Manufacturer";
constexpr const char* kTextDeviceGroup = "Information about the connected Device";

// Our own manufacturer block; the links are placeholders until the project has a public home.
constexpr const char* kManufacturerBlock =
    "Sarnix Monitor developers\n"
    "Free software under the MIT License";
constexpr const char* kProjectLink = "<a href=\"https://sarnix-monitor.invalid/README\">Sarnix Monitor README</a>";
constexpr const char* kLicenseLink = "<a href=\"https://sarnix-monitor.invalid/LICENSE\">License (MIT)</a>";

// The Morva module's channel; DeviceText checks channel 0 first and reports no device if it is
// closed.
constexpr int kMorvaChannel = 1;
constexpr QSize kPictureSize(180, 120);

// The labels of the device description, each followed by a tab and its value.
constexpr std::array<unsigned, 4> kLabels = {ids::kUsbAdapter, ids::kSerialNumber, ids::kTaliqChip, ids::kMorvaChip};

// Produces "label:<tab>value" plus CRLF; the tab lets the device box line values up at the tab
// stop that CreateDeviceGroup sets.
QString LabelledLine(unsigned labelId, const QString& value) {
  return CStringEx::Format("%s:\t%s\r\n", CStringEx(labelId).Text().toUtf8().constData(), value.toUtf8().constData())
      .Text();
}

// Bytes 3, 2, 1, 0 of a firmware version word are its four parts.
QString VersionLine(const char* format, std::uint32_t word) {
  // Example: word 0x01020304 with a "v%d.%d.%d.%d" format gives v1.2.3.4.
  return CStringEx::Format(format, static_cast<int>(word >> 24), static_cast<int>((word >> 16) & 0xFF),
                           static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word & 0xFF))
      .Text();
}

// The Morva module's firmware lines, each only after the one before it was read.
QString MorvaFirmwareLines(CTalqModell& model) {
  // Returns empty if the first read fails, and a failed later read keeps the lines already built.
  // The one word is reused, so each line shows only what its own read just stored.
  QString lines;
  std::uint32_t word = 0;
  // A read counts only when ReadRegister32 returns d2xx::kOk.
  const auto read = [&](std::uint8_t reg) { return model.ReadRegister32(kMorvaChannel, reg, word) == d2xx::kOk; };
  if (!read(chip::reg::kAppVer)) return lines;
  lines += VersionLine("  Application Version = v%d.%d.%d.%d\r\n", word);
  if (!read(chip::reg::kBootVer)) return lines;
  lines += VersionLine("  Bootloader Version = v%d.%d.%d.%d\r\n", word);
  if (!read(chip::reg::kSerial)) return lines;
  lines += CStringEx::Format("  Serial Number = %d\r\n", static_cast<int>(word)).Text();
  return lines;
}

// Qt's text widgets break lines at "\n" alone.
QString ForDisplay(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

}  // namespace

ProgramInfo SarnixProgramInfo() {
  return {.ProductName = QStringLiteral("Sarnix Monitor"),
          .LegalCopyright = QStringLiteral("Copyright (c) 2026 The Sarnix Monitor developers"),
          .CompanyName = QStringLiteral("Sarnix Monitor developers"),
          .ProductVersion = QStringLiteral(SARNIX_VERSION)};
}

// The format comes from the string table and takes the product version followed by major, minor
// and build for the Taliq bridge, then the same three for the Morva bridge.
QString VersionText(CTalqModell& model, const QString& productVersion) {
  bridge::DllVersionInfo taliq{};
  bridge::DllVersionInfo morva{};
  model.GetBridgeVersions(taliq, morva);
  const QByteArray format = CStringEx(ids::kVersionFormat).Text().toUtf8();
  return CStringEx::Format(format.constData(), productVersion.toUtf8().constData(),
                           static_cast<int>(taliq.MajorVersion), static_cast<int>(taliq.MinorVersion),
                           static_cast<int>(taliq.BuildNumber), static_cast<int>(morva.MajorVersion),
                           static_cast<int>(morva.MinorVersion), static_cast<int>(morva.BuildNumber))
      .Text();
}

QString ProgramVersionReport(CTalqModell& model) {
  const ProgramInfo program = SarnixProgramInfo();
  return program.ProductName + QLatin1Char('\n') + ForDisplay(VersionText(model, program.ProductVersion)) +
         QLatin1Char('\n') + program.LegalCopyright + QLatin1Char('\n');
}

QString DeviceText(CTalqModell& model, const std::array<int, 2>& chipTypes, const d2xx::DeviceInfoRecord& adapter) {
  // When device 0 is not open, nothing else is read and the text is only the no-device string.
  if (!model.IsDeviceOpen(0)) return CStringEx(ids::kNoDevice).Text();

  const std::string serial(adapter.Serial());
  const bool morvaOpen = model.IsDeviceOpen(kMorvaChannel);
  const QString description = QString::fromStdString(CTalqModell::CleanDescription(adapter.Description));
  QString text = LabelledLine(ids::kUsbAdapter, description);
  // The extra CRLF leaves a blank line between the adapter lines and the chip lines.
  text += LabelledLine(ids::kSerialNumber, QString::fromStdString(CommonSerial(serial))) + "\r\n";
  text += LabelledLine(ids::kTaliqChip, ChannelChipText(0, chipTypes[0]));
  // With the Morva channel closed, its chip line shows "-" rather than a chip text.
  text += LabelledLine(ids::kMorvaChip, morvaOpen ? ChannelChipText(kMorvaChannel, chipTypes[1]) : QStringLiteral("-"));
  // Firmware registers are read only when the Morva channel is open and its chip type is known.
  if (morvaOpen && chipTypes[1] != chip::kChipUnknown) {
    text += CStringEx::Format("\r\n%s:\r\n", CStringEx(ids::kMorvaModule).Text().toUtf8().constData()).Text();
    text += MorvaFirmwareLines(model);
  }
  return text;
}

CAboutDlg::CAboutDlg(CTalqModell& model, const AcquisitionState& state, const d2xx::DeviceInfoRecord& currentAdapter,
                     const ProgramInfo& program, QWidget* parent)
    : QDialog(parent), model_(model), state_(state), currentAdapter_(currentAdapter) {
  setWindowTitle(QString::fromLatin1(kTextTitle));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CreateProgramGroup(program));
  layout->addWidget(CreateManufacturerGroup());
  layout->addWidget(CreateDeviceGroup(), 1);
  layout->addWidget(buttons);

  // The timer starts before the first refresh; done kills the same timer id.
  timers_.Set(kRefreshTimer, kRefreshMilliseconds);
  RefreshDevice();
}

// accept and reject both end in done, so every way the dialog closes kills the refresh timer
// before the base class closes it.
void CAboutDlg::done(int result) {
  timers_.Kill(kRefreshTimer);
  QDialog::done(result);
}

QWidget* CAboutDlg::CreateProgramGroup(const ProgramInfo& program) {
  auto* group = new QGroupBox(QString::fromLatin1(kTextProgramGroup));
  auto* icon = new QLabel;
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  versionLabel_ = new QLabel(ForDisplay(VersionText(model_, program.ProductVersion)));

  auto* texts = new QVBoxLayout;
  for (const QString& line : {program.ProductName, program.LegalCopyright, program.CompanyName}) {
    texts->addWidget(new QLabel(line));
  }
  texts->addWidget(versionLabel_);
  auto* layout = new QHBoxLayout(group);
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addLayout(texts, 1);
  return group;
}

QWidget* CAboutDlg::CreateManufacturerGroup() {
  auto* group = new QGroupBox(QString::fromLatin1(kTextManufacturerGroup));
  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel(QString::fromLatin1(kManufacturerBlock)));
  for (const char* link : {kProjectLink, kLicenseLink}) {
    auto* label = new QLabel(QString::fromLatin1(link));
    label->setOpenExternalLinks(true);
    texts->addWidget(label);
  }
  texts->addStretch();
  // The system the program watches: its screen, the adapter and the two chips.
  auto* picture = new CStaticPlus(group);
  picture->setObjectName(QStringLiteral("aboutPicture"));
  picture->SetImage(PictureImage(QStringLiteral("about"), 2 * kPictureSize));  // sharp at a scale of 2
  picture->setFixedSize(kPictureSize);
  auto* layout = new QHBoxLayout(group);
  layout->addWidget(picture, 0, Qt::AlignTop);
  layout->addLayout(texts, 1);
  return group;
}

QWidget* CAboutDlg::CreateDeviceGroup() {
  auto* group = new QGroupBox(QString::fromLatin1(kTextDeviceGroup));
  deviceBox_ = new QPlainTextEdit;
  deviceBox_->setReadOnly(true);
  // The values line up in one column after the longest label.
  const QFontMetrics metrics(deviceBox_->font());
  int widest = 0;
  for (const unsigned label : kLabels) {
    // Each label plus a colon and two spaces is measured; the widest one sets the tab stop, so
    // every value after the tab starts at the same x.
    widest = std::max(widest, metrics.horizontalAdvance(CStringEx(label).Text() + QStringLiteral(":  ")));
  }
  deviceBox_->setTabStopDistance(widest);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(deviceBox_);
  return group;
}

void CAboutDlg::RefreshDevice() {
  // Both callables share the string: the first fills it and the second moves it out. The shared
  // pointer keeps it alive for as long as either callable exists.
  auto text = std::make_shared<QString>();
  // The chip types are loaded now and copied into the callable along with the adapter record, so
  // the reading works on this snapshot; only the model is captured by reference.
  const std::array<int, 2> chipTypes = {state_.ChipType[0].load(), state_.ChipType[1].load()};
  deviceReads_.Run(
      this,
      [&model = model_, chipTypes, adapter = currentAdapter_, text](const CChipChannel::Progress&) {
        *text = DeviceText(model, chipTypes, adapter);
      },
      [this, text] { ShowDevice(std::move(*text)); });
}

void CAboutDlg::ShowDevice(QString text) {
  if (text == deviceText_) return;  // an unchanged text is not set again, so it does not flicker
  // deviceText_ keeps the CRLF form for the next comparison; only the copy that is displayed goes
  // through ForDisplay.
  deviceText_ = std::move(text);
  deviceBox_->setPlainText(ForDisplay(deviceText_));
}
