#include "SarnixApp/shell/main_frame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/config/config_dlg.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/displays/vel_measurement1_dlg.h"
#include "SarnixApp/scope/online_messung_dlg.h"
#include "SarnixApp/displays/vel_measurement2_dlg.h"
#include "SarnixApp/export/export_dlg.h"
#include "SarnixApp/res/pictures.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/about_dlg.h"
#include "SarnixApp/shell/command_ids.h"
#include "SarnixApp/shell/document_commands.h"
#include "SarnixApp/shell/logo_picture.h"
#include "SarnixApp/shell/output_win.h"
#include "SarnixApp/shell/talq_app.h"
#include "SarnixApp/shell/talq_dialog_bar.h"
#include "SarnixApp/shell/talq_view.h"
#include "SarnixApp/shell/theme.h"

namespace {

constexpr int kIndicatorSize = 14;
constexpr int kDefaultMeasurement1Width = 301;
constexpr int kDefaultMeasurement2Width = 385;

struct ChipCommandEntry {
  int id;
  int channel;
  quint8 command;
  unsigned text;
};

constexpr std::array<ChipCommandEntry, 6> kChipCommands = {{
    {cmd::kTaliqResetCount, 0, chip::kCmdResCnt, ids::kResetCountValue},
    {cmd::kTaliqResetController, 0, chip::kCmdResCtl, ids::kResetController},
    {cmd::kTaliqClearReference, 0, chip::kCmdClrZ, ids::kClearReferencePoint},
    {cmd::kMorvaResetCount, 1, chip::kCmdResCnt, ids::kResetCountValue},
    {cmd::kMorvaResetController, 1, chip::kCmdResCtl, ids::kResetController},
    {cmd::kMorvaClearReference, 1, chip::kCmdClrZ, ids::kClearReferencePoint},
}};

struct MeasurementBarEntry {
  int id;
  unsigned title;
  const char* objectName;
};

// In the order of CMainFrame::MeasurementBar: channel 0 bars 1 and 2, then channel 1.
constexpr std::array<MeasurementBarEntry, 4> kMeasurementBars = {{
    {cmd::kViewMeasurement1Taliq, ids::kMeasurement1Taliq, "Measurement1Taliq"},
    {cmd::kViewMeasurement2Taliq, ids::kMeasurement2Taliq, "Measurement2Taliq"},
    {cmd::kViewMeasurement1Morva, ids::kMeasurement1Morva, "Measurement1Morva"},
    {cmd::kViewMeasurement2Morva, ids::kMeasurement2Morva, "Measurement2Morva"},
}};

QString DropDownItemText(unsigned id) { return StringTableText(id) + QStringLiteral("..."); }

}  // namespace

CMainFrame::CMainFrame(CTalqApp& app) : app_(app), showStates_(app.Settings()) {
  setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks);
  setAcceptDrops(true);
  CreateCommands();
  CreateToolBar();
  CreateDialogBar();
  CreateMeasurementBars();
  CreateOscilloscopes();
  CreateMenus();  // after the bars, whose show commands the View menu holds
  CreateStatusBar();
  CreateDiscovery();
  CreateConfigDialog();
  CreateView();
  ConnectMessages();
  LoadLayout();
  app_.Document()->SetTitleChangedHandler([this] { UpdateTitle(); });
  app_.Document()->SetRecordingFailedHandler(
      [this](const std::string& why) { OnRecordingFailed(QString::fromStdString(why)); });
  app_.Document()->SetSampleReadHandler([this](int channel, const std::string& failure) {
    OnSampleReadChanged(channel, QString::fromStdString(failure));
  });
  UpdateTitle();
}

CMainFrame::~CMainFrame() {
  // While the document still exists.
  for (auto& oscilloscope : oscilloscopes_) oscilloscope.reset();
  configDlg_.reset();
  if (CTalqDoc* document = app_.Document()) {
    document->SetTitleChangedHandler({});
    document->SetRecordingFailedHandler({});
    document->SetSampleReadHandler({});
  }
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& iconName) {
  auto* action = new QAction(text, this);
  if (!iconName.isEmpty()) action->setIcon(ProgramIcon(iconName));
  const QString statusLine = StatusLineText(static_cast<unsigned>(id));
  if (!statusLine.isEmpty()) action->setStatusTip(statusLine);
  const QString toolTip = ToolTipText(static_cast<unsigned>(id));
  if (!toolTip.isEmpty()) action->setToolTip(toolTip);
  commands_[id] = action;
  return action;
}

