/*
 * Builds the main window and connects it to the application's model, state, settings and document.
 * The constructor's order matters: the commands come first, then the tool bars, the dock layout
 * and the measurement bars; the menus follow, since they hold the bars' show commands, and the
 * saved layout is restored last. Worker and discovery reports arrive as messages on messages_ or
 * as document handlers, and they end in the status bar, the message line or error boxes. OnDestroy
 * stores the adapter serial, the layout, the dialogs' show states and their placements, guarded so
 * it does this once. The destructor then frees the dialogs and clears the document's handlers.
 */
#include "SarnixApp/shell/main_frame.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "SarnixApp/acquisition/oszi_document_source.h"
#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/analysis/window/signal_check_dlg.h"
#include "SarnixApp/config/config_dlg.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/displays/vel_measurement1_dlg.h"
#include "SarnixApp/displays/vel_measurement2_dlg.h"
#include "SarnixApp/export/export_dlg.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/scope/online_messung_dlg.h"
#include "SarnixApp/shell/about_dlg.h"
#include "SarnixApp/shell/command_ids.h"
#include "SarnixApp/shell/document_commands.h"
#include "SarnixApp/shell/frame_commands.h"
#include "SarnixApp/shell/frame_status_bar.h"
#include "SarnixApp/shell/output_win.h"
#include "SarnixApp/shell/talq_app.h"
#include "SarnixApp/shell/talq_dialog_bar.h"
#include "SarnixApp/shell/talq_view.h"

namespace {

// A command id, the string-table id of the bar's title, and the object name under which the bar's
// place is stored in the window state.
struct MeasurementBarEntry {
  int id;
  unsigned title;
  const char* objectName;
};

// In the order of FrameDockLayout::Bar: channel 0 bars 1 and 2, then channel 1.
constexpr std::array<MeasurementBarEntry, 4> kMeasurementBars = {{
    {cmd::kViewMeasurement1Taliq, ids::kMeasurement1Taliq, "Measurement1Taliq"},
    {cmd::kViewMeasurement2Taliq, ids::kMeasurement2Taliq, "Measurement2Taliq"},
    {cmd::kViewMeasurement1Morva, ids::kMeasurement1Morva, "Measurement1Morva"},
    {cmd::kViewMeasurement2Morva, ids::kMeasurement2Morva, "Measurement2Morva"},
}};

}  // namespace

// status_ is set before the one-second timer first fires. discovery_ and dialogBar_ exist before
// CreateView, which takes both.
CMainFrame::CMainFrame(CTalqApp& app) : app_(app), showStates_(app.Settings()) {
  setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks);
  setAcceptDrops(true);
  commands_ = new FrameCommands(*this, app_);
  QToolBar& toolBar = commands_->CreateToolBar();
  addToolBar(Qt::TopToolBarArea, &toolBar);
  CreateDialogBar();
  docks_ = std::make_unique<FrameDockLayout>(*this, toolBar, *dialogBarPanel_);
  CreateMeasurementBars();
  CreateOscilloscopes();
  commands_->CreateMenus(*menuBar());  // after the bars, whose show commands the View menu holds
  status_ = new FrameStatusBar(*statusBar());
  // The gaps of the recording change on the workers' threads; a look once a second is enough.
  auto* lostSamples = new QTimer(this);
  connect(lostSamples, &QTimer::timeout, this, [this] {
    const AcquisitionState& state = app_.State();
    status_->ShowLostSamples(state.LostSamples[0], state.LostSamples[1]);
  });
  // Every 1000 ms the counts are read from the shared acquisition state.
  lostSamples->start(1000);
  CreateDiscovery();
  CreateConfigDialog();
  CreateView();
  ConnectMessages();
  // Comes after every bar and tool bar exists with its object name, because restoreState can place
  // only widgets that have already been added.
  docks_->Load(*CTalqApp::OpenProfile(), app_.LayoutSection());
  // Each handler captures `this`, and the destructor clears all three.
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
  // Clearing the handlers stops the document from calling lambdas that hold this window once it is
  // gone.
  if (CTalqDoc* document = app_.Document()) {
    document->SetTitleChangedHandler({});
    document->SetRecordingFailedHandler({});
    document->SetSampleReadHandler({});
  }
}

