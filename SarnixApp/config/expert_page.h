// The expert page of a chip: every field of its configuration as a list, check box or number
// field beside the whole configuration image as hexadecimal words, and the chip buttons for the
// whole image. Fields, words and the document's image stay in step: a field the user changes is
// encoded into its word, a word the user types is decoded into its fields, and either edit
// marks the document modified; showing the document or a read image changes nothing in it.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

#include <vector>

#include "SarnixApp/config/config_context.h"
#include "SarnixApp/config/expert_page_rules.h"
#include "SarnixApp/config/sensor_actions.h"

class CChipChannel;
class CEditReplace;

class CExpertPage : public QWidget {
  Q_OBJECT

 public:
  CExpertPage(chip::Chip chip, ConfigContext& context, CChipChannel& channel, QWidget* parent = nullptr);

  // Shows the document's image in the fields and words, for the chip type of the channel.
  void UpdateFromDocument();
  bool StartEepromRead(bool messages) { return actions_->StartEepromRead(messages); }

  // The control of a field (QComboBox, QCheckBox or CEditReplaceInt), by its label.
  QWidget& Field(std::string_view name);
  // The hexadecimal word of image half `half`.
  CEditReplace& Word(std::size_t half) { return *words_.at(half).edit; }
  CEditReplace& EepId() { return *eepId_; }
  QCheckBox& HexInput() { return *hexInput_; }
  QLabel& PhaseText() { return *phaseText_; }
  CSensorActions& Actions() { return *actions_; }

 private:
  struct FieldControl {
    const ExpertFieldInfo* info;
    QLabel* label;
    QWidget* cell;   // what shows beside the label: the control, with its arrows for PHASE
    QWidget* input;  // the control itself
  };
  struct WordRow {
    QLabel* label;
    QLabel* prefix;
    CEditReplace* edit;
  };

  QWidget* CreateGroup(int group);
  // The cell beside the label; `input` becomes the control in it.
  QWidget* CreateControl(const ExpertFieldInfo& field, QWidget* parent, QWidget*& input);
  QWidget* CreateWords();
  void OnFieldEdited(const ExpertFieldInfo& field, int value);
  void OnWordEdited(std::size_t half);
  // Shows the image everywhere but in `editing`, the control the user is typing in.
  void Show(const QWidget* editing = nullptr);
  void UpdateHexInput();
  chip::ChipType ChipTypeNow() const;
  chip::ChipConfigImage& Image() const;

  const chip::Chip chip_;
  ConfigContext& context_;
  std::vector<FieldControl> fields_;
  std::vector<WordRow> words_;
  CEditReplace* eepId_ = nullptr;
  QCheckBox* hexInput_ = nullptr;
  QLabel* phaseText_ = nullptr;
  CSensorActions* actions_ = nullptr;
};

class CConfigPageExpertTalqDlg : public CExpertPage {
  Q_OBJECT

 public:
  CConfigPageExpertTalqDlg(ConfigContext& context, CChipChannel& channel, QWidget* parent = nullptr)
      : CExpertPage(chip::Chip::Taliq, context, channel, parent) {}
};

class CConfigPageExpertMorvaDlg : public CExpertPage {
  Q_OBJECT

 public:
  CConfigPageExpertMorvaDlg(ConfigContext& context, CChipChannel& channel, QWidget* parent = nullptr)
      : CExpertPage(chip::Chip::Morva, context, channel, parent) {}
};