QAction* CMainFrame::Command(int id) const {
  const auto found = commands_.find(id);
  return found == commands_.end() ? nullptr : found->second;
}

void CMainFrame::CreateCommands() {
  DocumentCommands& documents = *app_.Documents();
  connect(AddCommand(cmd::kFileNew, QStringLiteral("&New"), QStringLiteral("new")), &QAction::triggered, this,
          [&documents] { documents.OnFileNew(); });
  connect(AddCommand(cmd::kFileOpen, QStringLiteral("&Open..."), QStringLiteral("open")), &QAction::triggered, this,
          [&documents] { documents.OnFileOpen(); });
  connect(AddCommand(cmd::kFileSave, QStringLiteral("&Save"), QStringLiteral("save")), &QAction::triggered, this,
          [&documents] { documents.OnFileSave(); });
  connect(AddCommand(cmd::kFileSaveAs, QStringLiteral("S&ave As...")), &QAction::triggered, this,
          [&documents] { documents.OnFileSaveAs(); });
  connect(AddCommand(cmd::kAppExit, QStringLiteral("&Exit")), &QAction::triggered, this, &QWidget::close);
  Command(cmd::kFileNew)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  Command(cmd::kFileOpen)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Command(cmd::kFileSave)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

  QAction* menuBarShown = AddCommand(cmd::kViewMenuBar, QStringLiteral("&Menubar"));
  menuBarShown->setCheckable(true);
  menuBarShown->setChecked(true);
  menuBarShown->setEnabled(false);
  connect(AddCommand(cmd::kViewResetLayout, QStringLiteral("Reset Window Layout")), &QAction::triggered, this,
          &CMainFrame::ResetWindowLayout);

  connect(AddCommand(cmd::kChooseAdapter, QStringLiteral("Choose a USB adapter...")), &QAction::triggered, this,
          [this] { discovery_->ShowDialog(); });
  for (const ChipCommandEntry& entry : kChipCommands) {
    connect(AddCommand(entry.id, StringTableText(entry.text)), &QAction::triggered, this,
            [this, entry] { OnChipCommand(entry.channel, entry.command); });
  }

  for (int channel : {0, 1}) {
    QAction* show = AddCommand(channel == 0 ? cmd::kOscilloscopeTaliq : cmd::kOscilloscopeMorva,
                               channel == 0 ? QStringLiteral("Taliq...") : QStringLiteral("Morva Module..."));
    show->setCheckable(true);
    connect(show, &QAction::triggered, this, [this, channel] { ShowOscilloscope(channel); });
  }
  connect(AddCommand(cmd::kExportTaliq, QStringLiteral("Taliq...")), &QAction::triggered, this,
          [this] { ShowExportDialog(0); });
  connect(AddCommand(cmd::kExportMorva, QStringLiteral("Morva Module...")), &QAction::triggered, this,
          [this] { ShowExportDialog(1); });
  QAction* configuration =
      AddCommand(cmd::kConfiguration, QStringLiteral("Configuration..."), QStringLiteral("configuration"));
  configuration->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  configuration->setCheckable(true);
  connect(configuration, &QAction::triggered, this, &CMainFrame::ShowConfiguration);

  for (int level = 0; level < cmd::kDebugLevelCount; ++level) {
    AddCommand(cmd::kDebugLevelFirst + level, QString::number(level));
  }
  QAction* openDebugWindow = AddCommand(cmd::kOpenDebugWindow, QStringLiteral("&Open Debugging Window"));
  openDebugWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
  connect(openDebugWindow, &QAction::triggered, this, [this] {
    if (COutputWin* output = app_.OutputWin()) output->Show(kShowNormal);
  });

  connect(AddCommand(cmd::kAppAbout, QStringLiteral("&About Sarnix..."), QStringLiteral("about")), &QAction::triggered,
          this, &CMainFrame::ShowAboutBox);

  // The maker-mode key works in every window of the program.
  QAction* makerMode = AddCommand(cmd::kMakerMode, QStringLiteral("Maker mode"));
  makerMode->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
  makerMode->setShortcutContext(Qt::ApplicationShortcut);
  connect(makerMode, &QAction::triggered, this, &CMainFrame::ToggleMakerMode);
  addAction(makerMode);
}