void CMainFrame::CreateDialogBar() {
  dialogBarPanel_ = new QToolBar(StringTableText(ids::kDialogBar), this);
  dialogBarPanel_->setObjectName(QStringLiteral("dialogBar"));
  dialogBarPanel_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  dialogBar_ = new CTalqDialogBar(app_.Model(), app_.State(), app_.Settings(), dialogBarPanel_);
  dialogBarPanel_->addWidget(dialogBar_);
  // The break puts the dialog bar on its own row below the tool bar.
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, dialogBarPanel_);
  // Posts, rather than sends, to the document's message window, and only when the document has
  // one.
  connect(dialogBar_, &CTalqDialogBar::DeviceStatusChanged, this, [this] {
    if (MessageTarget* document = app_.Document()->GetMessageWindow()) document->Post(msg::kDeviceStatusChanged);
  });
  connect(dialogBar_, &CTalqDialogBar::ChipCommand, this, &CMainFrame::SendChipCommand);
  connect(dialogBar_, &CTalqDialogBar::MeasuringStopped, this, &CMainFrame::OnRecordingFailed);
  connect(dialogBar_, &CTalqDialogBar::ChannelLost, this, &CMainFrame::Tell);
  dialogBar_->SetNewRecordingQuestion([this] { return ConfirmNewRecording(); });

  // The bar's own toggle action becomes the View command, so it shows and hides the bar and stays
  // in step with it.
  QAction* shown = dialogBarPanel_->toggleViewAction();
  shown->setText(QStringLiteral("Dialog Bar"));
  commands_->AddBarCommand(cmd::kViewDialogBar, *shown);
}

// Needs docks_ and commands_ first. Both measurement sources are lambdas, so each query reads the
// model and the document at that moment.
void CMainFrame::CreateMeasurementBars() {
  CTalqDoc& document = *app_.Document();
  const MeasurementSources sources{app_.State(), app_.Settings(),
                                   [this](int channel) { return app_.Model().IsDeviceOpen(channel); },
                                   [this](int channel) { return app_.Document()->GetLastRecord(channel); }};
  for (std::size_t index = 0; index < kMeasurementBars.size(); ++index) {
    const MeasurementBarEntry& entry = kMeasurementBars[index];
    // Index 3 gives channel 1 and an odd index, so a measurement 2 dialog. That is Bar(1, 2), at 1
    // × 2 + 2 − 1 = 3.
    const int channel = static_cast<int>(index / 2);
    CDialogEx* dialog = nullptr;
    if (index % 2 == 0) {
      measurement1_[channel] = new CVelMeasurement1Dlg(sources);
      measurement1_[channel]->SetChannel(channel);
      dialog = measurement1_[channel];
    } else {
      measurement2_[channel] = new CVelMeasurement2Dlg(sources);
      measurement2_[channel]->SetChannel(channel);
      dialog = measurement2_[channel];
    }
    QDockWidget& bar =
        docks_->AddMeasurementBar(StringTableText(entry.title), QString::fromLatin1(entry.objectName), *dialog);
    document.AddDialog(dialog);
    commands_->AddBarCommand(entry.id, *bar.toggleViewAction());
  }
}

