// The file commands of the single document: New, Open, the recent files, Save and Save As, with
// the questions they ask (save changes, save an earlier-version document in the new format).
// The questions and file dialogs are DocumentPrompts, so tests answer them without windows.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/shell/app_settings.h"
#include "SarnixApp/shell/document_recovery.h"
#include "SarnixApp/shell/recent_file_list.h"

class QWidget;

struct DocumentPrompts {
  // "Save changes to …?": Yes, No or Cancel.
  std::function<QMessageBox::StandardButton(const QString& documentTitle)> askSaveChanges;
  // The earlier-version warning before a save; true to save.
  std::function<bool()> confirmEarlierVersionSave;
  std::function<void(const QString& text)> showError;
  // A file to open or to save to, starting in `directory`; empty when cancelled.
  std::function<QString(const QString& directory)> chooseOpenPath;
  std::function<QString(const QString& directory, const QString& suggestedName)> chooseSavePath;
  // A document kept when the program was ended by a signal: Yes opens it, No discards it, any
  // other answer keeps it for a later start.
  std::function<QMessageBox::StandardButton(const QString& documentTitle)> offerRecovery;
};

// Message boxes and file dialogs over the window that `parent` returns when asked.
DocumentPrompts StandardDocumentPrompts(std::function<QWidget*()> parent);
// For a run nobody watches: errors go to `report`, questions get the answer that changes no file
// (No; a kept document stays for a later start), and no file is chosen.
DocumentPrompts UnattendedDocumentPrompts(std::function<void(const QString& text)> report);

class DocumentCommands {
 public:
  // `documentReplaced` runs after every New and every Open, successful or not, so the windows
  // read the document again.
  DocumentCommands(CTalqDoc& document, SettingsBlock& settings, RecentFileList& recentFiles, DocumentPrompts prompts,
                   std::function<void()> documentReplaced);

  // File New: asks to save changes first; false when the user cancelled.
  bool OnFileNew();
  // File Open: the file dialog; choosing the open document's own file reads it again from disk.
  void OnFileOpen();
  // A recent-file entry; an entry that cannot be opened leaves the list.
  void OnOpenRecentFile(int index);
  bool OnFileSave();
  bool OnFileSaveAs();

  // Asks to save changes, then opens the file; on failure says why. True when it was opened.
  bool OpenDocumentFile(const QString& path);
  // New-document values without asking (start-up).
  void NewDocument();
  // Before the document is replaced or the program ends: Yes saves, No discards, Cancel keeps
  // everything as it is (false).
  bool SaveModified();
  // The program ends without asking (a signal): unsaved changes go to `recovery`. False when they
  // could not be kept; the error is shown.
  bool KeepForRecovery(const DocumentRecovery& recovery);
  // Start-up: offers a kept document; true when it was opened.
  bool OfferRecovery(const DocumentRecovery& recovery);

 private:
  bool IsOpenDocument(const QString& path) const;
  // Reads the file into the document; on failure says why. The windows read the document again.
  bool LoadDocumentFile(const QString& path);
  // Saves under `path` after the earlier-version question; says why when it fails.
  bool DoSave(const QString& path);
  void RememberDirectory(const QString& path);

  CTalqDoc& document_;
  SettingsBlock& settings_;
  RecentFileList& recentFiles_;
  const DocumentPrompts prompts_;
  const std::function<void()> documentReplaced_;
};