void CMainFrame::CreateMenus() {
  fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
  for (int id : {cmd::kFileNew, cmd::kFileOpen, cmd::kFileSave, cmd::kFileSaveAs}) fileMenu_->addAction(Command(id));
  fileMenu_->addSeparator();
  recentFilesEnd_ = fileMenu_->addSeparator();
  fileMenu_->addAction(Command(cmd::kAppExit));
  connect(fileMenu_, &QMenu::aboutToShow, this, [this] { FillRecentFiles(*fileMenu_); });

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  for (int id : {cmd::kViewMenuBar, cmd::kViewToolBar, cmd::kViewDialogBar}) view->addAction(Command(id));
  QMenu* dialogs = view->addMenu(QStringLiteral("Dialogs"));
  for (int id : {cmd::kViewMeasurement1Taliq, cmd::kViewMeasurement2Taliq, cmd::kViewMeasurement1Morva,
                 cmd::kViewMeasurement2Morva}) {
    dialogs->addAction(Command(id));
  }
  view->addSeparator();
  view->addAction(Command(cmd::kViewResetLayout));
  AddThemeChoices(*view->addMenu(QStringLiteral("Display")));

  QMenu* communication = menuBar()->addMenu(QStringLiteral("Communication"));
  communication->addAction(Command(cmd::kChooseAdapter));
  communication->addSeparator();
  QMenu* taliq = communication->addMenu(QStringLiteral("Taliq - Commands"));
  QMenu* morva = communication->addMenu(QStringLiteral("Morva Module - Commands"));
  for (const ChipCommandEntry& entry : kChipCommands) {
    (entry.channel == 0 ? taliq : morva)->addAction(Command(entry.id));
  }
  connect(communication, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);

  QMenu* extras = menuBar()->addMenu(QStringLiteral("Extras"));
  QMenu* oscilloscope = extras->addMenu(ProgramIcon(QStringLiteral("oscilloscope")), QStringLiteral("Oscilloscope"));
  oscilloscope->addAction(Command(cmd::kOscilloscopeTaliq));
  oscilloscope->addAction(Command(cmd::kOscilloscopeMorva));
  QMenu* exportMenu = extras->addMenu(ProgramIcon(QStringLiteral("export")), QStringLiteral("Export..."));
  exportMenu->addAction(Command(cmd::kExportTaliq));
  exportMenu->addAction(Command(cmd::kExportMorva));
  extras->addSeparator();
  extras->addAction(Command(cmd::kConfiguration));

  debugMenu_ = menuBar()->addMenu(QStringLiteral("Debug"));
  QMenu* levels = debugMenu_->addMenu(QStringLiteral("Debug Level"));
  for (int level = 0; level < cmd::kDebugLevelCount; ++level) levels->addAction(Command(cmd::kDebugLevelFirst + level));
  debugMenu_->addAction(Command(cmd::kOpenDebugWindow));
  connect(debugMenu_, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
  debugMenu_->menuAction()->setVisible(app_.MakerMode());

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(Command(cmd::kAppAbout));
}

void CMainFrame::CreateToolBar() {
  toolBar_ = new QToolBar(StringTableText(ids::kToolbar), this);
  toolBar_->setObjectName(QStringLiteral("toolBar"));
  toolBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  toolBar_->setIconSize(QSize(32, 32));
  for (int id : {cmd::kFileNew, cmd::kFileOpen, cmd::kFileSave}) toolBar_->addAction(Command(id));
  toolBar_->addSeparator();

  const auto addDropDown = [this](int id, const QString& icon, std::array<std::pair<int, unsigned>, 2> items) {
    auto* menu = new QMenu(this);
    for (const auto& [itemId, text] : items) {
      QAction* item = menu->addAction(DropDownItemText(text));
      connect(item, &QAction::triggered, Command(itemId), &QAction::trigger);
    }
    auto* button = new QToolButton(toolBar_);
    button->setObjectName(QStringLiteral("dropDown%1").arg(id));
    button->setIcon(ProgramIcon(icon));
    button->setToolTip(ToolTipText(static_cast<unsigned>(id)));
    button->setStatusTip(StatusLineText(static_cast<unsigned>(id)));
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    toolBar_->addWidget(button);
  };
  addDropDown(cmd::kToolOscilloscope, QStringLiteral("oscilloscope"),
              {{{cmd::kOscilloscopeTaliq, ids::kTaliq}, {cmd::kOscilloscopeMorva, ids::kMorvaModule}}});
  addDropDown(cmd::kToolExport, QStringLiteral("export"),
              {{{cmd::kExportTaliq, ids::kTaliq}, {cmd::kExportMorva, ids::kMorvaModule}}});
  toolBar_->addAction(Command(cmd::kConfiguration));
  toolBar_->addSeparator();
  toolBar_->addAction(Command(cmd::kAppAbout));

  logoAction_ = toolBar_->addWidget(new CLogoPicture(*toolBar_));
  const auto followToolBar = [this] {
    logoAction_->setVisible(!toolBar_->isFloating() && toolBar_->orientation() == Qt::Horizontal);
  };
  connect(toolBar_, &QToolBar::topLevelChanged, this, followToolBar);
  connect(toolBar_, &QToolBar::orientationChanged, this, followToolBar);
  addToolBar(Qt::TopToolBarArea, toolBar_);

  QAction* shown = toolBar_->toggleViewAction();
  shown->setText(QStringLiteral("&Toolbar"));
  shown->setStatusTip(StatusLineText(cmd::kViewToolBar));
  commands_[cmd::kViewToolBar] = shown;
}

void CMainFrame::CreateDialogBar() {
  dialogBarPanel_ = new QToolBar(StringTableText(ids::kDialogBar), this);
  dialogBarPanel_->setObjectName(QStringLiteral("dialogBar"));
  dialogBarPanel_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  dialogBar_ = new CTalqDialogBar(app_.Model(), app_.State(), app_.Settings(), dialogBarPanel_);
  dialogBarPanel_->addWidget(dialogBar_);
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, dialogBarPanel_);
  connect(dialogBar_, &CTalqDialogBar::DeviceStatusChanged, this, [this] {
    if (MessageTarget* document = app_.Document()->GetMessageWindow()) document->Post(msg::kDeviceStatusChanged);
  });
  connect(dialogBar_, &CTalqDialogBar::ChipCommand, this, &CMainFrame::OnChipCommand);
  connect(dialogBar_, &CTalqDialogBar::MeasuringStopped, this, &CMainFrame::OnRecordingFailed);
  dialogBar_->SetNewRecordingQuestion([this] { return ConfirmNewRecording(); });

  QAction* shown = dialogBarPanel_->toggleViewAction();
  shown->setText(QStringLiteral("Dialog Bar"));
  shown->setStatusTip(StatusLineText(cmd::kViewDialogBar));
  shown->setToolTip(ToolTipText(cmd::kViewDialogBar));
  commands_[cmd::kViewDialogBar] = shown;
}