// One oscilloscope per channel. ShownChanged keeps the checkable command in step with the dialog,
// and showStates_ brings back its shown state on the first show.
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
    auto dialog =
        std::make_unique<COnlineMessungDlg>(channel, std::make_unique<OsziDocumentSource>(channel, std::move(context)));
    dialog->setObjectName(channel == 0 ? QStringLiteral("OscilloscopeTaliq") : QStringLiteral("OscilloscopeMorva"));
    auto profile = CTalqApp::OpenProfile();
    // When the key is absent the array is empty and restoreGeometry rejects it.
    dialog->restoreGeometry(profile->value(OscilloscopePlacementKey(channel)).toByteArray());
    QAction* command = Command(channel == 0 ? cmd::kOscilloscopeTaliq : cmd::kOscilloscopeMorva);
    connect(dialog.get(), &COnlineMessungDlg::ShownChanged, command, &QAction::setChecked);
    document.AddDialog(dialog.get());
    showStates_.Add(channel == 0 ? &SettingsBlock::OnlineMessungDlgShowCmd_Talq : &SettingsBlock::OnlineMessungDlgShowCmd_Morva,
                    *dialog);
    oscilloscopes_[static_cast<std::size_t>(channel)] = std::move(dialog);
  }
}

// The key carries the product version, so placements stored under another version are not read
// back.
QString CMainFrame::OscilloscopePlacementKey(int channel) const {
  return QStringLiteral("Dialogs/OnlineMessungDlg_%1_v%2")
      .arg(channel == 0 ? QStringLiteral("Talq") : QStringLiteral("Morva"), app_.Program().ProductVersion);
}

// A minimized dialog is shown normally again; otherwise it is only shown.
void CMainFrame::ShowOscilloscope(int channel) {
  COnlineMessungDlg& dialog = Oscilloscope(channel);
  dialog.ShowAndRefresh(dialog.isMinimized() ? kShowNormal : kShowShow);
  dialog.raise();
  dialog.activateWindow();
  // Chosen while shown, the checkable command unchecked itself and the dialog's state did not change.
  Command(channel == 0 ? cmd::kOscilloscopeTaliq : cmd::kOscilloscopeMorva)->setChecked(true);
}

// Needs discovery_, which the clock-change callback uses.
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
  // Without this, the three fields stay empty as given above.
  if (app_.Unattended()) {
    // Nothing waits for a person: messages go to standard error and the read offer is declined.
    context.showMessage = [](QMessageBox::Icon, const QString& text) { CTalqApp::ReportOnStandardError(text); };
    context.confirm = [](const QString&) { return false; };
    context.askReadOffer = [](const std::function<void(bool)>& answered) { answered(false); };
  }
  configDlg_ = std::make_unique<CConfigDlg>(std::move(context));
  configDlg_->restoreGeometry(CTalqApp::OpenProfile()->value(ConfigPlacementKey()).toByteArray());
  // Keeps the Configuration command checked exactly while the dialog is shown.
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

// Writes under the same keys the creators read, for both oscilloscopes and the configuration
// dialog.
void CMainFrame::SaveDialogPlacements() {
  auto profile = CTalqApp::OpenProfile();
  for (int channel : {0, 1}) profile->setValue(OscilloscopePlacementKey(channel), Oscilloscope(channel).saveGeometry());
  profile->setValue(ConfigPlacementKey(), configDlg_->saveGeometry());
}

// The open dialog behind a command, or null. The export and signal-check slots stay null until
// those windows are first opened.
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
    case cmd::kSignalCheckTaliq:
      return signalChecks_[0];
    case cmd::kSignalCheckMorva:
      return signalChecks_[1];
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

// Maker mode is switched on before the command is triggered, so maker-only pages exist when
// ShowPage runs.
void CMainFrame::OpenDialog(const OpenableDialog& dialog) {
  if (dialog.MakerMode && !app_.MakerMode()) ToggleMakerMode();
  Command(dialog.Command)->trigger();
  if (dialog.Page) configDlg_->ShowPage(*dialog.Page);
}

