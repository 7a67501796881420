#include "SarnixApp/shell/frame_commands.h"

#include <QActionGroup>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <array>

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/res/pictures.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/command_ids.h"
#include "SarnixApp/shell/document_commands.h"
#include "SarnixApp/shell/logo_picture.h"
#include "SarnixApp/shell/main_frame.h"
#include "SarnixApp/shell/talq_app.h"
#include "SarnixApp/shell/theme.h"

namespace {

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

QString DropDownItemText(unsigned id) { return StringTableText(id) + QStringLiteral("..."); }

}  // namespace

FrameCommands::FrameCommands(CMainFrame& frame, CTalqApp& app) : QObject(&frame), frame_(frame), app_(app) {
  CreateFileCommands();
  CreateDeviceCommands();
  CreateWindowCommands();
}

QAction* FrameCommands::Add(int id, const QString& text, const QString& iconName) {
  auto* action = new QAction(text, &frame_);
  if (!iconName.isEmpty()) action->setIcon(ProgramIcon(iconName));
  const QString statusLine = StatusLineText(static_cast<unsigned>(id));
  if (!statusLine.isEmpty()) action->setStatusTip(statusLine);
  const QString toolTip = ToolTipText(static_cast<unsigned>(id));
  if (!toolTip.isEmpty()) action->setToolTip(toolTip);
  commands_[id] = action;
  return action;
}

QAction* FrameCommands::Command(int id) const {
  const auto found = commands_.find(id);
  return found == commands_.end() ? nullptr : found->second;
}

void FrameCommands::AddBarCommand(int id, QAction& shown) {
  const QString statusLine = StatusLineText(static_cast<unsigned>(id));
  if (!statusLine.isEmpty()) shown.setStatusTip(statusLine);
  const QString toolTip = ToolTipText(static_cast<unsigned>(id));
  if (!toolTip.isEmpty()) shown.setToolTip(toolTip);
  commands_[id] = &shown;
}

void FrameCommands::CreateFileCommands() {
  DocumentCommands& documents = *app_.Documents();
  connect(Add(cmd::kFileNew, QStringLiteral("&New"), QStringLiteral("new")), &QAction::triggered, this,
          [&documents] { documents.OnFileNew(); });
  connect(Add(cmd::kFileOpen, QStringLiteral("&Open..."), QStringLiteral("open")), &QAction::triggered, this,
          [&documents] { documents.OnFileOpen(); });
  connect(Add(cmd::kFileSave, QStringLiteral("&Save"), QStringLiteral("save")), &QAction::triggered, this,
          [&documents] { documents.OnFileSave(); });
  connect(Add(cmd::kFileSaveAs, QStringLiteral("S&ave As...")), &QAction::triggered, this,
          [&documents] { documents.OnFileSaveAs(); });
  connect(Add(cmd::kAppExit, QStringLiteral("&Exit")), &QAction::triggered, &frame_, &QWidget::close);
  Command(cmd::kFileNew)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  Command(cmd::kFileOpen)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Command(cmd::kFileSave)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
}

void FrameCommands::CreateDeviceCommands() {
  connect(Add(cmd::kChooseAdapter, QStringLiteral("Choose a USB adapter...")), &QAction::triggered, &frame_,
          &CMainFrame::ChooseAdapter);
  for (const ChipCommandEntry& entry : kChipCommands) {
    connect(Add(entry.id, StringTableText(entry.text)), &QAction::triggered, this,
            [this, entry] { frame_.SendChipCommand(entry.channel, entry.command); });
  }
  // The level chooses how much the debug window is told; the chosen item is checked.
  static constexpr std::array<const char*, cmd::kDebugLevelCount> kLevelTips = {
      "The debug window is told nothing", "The debug window is told what failed or stopped",
      "... and the adapters found, opened and removed", "... and the chips identified",
      "... and the chip commands sent", "... and every batch of samples read"};
  static_assert(cmd::kDebugLevelCount == kDebugLevelMaximum + 1);
  auto* levels = new QActionGroup(this);
  for (int level = 0; level < cmd::kDebugLevelCount; ++level) {
    QAction* choice = Add(cmd::kDebugLevelFirst + level, QString::number(level));
    choice->setStatusTip(QString::fromLatin1(kLevelTips[static_cast<std::size_t>(level)]));
    choice->setCheckable(true);
    choice->setChecked(DebugLevel() == level);
    levels->addAction(choice);
    connect(choice, &QAction::triggered, this, [level] { SetDebugLevel(level); });
  }
}