void CMainFrame::CreateMeasurementBars() {
  CTalqDoc& document = *app_.Document();
  const MeasurementSources sources{app_.State(), app_.Settings(),
                                   [this](int channel) { return app_.Model().IsDeviceOpen(channel); },
                                   [this](int channel) { return app_.Document()->GetLastRecord(channel); }};
  for (std::size_t index = 0; index < kMeasurementBars.size(); ++index) {
    const MeasurementBarEntry& entry = kMeasurementBars[index];
    const int channel = static_cast<int>(index / 2);
    auto* bar = new QDockWidget(StringTableText(entry.title), this);
    bar->setObjectName(QString::fromLatin1(entry.objectName));
    bar->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                     QDockWidget::DockWidgetFloatable);
    CDialogEx* dialog = nullptr;
    if (index % 2 == 0) {
      measurement1_[channel] = new CVelMeasurement1Dlg(sources, bar);
      measurement1_[channel]->SetChannel(channel);
      dialog = measurement1_[channel];
    } else {
      measurement2_[channel] = new CVelMeasurement2Dlg(sources, bar);
      measurement2_[channel]->SetChannel(channel);
      dialog = measurement2_[channel];
    }
    bar->setWidget(dialog);
    document.AddDialog(dialog);
    measurementBars_[index] = bar;
    commands_[entry.id] = bar->toggleViewAction();
  }
}

void CMainFrame::CreateOscilloscopes() {
  CTalqDoc& document = *app_.Document();
  for (int channel : {0, 1}) {
    OsziContext context{document,
                        app_.State(),
                        app_.ValueCatalogue(),
                        app_.TimeBases(),
                        [this](int open) { return app_.Model().IsDeviceOpen(open); },
                        [this] { return app_.MakerMode(); },
                        [this] { return app_.Settings().MaxSampleCount; }};
    auto dialog = std::make_unique<COnlineMessungDlg>(channel, std::move(context));
    dialog->setObjectName(channel == 0 ? QStringLiteral("OscilloscopeTaliq") : QStringLiteral("OscilloscopeMorva"));
    auto profile = CTalqApp::OpenProfile();
    dialog->restoreGeometry(profile->value(OscilloscopePlacementKey(channel)).toByteArray());
    QAction* command = Command(channel == 0 ? cmd::kOscilloscopeTaliq : cmd::kOscilloscopeMorva);
    connect(dialog.get(), &COnlineMessungDlg::ShownChanged, command, &QAction::setChecked);
    document.AddDialog(dialog.get());
    showStates_.Add(channel == 0 ? &SettingsBlock::OnlineMessungDlgShowCmd_Talq : &SettingsBlock::OnlineMessungDlgShowCmd_Morva,
                    *dialog);
    oscilloscopes_[static_cast<std::size_t>(channel)] = std::move(dialog);
  }
}