void CMainFrame::CreateDiscovery() {
  AdapterDiscovery::Hooks hooks;
  hooks.showStatus = [this](const QString& text) { SendShowStatus(text); };
  // Sent synchronously here, while the view's indicator hook posts.
  hooks.showIndicator = [this](int icon) { messages_.Send(msg::kShowIndicator, static_cast<std::uintptr_t>(icon)); };
  hooks.deviceStatusChanged = [this] { SendToDocument(msg::kDeviceStatusChanged); };
  hooks.closeAboutBox = [this] { messages_.Send(msg::kCloseAboutDlg); };
  hooks.showError = [this](const QString& text) { ShowError(text); };
  // deviceSelectDlg_ is created after discovery_, since it takes *discovery_. The hook reads it
  // only when it is called.
  hooks.showDialog = [this] { deviceSelectDlg_->ShowCentred(); };
  discovery_ = std::make_unique<AdapterDiscovery>(app_.Model(), app_.AppLock(), app_.CurrentAdapter(), app_.State(),
                                                  app_.Settings(), std::move(hooks));
  // Passes on the adapter the application was told to require.
  discovery_->RequireAdapter(app_.RequiredAdapter());
  deviceSelectDlg_ = std::make_unique<CDeviceSelectDlg>(*discovery_, this);
}

void CMainFrame::CreateView() {
  CTalqView::Outputs outputs;
  outputs.showStatus = [this](const QString& text) { SendShowStatus(text); };
  // Posted, not sent, unlike the discovery hooks.
  outputs.showIndicator = [this](int icon) { messages_.Post(msg::kShowIndicator, static_cast<std::uintptr_t>(icon)); };
  outputs.deviceStatusChanged = [this] { SendToDocument(msg::kDeviceStatusChanged); };
  view_ = new CTalqView(app_.Model(), app_.State(), *discovery_, *dialogBar_, app_.CurrentAdapter(), std::move(outputs),
                        this);
  setCentralWidget(view_);
  // The view only paints background: hidden, it leaves the whole window to the bars, which then
  // share the room as the window grows.
  view_->hide();
  app_.Document()->AddView(view_);
}

void CMainFrame::ConnectMessages() {
  // The status text is sent, never posted, so the pointer stays valid while it is copied.
  messages_.On(msg::kShowStatus, [this](std::uintptr_t text, std::intptr_t) {
    // `text` carries the address of a QString from SendShowStatus.
    status_->SetDeviceText(*reinterpret_cast<const QString*>(text));
  });
  messages_.On(msg::kShowIndicator,
               [this](std::uintptr_t icon, std::intptr_t) { status_->SetIndicator(static_cast<int>(icon)); });
  messages_.On(msg::kCloseAboutDlg, [this](std::uintptr_t, std::intptr_t) {
    if (aboutBox_) aboutBox_->reject();
  });
}

// Passes the address of `text`. This is valid only because the send completes before this function
// returns.
void CMainFrame::SendShowStatus(const QString& text) {
  messages_.Send(msg::kShowStatus, reinterpret_cast<std::uintptr_t>(&text));
}

// Does nothing when the document has no message window.
void CMainFrame::SendToDocument(std::string_view message) {
  if (MessageTarget* document = app_.Document()->GetMessageWindow()) document->Send(message);
}

// On the channel's worker, as every chip action: the window never waits for the bus, and the
// command never lands in the middle of an EEPROM sequence on the same chip.
void CMainFrame::SendChipCommand(int channel, quint8 command) {
  // Channel 0 is named 'A', any other 'B'.
  const char name = channel == 0 ? 'A' : 'B';
  CTalqModell& model = app_.Model();
  // Shared by both lambdas: the work stores the result and the completion reads it. Starting as
  // kOk, it reads as sent if the work never wrote it.
  auto status = std::make_shared<d2xx::Status>(d2xx::kOk);
  const bool started = configDlg_->Channel(channel).Run(
      this,
      [&model, channel, command, status](const CChipChannel::Progress&) {
        *status = model.WriteRegister8(channel, chip::reg::kCmd, command);
      },
      [this, name, channel, command, status] {
        // For channel 1 and command 0x05, a success prints "Channel B: command 0x05 sent".
        DebugPrintAt(kDebugCommands, "Channel %c: command 0x%02X %s\r\n", name, command,
                     *status == d2xx::kOk ? "sent" : app_.Model().ErrorText(channel, *status).c_str());
      });
  // Run returns false while the channel is busy. The command is then dropped and the user is told.
  if (!started) Tell(QStringLiteral("Channel %1 is busy with another chip action: the command was not sent.").arg(name));
}

