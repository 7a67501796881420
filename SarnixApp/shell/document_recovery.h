// A document with unsaved changes kept when the program is ended by a signal (a logout, a kill
// from a script), so that the next start can offer it instead of losing the changes. It lies in a
// folder of the program's (beside the profile) with a note of the file it stood for.
#pragma once

#include <QString>

#include <string>

class CTalqDoc;

class DocumentRecovery {
 public:
  explicit DocumentRecovery(const QString& folder);

  // Writes the document's data and the name of its file; false with `error` when it failed.
  bool Keep(const CTalqDoc& document, std::string& error) const;
  // Whether a kept document waits, and the title it had ("Untitled" without a file).
  bool Pending() const;
  QString Title() const;
  // Loads the kept document: named after the file it stood for, marked modified, the kept copy
  // removed. False with `error` when it could not be read (the copy stays).
  bool Restore(CTalqDoc& document, std::string& error) const;
  void Discard() const;

 private:
  QString StoodFor() const;

  QString documentPath_;
  QString namePath_;
};
