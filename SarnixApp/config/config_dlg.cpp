/*
 * Builds the configuration dialog and keeps its pages in step with the document. The constructor
 * creates both chip channels, then the pages and the automatic clock that use them, and then the
 * read offer, whose hooks reach the model, the channels and the profile. OnDocUpdate acts on
 * document hints. It defers page refreshes through pagesStale_ while the dialog is hidden, and it
 * inserts or removes the register tab when maker mode changes. Each tab change resets both chip
 * tabs to their sensor page and shows that tab's picture.
 */
#include "SarnixApp/config/config_dlg.h"

#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>

#include "SarnixApp/config/automatic_clock.h"
#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/config/do_not_ask_again.h"
#include "SarnixApp/config/expert_page.h"
#include "SarnixApp/config/morva_sensor_page.h"
#include "SarnixApp/config/register_page.h"
#include "SarnixApp/config/software_page.h"
#include "SarnixApp/config/streaming_page.h"
#include "SarnixApp/config/taliq_sensor_page.h"
#include "SarnixApp/controls/group_line.h"
#include "SarnixApp/controls/static_plus.h"
#include "SarnixApp/res/pictures.h"
#include "SarnixApp/res/string_table.h"

namespace {

// This is the name of the do-not-ask-again box, and dnaa also uses it as the box's profile key.
constexpr const char* kReadOfferBoxName = "DNAAMessageBoxReadConfigData";
constexpr QSize kPictureSize{1600, 400};

// The picture of each tab, in tab order.
constexpr std::array<const char*, 5> kTabPictures = {"config_morva", "config_taliq", "config_software",
                                                     "config_software", "config_software"};

// A new QSettings object is made on each call, so each check reads the profile as it is now,
// including a clear made elsewhere.
std::unique_ptr<QSettings> Profile() {
  return std::make_unique<QSettings>(QLatin1String(kSettingsOrganisation), QLatin1String(kSettingsApplication));
}

}  // namespace