void CMainFrame::ChooseAdapter() { discovery_->ShowDialog(); }

void CMainFrame::ShowDebugWindow() {
  if (COutputWin* output = app_.OutputWin()) output->Show(kShowNormal);
}

void CMainFrame::UpdateCommandUI() { commands_->UpdateEnabling(); }

QAction* CMainFrame::Command(int id) const { return commands_->Command(id); }

QMenu* CMainFrame::DebugMenu() const { return commands_->DebugMenu(); }

bool CMainFrame::DebugMenuShown() const { return DebugMenu()->menuAction()->isVisible(); }

QString CMainFrame::DeviceText() const { return status_->DeviceText(); }

int CMainFrame::Indicator() const { return status_->Indicator(); }

QString CMainFrame::LostSamplesText() const { return status_->LostSamplesText(); }

// The debug window, the Debug menu, the title and all dialogs and views follow the new mode. The
// window is then raised again, since showing the debug window can take the focus.
void CMainFrame::ToggleMakerMode() {
  const bool on = !app_.MakerMode();
  app_.SetMakerMode(on);
  if (COutputWin* output = app_.OutputWin()) output->Show(on ? kShowNormal : kShowHide);
  commands_->ShowDebugMenu(on);
  UpdateTitle();
  CTalqDoc& document = *app_.Document();
  document.UpdateAllDialogs(nullptr, kHintMakerMode);
  document.UpdateAllViews(nullptr, kHintMakerMode);
  raise();
  activateWindow();
  update();
}

// A modified document titled "run1" gives "*run1 - " followed by the application title, and the
// maker-mode suffix when that mode is on.
void CMainFrame::UpdateTitle() {
  const CTalqDoc& document = *app_.Document();
  QString title = (document.IsModified() ? QStringLiteral("*") : QString()) + QString::fromStdString(document.Title()) +
                  QStringLiteral(" - ") + StringTableText(ids::kAppTitle);
  if (app_.MakerMode()) title += QLatin1String(kMakerModeSuffix);
  setWindowTitle(title);
}

void CMainFrame::ResetWindowLayout() { docks_->Reset(); }

// Dialogs first, then the view, then the title, which reads the new document's name.
void CMainFrame::OnDocumentReplaced() {
  CTalqDoc& document = *app_.Document();
  document.InitialUpdateDialogs();
  view_->OnInitialUpdate();
  UpdateTitle();
}

void CMainFrame::ShowAboutBox() {
  // A second request while the box is open does nothing.
  if (aboutBox_) return;
  // Modal to the window without waiting here, so the device timers and the screenshot run go on.
  aboutBox_ = new CAboutDlg(app_.Model(), app_.State(), app_.CurrentAdapter(), app_.Program(), this);
  aboutBox_->setAttribute(Qt::WA_DeleteOnClose);
  aboutBox_->open();
}

void CMainFrame::ShowSignalCheck(int channel) {
  // Created once per channel and reused; later calls only show and raise it.
  if (!signalChecks_[channel]) {
    // What the report says of the device: nothing here reads the chip, so the configuration is
    // the document's image and the chip the one identified last.
    auto describe = [this, channel] {
      // Channel 1 reports "Morva module" once a chip type is known and is empty otherwise; channel
      // 0 names its chip type.
      const auto type = static_cast<chip::ChipType>(app_.State().ChipType[channel].load());
      const DocumentData& data = app_.Document()->Data();
      return analysis::CheckReportHeader{
          .adapterSerial = app_.Model().OpenAdapterSerial(),
          .chip = std::string(channel == 1 ? (type != chip::kChipUnknown ? "Morva module" : "") : chip::ChipTypeName(type)),
          .channel = {},  // the window names its channel and the time of the check
          .date = {},
          .eeprom = analysis::ConfigurationWords(channel == 0 ? data.TalqConfig : data.MorvaConfig)};
    };
    signalChecks_[channel] = new analysis::CSignalCheckDlg(channel, app_.Streams()[channel], app_.State(), describe, this);
  }
  signalChecks_[channel]->show();
  signalChecks_[channel]->raise();
}

