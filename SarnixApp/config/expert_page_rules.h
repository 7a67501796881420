// The rules of the two expert pages without their widgets: every field of a chip's configuration
// as a list, check box or number field, read from and written into the configuration image
// through the field codecs. Reading never changes the image; writing a field replaces only the
// bits that field can take, so an edit never tidies other fields behind the user's back (a store
// bit without its active bit, an unnamed interpolation-rate code stay as they are).
#pragma once

#include <QString>

#include <span>
#include <string_view>

#include "SarnixApp/device/chip_registers.h"

enum class ExpertFieldKind { List, Check, Number };

struct ExpertFieldInfo {
  std::string_view Name;  // the label, also the control's object name
  int Group;              // the page's group box, in page order
  ExpertFieldKind Kind;
  int Minimum;  // lists: 0, check boxes: 0
  int Maximum;  // lists: the last entry of the longest list, check boxes: 1
  std::span<const std::string_view> Items;  // lists only
  unsigned TipId;  // the label's help text in the string table
  // The field's value in a decoded image, and a full encode of a new value (codec rules).
  int (*Get)(const chip::ChipConfigImage& image, chip::ChipType chipType);
  void (*Encode)(chip::ChipConfigImage& image, chip::ChipType chipType, int value);
};

// The fields in page order: Taliq groups 0 CFG1_L, 1 CFG1_H, 2 CFG2; Morva 0 CFG1, 1 CFG2.
std::span<const ExpertFieldInfo> ExpertFields(chip::Chip chip);
const ExpertFieldInfo* FindExpertField(chip::Chip chip, std::string_view name);
// The group titles of a chip's page, in group order.
std::span<const std::string_view> ExpertGroupTitles(chip::Chip chip);

// Whether a field exists on the chip type (the KV-TalqM has no GAIN and no LPF).
bool ExpertFieldShown(const ExpertFieldInfo& field, chip::ChipType chipType);
// The entries a list offers on the chip type (FILTER: four on the KV-TalqM, two otherwise).
int ExpertListEntryCount(const ExpertFieldInfo& field, chip::ChipType chipType);

// `image` with the field set to `value` (within the field's range): only the field's own bits
// change.
chip::ChipConfigImage WithExpertField(const chip::ChipConfigImage& image, chip::ChipType chipType,
                                      const ExpertFieldInfo& field, int value);

// The halves of the image a page shows as hexadecimal rows below EEP_ID: nine on the Taliq page
// (the last, PHASE/RSV, labelled by ExpertReg1CLabel), all ten on the Morva page.
std::size_t ExpertWordCount(chip::Chip chip);
// "PHASE:" on the KV-TalqM, "RSV:" otherwise; and whether that row shows.
std::string_view ExpertReg1CLabel(chip::ChipType chipType);
bool ExpertReg1CShown(chip::ChipType chipType, bool makerMode);

// The phase texts: "Phase correction value = 2.75°" (Taliq) and "= 0.44°" (Morva), with the
// user's decimal separator.
QString TaliqPhaseText(const chip::ChipConfigImage& image);
QString MorvaPhaseText(const chip::ChipConfigImage& image);