QString CMainFrame::OscilloscopePlacementKey(int channel) const {
  return QStringLiteral("Dialogs/OnlineMessungDlg_%1_v%2")
      .arg(channel == 0 ? QStringLiteral("Talq") : QStringLiteral("Morva"), app_.Program().ProductVersion);
}

void CMainFrame::ShowOscilloscope(int channel) {
  COnlineMessungDlg& dialog = Oscilloscope(channel);
  dialog.ShowAndRefresh(dialog.isMinimized() ? kShowNormal : kShowShow);
  dialog.raise();
  dialog.activateWindow();
  // Chosen while shown, the checkable command unchecked itself and the dialog's state did not change.
  Command(channel == 0 ? cmd::kOscilloscopeTaliq : cmd::kOscilloscopeMorva)->setChecked(true);
}

void CMainFrame::CreateConfigDialog() {
  ConfigContext context{app_.Model(),
                        app_.State(),
                        app_.Settings(),
                        *app_.Document(),
                        app_.Streams(),
                        app_.AppLock(),
                        app_.CurrentAdapter(),
                        [this] { return app_.MakerMode(); },
                        [this] {
                          // Closed as a removed adapter is (under the application lock, and
                          // reported), so the next scan opens it again with the new clock.
                          discovery_->OnDeviceRemoved(CommonSerial(app_.CurrentAdapter().Serial()));
                          discovery_->ResetAdapterList();
                        },
                        {},
                        {},
                        {}};
  if (app_.Unattended()) {
    // Nothing waits for a person: messages go to standard error and the read offer is declined.
    context.showMessage = [](QMessageBox::Icon, const QString& text) { CTalqApp::ReportOnStandardError(text); };
    context.confirm = [](const QString&) { return false; };
    context.askReadOffer = [](const std::function<void(bool)>& answered) { answered(false); };
  }
  configDlg_ = std::make_unique<CConfigDlg>(std::move(context));
  configDlg_->restoreGeometry(CTalqApp::OpenProfile()->value(ConfigPlacementKey()).toByteArray());
  connect(configDlg_.get(), &CConfigDlg::ShownChanged, Command(cmd::kConfiguration), &QAction::setChecked);
  app_.Document()->AddDialog(configDlg_.get());
  showStates_.Add(&SettingsBlock::ConfigDlgShowCmd, *configDlg_);
}

void CMainFrame::ShowConfiguration() {
  CConfigDlg& dialog = *configDlg_;
  dialog.ShowAndRefresh(dialog.isMinimized() ? kShowNormal : kShowShow);
  dialog.raise();
  dialog.activateWindow();
  // The command's own toggle unchecks it when the dialog was already shown.
  Command(cmd::kConfiguration)->setChecked(true);
}

QString CMainFrame::ConfigPlacementKey() const {
  return QStringLiteral("Dialogs/ConfigDlg_v%1").arg(app_.Program().ProductVersion);
}

void CMainFrame::SaveDialogPlacements() {
  auto profile = CTalqApp::OpenProfile();
  for (int channel : {0, 1}) profile->setValue(OscilloscopePlacementKey(channel), Oscilloscope(channel).saveGeometry());
  profile->setValue(ConfigPlacementKey(), configDlg_->saveGeometry());
}

QWidget* CMainFrame::CommandDialog(int id) const {
  switch (id) {
    case cmd::kOscilloscopeTaliq:
      return oscilloscopes_[0].get();
    case cmd::kOscilloscopeMorva:
      return oscilloscopes_[1].get();
    case cmd::kExportTaliq:
      return exportDialogs_[0];
    case cmd::kExportMorva:
      return exportDialogs_[1];
    case cmd::kConfiguration:
      return configDlg_.get();
    case cmd::kOpenDebugWindow:
      return app_.OutputWin() ? app_.OutputWin()->Window() : nullptr;
    case cmd::kAppAbout:
      return aboutBox_.data();
    default:
      return nullptr;
  }
}