// Each call opens a new dialog, which deletes itself on close.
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
  // The same text goes to the message line, the debug output and an error box.
  const QString text = why + QStringLiteral(" Measuring stopped.");
  Tell(text);
  ShowError(text);
}

// An empty failure means reading works again. For channel 1 that gives "Channel B: samples are
// read again.", and the dialog bar is told reading succeeded.
void CMainFrame::OnSampleReadChanged(int channel, const QString& failure) {
  const QString text = failure.isEmpty()
                           ? QStringLiteral("Channel %1: samples are read again.").arg(QLatin1Char(channel == 0 ? 'A' : 'B'))
                           : failure;
  Tell(text);
  dialogBar_->OnSampleReadChanged(channel, failure.isEmpty());
}

// The message line, plus the debug output at the failures level.
void CMainFrame::Tell(const QString& text) {
  status_->ShowMessage(text);
  DebugPrintAt(kDebugFailures, "%s\r\n", qPrintable(text));
}

bool CMainFrame::ConfirmNewRecording() {
  const CStreamRingFile (&streams)[2] = app_.Streams();
  // The larger count of the two channels decides. With A at 0 and B at 12, the question is asked
  // with 12.
  const int records = std::max(streams[0].GetRecordCount(), streams[1].GetRecordCount());
  // No recordings, or no one to ask, means yes without a question.
  if (records == 0 || app_.Unattended()) return true;
  const QString question = QString::asprintf(qPrintable(StringTableText(ids::kEmptyRecordingsQuestion)), records);
  // No is the default button, so a plain Enter keeps the recordings.
  return QMessageBox::question(this, StringTableText(ids::kAppTitle), question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

// When unattended, the text goes to standard error and no box is opened.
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
  // If saving is declined or fails, the close is ignored and the window stays open.
  if (!app_.Documents()->SaveModified()) {
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show restores the dialogs' stored shown states.
  if (activated_) return;
  activated_ = true;
  showStates_.Restore();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Accepts any drag that carries URLs; the drop then looks for a local file.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  // Only the first local file is opened. Non-local URLs are skipped, and a drop with no local file
  // is not accepted.
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile()) continue;
    event->acceptProposedAction();
    activateWindow();
    app_.Documents()->OpenDocumentFile(url.toLocalFile());
    return;
  }
}

void CMainFrame::OnDestroy() {
  // Guards against a second call, which would store everything again.
  if (destroyed_) return;
  destroyed_ = true;
  // Stored before the adapter is closed below.
  WriteDeviceSerialNo(*CTalqApp::OpenProfile(), discovery_->PreferredSerial());
  // The program closes the adapter itself: measuring ends without a reason to tell.
  disconnect(dialogBar_, &CTalqDialogBar::MeasuringStopped, this, &CMainFrame::OnRecordingFailed);
  disconnect(dialogBar_, &CTalqDialogBar::ChannelLost, this, &CMainFrame::Tell);
  // Closes the adapter after the disconnects above, so the measuring stop this causes is not
  // reported.
  discovery_->OnDeviceRemoved(CommonSerial(app_.CurrentAdapter().Serial()));
  // The layout, the dialogs' show states and their placements are stored last, while all of them
  // still exist.
  docks_->Save(*CTalqApp::OpenProfile(), app_.LayoutSection());
  showStates_.Store();
  SaveDialogPlacements();
}