CConfigDlg::CConfigDlg(ConfigContext context, QWidget* parent) : CDialogEx(parent), context_(std::move(context)) {
  setWindowTitle(QStringLiteral("Configuration"));
  setObjectName(QStringLiteral("ConfigDlg"));
  // The channels are created first because the page constructors receive references to them.
  for (int channel : {0, 1}) channels_[static_cast<std::size_t>(channel)] = std::make_unique<CChipChannel>(channel);

  tabs_ = new QTabWidget(this);
  QFont bold = tabs_->font();
  bold.setBold(true);
  tabs_->tabBar()->setFont(bold);
  tabs_->tabBar()->setUsesScrollButtons(false);  // every tab's title stays readable
  // The Morva pages work on channel 1 and the Taliq pages on channel 0; StartOfferedRead uses the
  // same mapping.
  morva_ = new CConfigPageSensorMorvaDlg(context_, Channel(1));
  morvaExpert_ = new CConfigPageExpertMorvaDlg(context_, Channel(1));
  taliq_ = new CConfigPageSensorTalqDlg(context_, Channel(0));
  taliqExpert_ = new CConfigPageExpertTalqDlg(context_, Channel(0));
  clock_ = std::make_unique<CAutomaticClock>(context_, std::array{&Channel(0), &Channel(1)});
  software_ = new CConfigPageSWParamDlg(context_, *clock_);
  streaming_ = new CConfigPageStreamingDlg(context_);
  // The register page is parented to the dialog so that it exists without a tab, and it stays
  // hidden until UpdateRegisterTab inserts its tab.
  register_ = new CConfigPageKelvorDlg(context_, {&Channel(0), &Channel(1)}, this);
  register_->hide();
  morvaTab_ = new QStackedWidget;
  morvaTab_->addWidget(morva_);
  morvaTab_->addWidget(morvaExpert_);
  taliqTab_ = new QStackedWidget;
  taliqTab_->addWidget(taliq_);
  taliqTab_->addWidget(taliqExpert_);
  // Each page's switch request shows the other page of the same chip tab.
  connect(&morva_->Actions(), &CSensorActions::SwitchRequested, this, [this] { SwapChipPage(*morvaTab_, *morvaExpert_); });
  connect(&morvaExpert_->Actions(), &CSensorActions::SwitchRequested, this, [this] { SwapChipPage(*morvaTab_, *morva_); });
  connect(&taliq_->Actions(), &CSensorActions::SwitchRequested, this, [this] { SwapChipPage(*taliqTab_, *taliqExpert_); });
  connect(&taliqExpert_->Actions(), &CSensorActions::SwitchRequested, this, [this] { SwapChipPage(*taliqTab_, *taliq_); });
  tabs_->addTab(morvaTab_, StringTableText(ids::kMorvaParameter));
  tabs_->addTab(taliqTab_, StringTableText(ids::kTaliqParameter));
  tabs_->addTab(software_, StringTableText(ids::kSoftwareSpiDisplay));
  tabs_->addTab(streaming_, StringTableText(ids::kSoftwareStreaming));

  picture_ = new CStaticPlus(this);
  picture_->setObjectName(QStringLiteral("picture"));
  // The picture is shown at a quarter of its source size: 1600x400 becomes 400x100.
  picture_->setFixedSize(kPictureSize / 4);
  close_ = new QPushButton(StringTableText(ids::kClose), this);
  close_->setObjectName(QStringLiteral("close"));
  close_->setAutoDefault(false);
  // Close only hides the dialog; the pages and the channels stay alive.
  connect(close_, &QPushButton::clicked, this, &QWidget::hide);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addWidget(picture_, 0, Qt::AlignHCenter);
  layout->addWidget(new CGroupLine(QString(), this));
  layout->addLayout(bottom);
  resize(kDefaultWidth, kDefaultHeight);

  // Only in maker mode does the register tab appear here, after the four fixed tabs.
  UpdateRegisterTab();
  connect(tabs_, &QTabWidget::currentChanged, this, &CConfigDlg::OnTabChanged);
  // currentChanged does not fire for the tab that is already current, so this explicit call shows
  // the first picture.
  OnTabChanged(tabs_->currentIndex());

  CReadOffer::Hooks hooks;
  hooks.connected = [this](int channel) {
    // A channel counts as connected only while its device is open and a chip type other than 0 has
    // been identified.
    return context_.model.IsDeviceOpen(channel) && context_.state.ChipType[channel] != 0;
  };
  hooks.busy = [this](int channel) { return Channel(channel).IsBusy(); };
  hooks.ask = [this](std::function<void(bool)> answered) { AskReadOffer(std::move(answered)); };
  hooks.startRead = [this](int channel) { StartOfferedRead(channel); };
  hooks.readAutomatically = [this] { return context_.settings.SensorReadAuto != 0; };
  hooks.rememberAnswer = [this](bool yes) { context_.settings.SensorReadAuto = yes ? 1 : 0; };
  hooks.questionsSuppressed = [] { return dnaa::AnySuppressed(*Profile()); };
  readOffer_ = std::make_unique<CReadOffer>(std::move(hooks));
}

CConfigDlg::~CConfigDlg() {
  // The pages go while the channels still exist; the channels then wait for a running action.
  disconnect(tabs_, nullptr, this, nullptr);  // no tab change is followed while the pages go
  delete register_;  // first: while its tab is there, the tabs own it too
  // Deleting the tab widget also deletes the stacks and pages it owns, before the member channels
  // and clock are destroyed.
  delete tabs_;
}

void CConfigDlg::OnDocUpdate(CDocUpdateTarget*, int hint, void*) {
  switch (hint) {
    case kHintSoftwareSettings:
      RefreshPages();
      break;
    case kHintDeviceStatus:
      clock_->Update();  // also while the dialog is hidden
      RefreshPages();
      readOffer_->OnDeviceStatusChanged();
      break;
    case kHintMakerMode:
      UpdateRegisterTab();
      // These updates bypass RefreshPages, so the maker buttons change even while the dialog is
      // hidden.
      morva_->UpdateFromDocument();
      morvaExpert_->UpdateFromDocument();
      taliq_->UpdateFromDocument();
      taliqExpert_->UpdateFromDocument();
      register_->UpdateFromDocument();
      break;
    default:
      break;
  }
}

void CConfigDlg::RefreshPages() {
  // A hidden dialog catches up when it is shown: the status word can change twice a second while
  // measuring, and nobody sees the pages in between.
  pagesStale_ = !isVisible();
  // pagesStale_ is set on every call, so a refresh made while the dialog is visible clears it.
  if (pagesStale_) return;
  morva_->UpdateFromDocument();
  morvaExpert_->UpdateFromDocument();
  taliq_->UpdateFromDocument();
  taliqExpert_->UpdateFromDocument();
  software_->UpdateFromDocument();
  streaming_->UpdateFromDocument();
  register_->UpdateFromDocument();
}