void CMainFrame::OpenDialog(const OpenableDialog& dialog) {
  if (dialog.MakerMode && !app_.MakerMode()) ToggleMakerMode();
  Command(dialog.Command)->trigger();
  if (dialog.Page) configDlg_->ShowPage(*dialog.Page);
}

void CMainFrame::AddThemeChoices(QMenu& display) {
  auto* themes = new QActionGroup(this);
  for (const auto& [theme, text] :
       {std::pair{Theme::System, "System"}, std::pair{Theme::Light, "Light"}, std::pair{Theme::Dark, "Dark"}}) {
    QAction* choice = display.addAction(QString::fromLatin1(text));
    choice->setCheckable(true);
    choice->setChecked(CurrentTheme() == theme);
    choice->setObjectName(QStringLiteral("theme_") + ThemeName(theme));
    themes->addAction(choice);
    connect(choice, &QAction::triggered, this, [theme] { ApplyTheme(theme); });
  }
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  deviceText_ = new QLabel(StringTableText(ids::kNoDevice), bar);
  deviceText_->setObjectName(QStringLiteral("deviceText"));
  deviceText_->setMinimumWidth(
      deviceText_->fontMetrics().horizontalAdvance(StringTableText(ids::kStatusAfterThemeSwitch)) + 8);
  indicatorLabel_ = new QLabel(bar);
  indicatorLabel_->setFixedSize(kIndicatorSize + 4, kIndicatorSize + 2);
  indicatorLabel_->setAlignment(Qt::AlignCenter);
  bar->addPermanentWidget(deviceText_);
  bar->addPermanentWidget(indicatorLabel_);
}

void CMainFrame::CreateDiscovery() {
  AdapterDiscovery::Hooks hooks;
  hooks.showStatus = [this](const QString& text) { SendShowStatus(text); };
  hooks.showIndicator = [this](int icon) { messages_.Send(msg::kShowIndicator, static_cast<std::uintptr_t>(icon)); };
  hooks.deviceStatusChanged = [this] { SendToDocument(msg::kDeviceStatusChanged); };
  hooks.closeAboutBox = [this] { messages_.Send(msg::kCloseAboutDlg); };
  hooks.showError = [this](const QString& text) { ShowError(text); };
  hooks.showDialog = [this] { deviceSelectDlg_->ShowCentred(); };
  discovery_ = std::make_unique<AdapterDiscovery>(app_.Model(), app_.AppLock(), app_.CurrentAdapter(), app_.State(),
                                                  app_.Settings(), std::move(hooks));
  deviceSelectDlg_ = std::make_unique<CDeviceSelectDlg>(*discovery_, this);
}

void CMainFrame::CreateView() {
  CTalqView::Outputs outputs;
  outputs.showStatus = [this](const QString& text) { SendShowStatus(text); };
  outputs.showIndicator = [this](int icon) { messages_.Post(msg::kShowIndicator, static_cast<std::uintptr_t>(icon)); };
  outputs.deviceStatusChanged = [this] { SendToDocument(msg::kDeviceStatusChanged); };
  view_ = new CTalqView(app_.Model(), app_.State(), *discovery_, *dialogBar_, app_.CurrentAdapter(), std::move(outputs),
                        this);
  setCentralWidget(view_);
  app_.Document()->AddView(view_);
}

void CMainFrame::ConnectMessages() {
  // The status text is sent, never posted, so the pointer stays valid while it is copied.
  messages_.On(msg::kShowStatus, [this](std::uintptr_t text, std::intptr_t) {
    deviceText_->setText(*reinterpret_cast<const QString*>(text));
  });
  messages_.On(msg::kShowIndicator, [this](std::uintptr_t icon, std::intptr_t) {
    indicator_ = static_cast<int>(icon);
    indicatorLabel_->setPixmap(IndicatorPixmap(indicator_));
  });
  messages_.On(msg::kCloseAboutDlg, [this](std::uintptr_t, std::intptr_t) {
    if (aboutBox_) aboutBox_->reject();
  });
}

const QPixmap& CMainFrame::IndicatorPixmap(int indicator) {
  if (indicator < 0 || indicator >= static_cast<int>(indicatorPixmaps_.size())) indicator = 0;
  QPixmap& pixmap = indicatorPixmaps_[static_cast<std::size_t>(indicator)];
  if (pixmap.isNull() && indicator != 0) {
    pixmap = ProgramIcon(QStringLiteral("indicator_%1").arg(indicator)).pixmap(kIndicatorSize, kIndicatorSize);
  }
  return pixmap;
}