void FrameCommands::CreateWindowCommands() {
  QAction* menuBarShown = Add(cmd::kViewMenuBar, QStringLiteral("&Menubar"));
  menuBarShown->setCheckable(true);
  menuBarShown->setChecked(true);
  menuBarShown->setEnabled(false);
  connect(Add(cmd::kViewResetLayout, QStringLiteral("Reset Window Layout")), &QAction::triggered, &frame_,
          &CMainFrame::ResetWindowLayout);

  for (int channel : {0, 1}) {
    QAction* show = Add(channel == 0 ? cmd::kOscilloscopeTaliq : cmd::kOscilloscopeMorva,
                        channel == 0 ? QStringLiteral("Taliq...") : QStringLiteral("Morva Module..."));
    show->setCheckable(true);
    connect(show, &QAction::triggered, this, [this, channel] { frame_.ShowOscilloscope(channel); });
    connect(Add(channel == 0 ? cmd::kExportTaliq : cmd::kExportMorva,
                channel == 0 ? QStringLiteral("Taliq...") : QStringLiteral("Morva Module...")),
            &QAction::triggered, this, [this, channel] { frame_.ShowExportDialog(channel); });
    connect(Add(channel == 0 ? cmd::kSignalCheckTaliq : cmd::kSignalCheckMorva,
                channel == 0 ? QStringLiteral("Taliq...") : QStringLiteral("Morva Module...")),
            &QAction::triggered, this, [this, channel] { frame_.ShowSignalCheck(channel); });
  }
  QAction* configuration = Add(cmd::kConfiguration, QStringLiteral("Configuration..."), QStringLiteral("configuration"));
  // The menu command and the tool-bar button are one action: it takes the button's texts.
  configuration->setStatusTip(StatusLineText(ids::kCmdConfiguration));
  configuration->setToolTip(ToolTipText(ids::kCmdConfiguration));
  configuration->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  configuration->setCheckable(true);
  connect(configuration, &QAction::triggered, &frame_, &CMainFrame::ShowConfiguration);

  QAction* openDebugWindow = Add(cmd::kOpenDebugWindow, QStringLiteral("&Open Debugging Window"));
  openDebugWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
  connect(openDebugWindow, &QAction::triggered, &frame_, &CMainFrame::ShowDebugWindow);

  connect(Add(cmd::kAppAbout, QStringLiteral("&About Sarnix..."), QStringLiteral("about")), &QAction::triggered,
          &frame_, &CMainFrame::ShowAboutBox);

  // The maker-mode key works in every window of the program.
  QAction* makerMode = Add(cmd::kMakerMode, QStringLiteral("Maker mode"));
  makerMode->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
  makerMode->setShortcutContext(Qt::ApplicationShortcut);
  connect(makerMode, &QAction::triggered, &frame_, &CMainFrame::ToggleMakerMode);
  frame_.addAction(makerMode);
}