void CConfigDlg::UpdateRegisterTab() {
  // An empty makerMode hook counts as maker mode off.
  const bool maker = context_.makerMode && context_.makerMode();
  const int index = tabs_->indexOf(register_);
  if (maker && index < 0) {
    // ConfigPage::Register is 4, so the tab goes after the Streaming tab at index 3.
    tabs_->insertTab(static_cast<int>(ConfigPage::Register), register_, StringTableText(ids::kKelvor));
  } else if (!maker && index >= 0) {
    // Removing the selected last tab selects its neighbour; the Morva tab is where the dialog starts.
    const bool wasSelected = tabs_->currentIndex() == index;
    tabs_->removeTab(index);
    register_->hide();
    if (wasSelected) tabs_->setCurrentIndex(static_cast<int>(ConfigPage::MorvaSensor));
  }
}

void CConfigDlg::SwapChipPage(QStackedWidget& tab, QWidget& page) {
  tab.setCurrentWidget(&page);
  page.setFocus();
  // The swapped-in page is refreshed so that it shows the current state.
  RefreshPages();
}

void CConfigDlg::ShowPage(ConfigPage page) {
  switch (page) {
    case ConfigPage::MorvaExpert:
      tabs_->setCurrentWidget(morvaTab_);
      // Selecting the tab first may run OnTabChanged, which resets the stack to the sensor page,
      // so the expert page must be swapped in afterwards.
      SwapChipPage(*morvaTab_, *morvaExpert_);
      return;
    case ConfigPage::TaliqExpert:
      tabs_->setCurrentWidget(taliqTab_);
      SwapChipPage(*taliqTab_, *taliqExpert_);
      return;
    case ConfigPage::Register:
      // Without maker mode the request is ignored and the current tab stays selected.
      if (tabs_->indexOf(register_) >= 0) tabs_->setCurrentWidget(register_);
      return;
    default:
      // From MorvaSensor through Streaming, each ConfigPage value equals its tab index.
      tabs_->setCurrentIndex(static_cast<int>(page));
  }
}

ConfigPage CConfigDlg::CurrentPage() const {
  QWidget* shown = tabs_->currentWidget();
  if (shown == morvaTab_) return morvaTab_->currentWidget() == morva_ ? ConfigPage::MorvaSensor : ConfigPage::MorvaExpert;
  if (shown == taliqTab_) return taliqTab_->currentWidget() == taliq_ ? ConfigPage::TaliqSensor : ConfigPage::TaliqExpert;
  // For the tabs other than the chip tabs, the index equals the ConfigPage value, from Software
  // (2) to Register (4).
  return static_cast<ConfigPage>(tabs_->currentIndex());
}

void CConfigDlg::OnTabChanged(int index) {
  // An index of -1 means there is no current tab, and then nothing is done.
  if (index < 0) return;
  // A chip's tab always opens on its sensor page.
  morvaTab_->setCurrentWidget(morva_);
  taliqTab_->setCurrentWidget(taliq_);
  // kTabPictures has one entry for each of the at most five tabs; at() throws std::out_of_range
  // for any larger index.
  picture_->SetImage(PictureImage(QLatin1String(kTabPictures.at(static_cast<std::size_t>(index))), kPictureSize));
  RefreshPages();
}

void CConfigDlg::AskReadOffer(std::function<void(bool yes)> answered) {
  if (context_.askReadOffer) {
    context_.askReadOffer(std::move(answered));
    return;
  }
  // When the box is suppressed, the answer is the remembered SensorReadAuto setting.
  dnaa::Ask(this, QLatin1String(kReadOfferBoxName), StringTableText(ids::kSensorParameter),
            StringTableText(ids::kReadSensorQuestion), context_.settings.SensorReadAuto != 0, std::move(answered));
}

// Channel 0 is the Taliq chip; any other channel reads the Morva chip.
void CConfigDlg::StartOfferedRead(int channel) {
  if (channel == 0) {
    taliq_->StartEepromRead(false);
  } else {
    morva_->StartEepromRead(false);
  }
}

void CConfigDlg::showEvent(QShowEvent* event) {
  CDialogEx::showEvent(event);
  // Refreshes missed while the dialog was hidden are caught up here, before ShownChanged is
  // emitted.
  if (pagesStale_) RefreshPages();
  emit ShownChanged(true);
}

void CConfigDlg::hideEvent(QHideEvent* event) {
  CDialogEx::hideEvent(event);
  emit ShownChanged(false);
}