void CMainFrame::SendShowStatus(const QString& text) {
  messages_.Send(msg::kShowStatus, reinterpret_cast<std::uintptr_t>(&text));
}

void CMainFrame::SendToDocument(std::string_view message) {
  if (MessageTarget* document = app_.Document()->GetMessageWindow()) document->Send(message);
}

void CMainFrame::OnChipCommand(int channel, quint8 command) {
  app_.Model().WriteRegister8(channel, chip::reg::kCmd, command);  // a failed command changes nothing
}

void CMainFrame::UpdateCommandUI() {
  CTalqModell& model = app_.Model();
  const AcquisitionState& state = app_.State();
  for (const ChipCommandEntry& entry : kChipCommands) {
    Command(entry.id)->setEnabled(model.IsDeviceOpen(entry.channel) && state.ChipType[entry.channel] != 0);
  }
  for (int level = 0; level < cmd::kDebugLevelCount; ++level) {
    Command(cmd::kDebugLevelFirst + level)->setEnabled(model.IsDeviceOpen(0));
  }
}

bool CMainFrame::DebugMenuShown() const { return debugMenu_->menuAction()->isVisible(); }

void CMainFrame::FillRecentFiles(QMenu& fileMenu) {
  const QList<QAction*> actions = fileMenu.actions();
  const qsizetype end = actions.indexOf(recentFilesEnd_);
  // The recent files sit between the separator after "Save As..." and recentFilesEnd_.
  for (qsizetype index = actions.indexOf(Command(cmd::kFileSaveAs)) + 2; index < end; ++index) {
    fileMenu.removeAction(actions[index]);
    delete actions[index];
  }
  const QStringList& entries = app_.RecentFiles().Entries();
  if (entries.isEmpty()) {
    auto* none = new QAction(QStringLiteral("Recent File"), &fileMenu);
    none->setEnabled(false);
    fileMenu.insertAction(recentFilesEnd_, none);
    return;
  }
  for (int index = 0; index < entries.size(); ++index) {
    auto* entry =
        new QAction(QStringLiteral("&%1 %2").arg(index + 1).arg(QDir::toNativeSeparators(entries[index])), &fileMenu);
    entry->setStatusTip(QStringLiteral("Opens this document."));
    connect(entry, &QAction::triggered, this, [this, index] { app_.Documents()->OnOpenRecentFile(index); });
    fileMenu.insertAction(recentFilesEnd_, entry);
  }
}

void CMainFrame::ToggleMakerMode() {
  const bool on = !app_.MakerMode();
  app_.SetMakerMode(on);
  if (COutputWin* output = app_.OutputWin()) output->Show(on ? kShowNormal : kShowHide);
  debugMenu_->menuAction()->setVisible(on);
  UpdateTitle();
  CTalqDoc& document = *app_.Document();
  document.UpdateAllDialogs(nullptr, kHintMakerMode);
  document.UpdateAllViews(nullptr, kHintMakerMode);
  raise();
  activateWindow();
  update();
}

void CMainFrame::UpdateTitle() {
  const CTalqDoc& document = *app_.Document();
  QString title = (document.IsModified() ? QStringLiteral("*") : QString()) + QString::fromStdString(document.Title()) +
                  QStringLiteral(" - ") + StringTableText(ids::kAppTitle);
  if (app_.MakerMode()) title += QLatin1String(kMakerModeSuffix);
  setWindowTitle(title);
}

void CMainFrame::ResetWindowLayout() {
  for (QToolBar* bar : {toolBar_, dialogBarPanel_}) removeToolBar(bar);
  addToolBar(Qt::TopToolBarArea, toolBar_);
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, dialogBarPanel_);
  toolBar_->show();
  dialogBarPanel_->show();

  for (QDockWidget* bar : measurementBars_) {
    removeDockWidget(bar);
    bar->setFloating(false);
  }
  QDockWidget& taliq1 = MeasurementBar(0, 1);
  QDockWidget& taliq2 = MeasurementBar(0, 2);
  addDockWidget(Qt::LeftDockWidgetArea, &taliq1);
  splitDockWidget(&taliq1, &taliq2, Qt::Horizontal);
  splitDockWidget(&taliq1, &MeasurementBar(1, 1), Qt::Vertical);
  splitDockWidget(&taliq2, &MeasurementBar(1, 2), Qt::Vertical);
  for (QDockWidget* bar : measurementBars_) bar->show();
  resizeDocks({&taliq1, &taliq2}, {kDefaultMeasurement1Width, kDefaultMeasurement2Width}, Qt::Horizontal);
}

