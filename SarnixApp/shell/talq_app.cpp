/*
 * Runs the program's start-up and exit. InitInstance reads the profile, applies the saved theme
 * and loads the bridge libraries and settings. It then builds the output window, the document, the
 * document commands on that document and the main frame, and opens a start document. ExitInstance
 * tears these down again and writes the theme, settings and recent files back only when
 * settingsRead_ shows they were read, so a start-up that ended early never writes its defaults
 * over the profile.
 */
#include "SarnixApp/shell/talq_app.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cstdio>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/shell/document_commands.h"
#include "SarnixApp/shell/main_frame.h"
#include "SarnixApp/shell/output_win.h"
#include "SarnixApp/shell/theme.h"

CTalqApp::CTalqApp() = default;

// ExitInstance can run here a second time after an explicit call; the frame, output window and
// settings steps are guarded by nulled pointers and by settingsRead_.
CTalqApp::~CTalqApp() { ExitInstance(); }

std::unique_ptr<QSettings> CTalqApp::OpenProfile() {
  return std::make_unique<QSettings>(QLatin1String(kSettingsOrganisation), QLatin1String(kSettingsApplication));
}

QString CTalqApp::LayoutSection() const {
  // With a ProductVersion of "2.1" this gives "<application>_v2.1", so each version keeps its own
  // layout and theme entries.
  return QStringLiteral("%1_v%2").arg(QLatin1String(kSettingsApplication), program_.ProductVersion);
}

bool CTalqApp::InitInstance(const QString& documentPath) {
  auto profile = OpenProfile();
  recentFiles_.Read(*profile);

  program_ = SarnixProgramInfo();
  ApplyTheme(ThemeFromName(profile->value(LayoutSection() + QStringLiteral("/Theme")).toString()));
  QCoreApplication::instance()->installEventFilter(&wheelNeedsFocus_);

  // Returning here leaves settingsRead_ false, so the exit that follows writes nothing back to the
  // profile.
  if (model_.LoadBridgeLibraries() != d2xx::kOk) return false;

  settings_ = ReadSettings(*profile);
  const std::string serial = ReadDeviceSerialNo(*profile);
  // Copies at most one byte fewer than the field holds, so the last byte keeps the zero from
  // currentAdapter_{} and the serial stays terminated; a longer serial is cut short.
  std::copy_n(serial.begin(), std::min(serial.size(), sizeof currentAdapter_.SerialNumber - 1),
              currentAdapter_.SerialNumber);
  settingsRead_ = true;

  outputWin_ = std::make_unique<COutputWin>(settings_);
  outputWin_->Start();

  valueCatalogue_ = BuildValueCatalogue();
  timeBases_ = BuildTimeBaseList();

  document_ = std::make_unique<CTalqDoc>(model_, streams_, settings_, state_);
  // Unattended prompts report on standard error; attended ones fetch the frame through a lambda,
  // because frame_ is created only after the commands.
  documentCommands_ =
      std::make_unique<DocumentCommands>(*document_, settings_, recentFiles_,
                                         unattended_ ? UnattendedDocumentPrompts(&ReportOnStandardError)
                                                     : StandardDocumentPrompts([this] { return frame_.get(); }),
                                         [this] { DocumentReplaced(); });
  frame_ = std::make_unique<CMainFrame>(*this);
  OpenStartDocument(documentPath);

  if (!document_->CreateMessageWindow()) return false;

  frame_->show();
  return true;
}

void CTalqApp::ReportOnStandardError(const QString& text) { std::fprintf(stderr, "SarnixApp: %s\n", qPrintable(text)); }

DocumentRecovery CTalqApp::Recovery() { return DocumentRecovery(QFileInfo(OpenProfile()->fileName()).absolutePath()); }

void CTalqApp::KeepUnsavedDocument() {
  if (documentCommands_) documentCommands_->KeepForRecovery(Recovery());
}

void CTalqApp::OpenStartDocument(const QString& documentPath) {
  if (documentCommands_->OfferRecovery(Recovery())) return;
  QString path = documentPath;
  // Only a regular file: a FIFO in the list would hold up every start.
  if (path.isEmpty() && !recentFiles_.Entries().isEmpty() && QFileInfo(recentFiles_.Entries().first()).isFile()) {
    path = recentFiles_.Entries().first();
  }
  // A document that cannot be opened is reported and the program starts with a new one.
  if (path.isEmpty() || !documentCommands_->OpenDocumentFile(path)) documentCommands_->NewDocument();
}

void CTalqApp::DocumentReplaced() {
  if (frame_) frame_->OnDocumentReplaced();
}

void CTalqApp::ExitInstance() {
  if (frame_) {
    frame_->OnDestroy();
    frame_.reset();
  }
  documentCommands_.reset();
  document_.reset();

  auto profile = OpenProfile();
  // Skipped after a start-up that never read settings, so the stored theme is not replaced by the
  // default one.
  if (settingsRead_) profile->setValue(LayoutSection() + QStringLiteral("/Theme"), ThemeName(CurrentTheme()));
  for (auto& stream : streams_) stream.Close();
  model_.UnloadBridgeLibraries();
  if (outputWin_) {
    outputWin_->End();
    outputWin_.reset();
  }
  if (settingsRead_) {
    WriteSettings(*profile, settings_);
    recentFiles_.Write(*profile);
    settingsRead_ = false;
  }
}