QToolBar& FrameCommands::CreateToolBar() {
  toolBar_ = new QToolBar(StringTableText(ids::kToolbar), &frame_);
  toolBar_->setObjectName(QStringLiteral("toolBar"));
  toolBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  toolBar_->setIconSize(QSize(32, 32));
  for (int id : {cmd::kFileNew, cmd::kFileOpen, cmd::kFileSave}) toolBar_->addAction(Command(id));
  toolBar_->addSeparator();

  const auto addDropDown = [this](int id, const QString& icon, std::array<std::pair<int, unsigned>, 2> items) {
    auto* menu = new QMenu(&frame_);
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

  QAction* shown = toolBar_->toggleViewAction();
  shown->setText(QStringLiteral("&Toolbar"));
  AddBarCommand(cmd::kViewToolBar, *shown);
  return *toolBar_;
}

void FrameCommands::CreateMenus(QMenuBar& menuBar) {
  fileMenu_ = menuBar.addMenu(QStringLiteral("&File"));
  for (int id : {cmd::kFileNew, cmd::kFileOpen, cmd::kFileSave, cmd::kFileSaveAs}) fileMenu_->addAction(Command(id));
  fileMenu_->addSeparator();
  recentFilesEnd_ = fileMenu_->addSeparator();
  fileMenu_->addAction(Command(cmd::kAppExit));
  connect(fileMenu_, &QMenu::aboutToShow, this, &FrameCommands::FillRecentFiles);

  QMenu* view = menuBar.addMenu(QStringLiteral("&View"));
  for (int id : {cmd::kViewMenuBar, cmd::kViewToolBar, cmd::kViewDialogBar}) view->addAction(Command(id));
  QMenu* dialogs = view->addMenu(QStringLiteral("Dialogs"));
  for (int id : {cmd::kViewMeasurement1Taliq, cmd::kViewMeasurement2Taliq, cmd::kViewMeasurement1Morva,
                 cmd::kViewMeasurement2Morva}) {
    dialogs->addAction(Command(id));
  }
  view->addSeparator();
  view->addAction(Command(cmd::kViewResetLayout));
  AddThemeChoices(*view->addMenu(QStringLiteral("Display")));

  QMenu* communication = menuBar.addMenu(QStringLiteral("Communication"));
  communication->addAction(Command(cmd::kChooseAdapter));
  communication->addSeparator();
  QMenu* taliq = communication->addMenu(QStringLiteral("Taliq - Commands"));
  QMenu* morva = communication->addMenu(QStringLiteral("Morva Module - Commands"));
  for (const ChipCommandEntry& entry : kChipCommands) {
    (entry.channel == 0 ? taliq : morva)->addAction(Command(entry.id));
  }
  connect(communication, &QMenu::aboutToShow, this, &FrameCommands::UpdateEnabling);

  QMenu* extras = menuBar.addMenu(QStringLiteral("Extras"));
  QMenu* oscilloscope = extras->addMenu(ProgramIcon(QStringLiteral("oscilloscope")), QStringLiteral("Oscilloscope"));
  oscilloscope->addAction(Command(cmd::kOscilloscopeTaliq));
  oscilloscope->addAction(Command(cmd::kOscilloscopeMorva));
  QMenu* exportMenu = extras->addMenu(ProgramIcon(QStringLiteral("export")), QStringLiteral("Export..."));
  exportMenu->addAction(Command(cmd::kExportTaliq));
  exportMenu->addAction(Command(cmd::kExportMorva));
  QMenu* signalCheck = extras->addMenu(QStringLiteral("Signal Check"));
  signalCheck->addAction(Command(cmd::kSignalCheckTaliq));
  signalCheck->addAction(Command(cmd::kSignalCheckMorva));
  extras->addSeparator();
  extras->addAction(Command(cmd::kConfiguration));

  debugMenu_ = menuBar.addMenu(QStringLiteral("Debug"));
  QMenu* levels = debugMenu_->addMenu(QStringLiteral("Debug Level"));
  for (int level = 0; level < cmd::kDebugLevelCount; ++level) levels->addAction(Command(cmd::kDebugLevelFirst + level));
  debugMenu_->addAction(Command(cmd::kOpenDebugWindow));
  connect(debugMenu_, &QMenu::aboutToShow, this, &FrameCommands::UpdateEnabling);
  ShowDebugMenu(app_.MakerMode());

  QMenu* help = menuBar.addMenu(QStringLiteral("&Help"));
  help->addAction(Command(cmd::kAppAbout));
}

void FrameCommands::AddThemeChoices(QMenu& display) {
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

void FrameCommands::FillRecentFiles() {
  QMenu& fileMenu = *fileMenu_;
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

void FrameCommands::UpdateEnabling() {
  CTalqModell& model = app_.Model();
  const AcquisitionState& state = app_.State();
  for (const ChipCommandEntry& entry : kChipCommands) {
    Command(entry.id)->setEnabled(model.IsDeviceOpen(entry.channel) && state.ChipType[entry.channel] != 0);
  }
  for (int level = 0; level < cmd::kDebugLevelCount; ++level) {
    Command(cmd::kDebugLevelFirst + level)->setEnabled(model.IsDeviceOpen(0));
  }
}

void FrameCommands::ShowDebugMenu(bool shown) { debugMenu_->menuAction()->setVisible(shown); }
