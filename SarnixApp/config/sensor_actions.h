// The chip buttons of a sensor or expert page ("Read Reg.", "Program", "Verify", "Read",
// "Write Reg.", and "  Expert" or "Sensor" to swap the pages of the tab) with the progress of the running action and its result. Every action runs on the
// channel's worker, so the window stays responsive and no other action on the same chip can
// start meanwhile; the document changes only after a successful read, on this thread.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "SarnixApp/acquisition/document_data.h"
#include "SarnixApp/config/config_context.h"
#include "SarnixApp/config/eeprom_actions.h"
#include "SarnixApp/config/sensor_page_rules.h"

class CChipChannel;
class CTextProgressCtrl;

class CSensorActions : public QWidget {
  Q_OBJECT

 public:
  // `image` is the document's configuration image of the page's chip; `switchText` the text of
  // the button that swaps to the other page of the tab.
  CSensorActions(ConfigContext& context, CChipChannel& channel, const ImagePart& part,
                 chip::ChipConfigImage DocumentData::*image, const QString& switchText, QWidget* parent = nullptr);

  ChipAccess Access() const;
  // Shows the maker-mode buttons and enables what the channel allows now.
  void UpdateEnabling();

  // Reads the EEPROM into the document. With `messages` off a success is silent (the read offer),
  // a failure is still reported. False when the chip cannot be read now.
  bool StartEepromRead(bool messages);
  void Program();
  void Verify();
  void ReadRegister();
  void WriteRegister();

  QPushButton& ReadRegButton() { return *readReg_; }
  QPushButton& ProgramButton() { return *program_; }
  QPushButton& VerifyButton() { return *verify_; }
  QPushButton& ReadButton() { return *read_; }
  QPushButton& WriteRegButton() { return *writeReg_; }
  QPushButton& SwitchButton() { return *switch_; }
  CTextProgressCtrl& Progress() { return *progress_; }
  // The row under the buttons: a note, or a result that asked for no message box.
  QString ResultText() const { return result_->text(); }
  // Says something about the page's fields where the results are shown.
  void ShowNote(const QString& text);

 signals:
  // A read changed the document's image.
  void DocumentChanged();
  void SwitchRequested();

 private:
  chip::ChipConfigImage& Image() const;
  // Runs `work` unless the channel is busy; `finished` then reports its result.
  bool RunEeprom(std::function<EepromResult(const CChipChannel::Progress&)> work,
                 std::function<void(const EepromResult&)> finished);
  // A result is told once: in a message box, or in the row under the buttons when it asks for no box.
  void Report(QMessageBox::Icon icon, const QString& text, bool messageBox = true);
  static QMessageBox::Icon IconOf(const EepromResult& result);
  void ReadFinished(const EepromResult& result, bool messages);

  ConfigContext& context_;
  CChipChannel& channel_;
  const ImagePart part_;
  chip::ChipConfigImage DocumentData::*const image_;
  QPushButton* readReg_;
  QPushButton* program_;
  QPushButton* verify_;
  QPushButton* read_;
  QPushButton* writeReg_;
  QPushButton* switch_;
  CTextProgressCtrl* progress_;
  QLabel* result_;
};