void CMainFrame::LoadLayout() {
  auto profile = CTalqApp::OpenProfile();
  profile->beginGroup(app_.LayoutSection());
  const QByteArray state = profile->value(QStringLiteral("WindowState")).toByteArray();
  const QByteArray geometry = profile->value(QStringLiteral("WindowGeometry")).toByteArray();
  profile->endGroup();
  if (!state.isEmpty() && restoreGeometry(geometry) && restoreState(state)) return;
  resize(kDefaultWidth, kDefaultHeight);
  ResetWindowLayout();
}

void CMainFrame::SaveLayout() {
  auto profile = CTalqApp::OpenProfile();
  profile->beginGroup(app_.LayoutSection());
  profile->setValue(QStringLiteral("WindowState"), saveState());
  profile->setValue(QStringLiteral("WindowGeometry"), saveGeometry());
  profile->endGroup();
}

void CMainFrame::OnDocumentReplaced() {
  CTalqDoc& document = *app_.Document();
  document.InitialUpdateDialogs();
  view_->OnInitialUpdate();
  UpdateTitle();
}

void CMainFrame::ShowAboutBox() {
  if (aboutBox_) return;
  // Modal to the window without waiting here, so the device timers and the screenshot run go on.
  aboutBox_ = new CAboutDlg(app_.Model(), app_.State(), app_.CurrentAdapter(), app_.Program(), this);
  aboutBox_->setAttribute(Qt::WA_DeleteOnClose);
  aboutBox_->open();
}

CExportDlg* CMainFrame::ShowExportDialog(int channel) {
  auto* dialog =
      new CExportDlg(channel, app_.Streams()[channel], app_.ValueCatalogue(), app_.Settings(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  exportDialogs_[channel] = dialog;
  // The sampling timers keep running; their ticks find measuring off and record nothing, so the
  // export reads a ring that stands still. Measuring goes on afterwards as the device now allows:
  // the adapter may have gone or come back meanwhile, which stopped the sampling.
  const int wasMeasuring = app_.State().MeasurementActive.exchange(0);
  connect(dialog, &QDialog::finished, this, [this, wasMeasuring] {
    app_.State().MeasurementActive = wasMeasuring;
    if (wasMeasuring) SendToDocument(msg::kDeviceStatusChanged);
  });
  dialog->open();
  return dialog;
}

void CMainFrame::OnRecordingFailed(const QString& why) {
  const QString text = why + QStringLiteral(" Measuring stopped.");
  statusBar()->showMessage(text);
  DebugPrint("%s\r\n", qPrintable(text));
  ShowError(text);
}

void CMainFrame::OnSampleReadChanged(int channel, const QString& failure) {
  const QString text = failure.isEmpty()
                           ? QStringLiteral("Channel %1: samples are read again.").arg(QLatin1Char(channel == 0 ? 'A' : 'B'))
                           : failure;
  statusBar()->showMessage(text);
  DebugPrint("%s\r\n", qPrintable(text));
}

bool CMainFrame::ConfirmNewRecording() {
  const CStreamRingFile (&streams)[2] = app_.Streams();
  const int records = std::max(streams[0].GetRecordCount(), streams[1].GetRecordCount());
  if (records == 0 || app_.Unattended()) return true;
  const QString question = QString::asprintf(qPrintable(StringTableText(ids::kEmptyRecordingsQuestion)), records);
  return QMessageBox::question(this, StringTableText(ids::kAppTitle), question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void CMainFrame::ShowError(const QString& text) {
  if (app_.Unattended()) {
    CTalqApp::ReportOnStandardError(text);
    return;
  }
  // Not modal: the device scan that reports it goes on, and the next scan may already succeed.
  auto* box = new QMessageBox(QMessageBox::Critical, StringTableText(ids::kAppTitle), text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!app_.Documents()->SaveModified()) {
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (activated_) return;
  activated_ = true;
  showStates_.Restore();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile()) continue;
    event->acceptProposedAction();
    activateWindow();
    app_.Documents()->OpenDocumentFile(url.toLocalFile());
    return;
  }
}

void CMainFrame::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  WriteDeviceSerialNo(*CTalqApp::OpenProfile(), discovery_->PreferredSerial());
  discovery_->OnDeviceRemoved(CommonSerial(app_.CurrentAdapter().Serial()));
  SaveLayout();
  showStates_.Store();
  SaveDialogPlacements();
}
