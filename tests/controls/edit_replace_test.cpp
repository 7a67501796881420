// The overwrite entry fields driven with key and mouse events.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "SarnixApp/controls/edit_replace.h"
#include "tests/controls/widget_test_support.h"

namespace {

// The defaults give a padded four-digit hexadecimal field over the full unsigned 32-bit range,
// starting at 0.
struct FieldSetup {
  int mode = kModeHexadecimal;
  bool noPadding = false;
  int width = 4;
  qint64 minimum = 0;
  qint64 maximum = 0xFFFFFFFF;
  qint64 value = 0;
};

// The width, mode and limits are set before the value, so the value is shown and held under the
// final settings. As another test shows, a later SetMaximum can lower the value.
std::unique_ptr<CEditReplace> UnsignedField(const FieldSetup& setup) {
  auto field = std::make_unique<CEditReplace>();
  field->SetLimitText(setup.width);
  field->SetMode(setup.mode, setup.noPadding);
  field->SetMinimum(static_cast<quint32>(setup.minimum));
  field->SetMaximum(static_cast<quint32>(setup.maximum));
  field->SetValue(static_cast<quint32>(setup.value), false);
  return field;
}

// Signed counterpart. The 64-bit limits in the setup are narrowed to qint32, so INT32_MIN and
// INT32_MAX pass through unchanged.
std::unique_ptr<CEditReplaceInt> SignedField(FieldSetup setup) {
  auto field = std::make_unique<CEditReplaceInt>();
  field->SetLimitText(setup.width);
  field->SetMode(setup.mode, setup.noPadding);
  field->SetMinimum(static_cast<qint32>(setup.minimum));
  field->SetMaximum(static_cast<qint32>(setup.maximum));
  field->SetValue(static_cast<qint32>(setup.value), false);
  return field;
}

// A padded four-digit hexadecimal field holding the given value.
FieldSetup Hex4(qint64 value) { return {.value = value}; }
// An unpadded decimal field, which lets typed numbers grow and shrink instead of filling a fixed
// number of digits.
FieldSetup Decimal(int width, qint64 minimum, qint64 maximum, qint64 value) {
  return {.mode = kModeDecimal, .noPadding = true, .width = width, .minimum = minimum, .maximum = maximum, .value = value};
}

// One keystroke: a key with modifiers, or the characters of a text.
struct Step {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
};
// Latin-1 is enough for the test texts, which are all plain ASCII.
Step Type(const char* text) { return {.text = QString::fromLatin1(text)}; }
Step Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { return {key, modifiers, {}}; }
Step ShiftPress(Qt::Key key) { return Press(key, Qt::ShiftModifier); }

// A step with no text sends one key with its modifiers. A step with text sends each of its
// characters as a separate keystroke.
void Send(QWidget& field, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.text.isEmpty())
      QTest::keyClick(&field, step.key, step.modifiers);
    else
      QTest::keyClicks(&field, step.text);
  }
}

struct ShowCase {
  const char* name;
  // Each case builds a fresh field, so no case sees state left by another.
  std::function<std::unique_ptr<CEditReplaceBase>()> make;
  const char* shown;
  qint64 value;
};

TEST(EditReplaceTest, ShowsValuesWithPaddingAndByteSeparators) {
  // Cases traced: 0x12345 in four hex digits keeps only 2345. Unpadded 0x10048 groups by byte from
  // the right as 1 00 48. Decimal 1234 in width 10 groups the low eight digits as 00 00001234. The
  // sign of -5 counts toward a padded width of 4, giving -005. A signed hex field shows -2 as its
  // 32-bit pattern FF FF FF FE.
  const std::vector<ShowCase> cases = {
      {"word", [] { return UnsignedField(Hex4(0x1048)); }, "10 48", 0x1048},
      {"too large keeps the low digits", [] { return UnsignedField(Hex4(0x12345)); }, "23 45", 0x2345},
      {"long word", [] { return UnsignedField({.width = 8, .value = 0x3F771048}); }, "3F 77 10 48", 0x3F771048},
      {"leading zeros", [] { return UnsignedField({.width = 2, .value = 0x5}); }, "05", 0x5},
      {"no padding", [] { return UnsignedField({.noPadding = true, .width = 8, .value = 0x10048}); }, "1 00 48",
       0x10048},
      {"binary", [] { return UnsignedField({.mode = kModeBinary, .width = 16, .value = 0xA5}); }, "00000000 10100101",
       0xA5},
      {"decimal in groups of eight", [] { return UnsignedField({.mode = kModeDecimal, .width = 10, .value = 1234}); },
       "00 00001234", 1234},
      {"signed decimal", [] { return SignedField({.mode = kModeDecimal, .noPadding = true, .width = 6,
                                                  .minimum = -32768, .maximum = 32767, .value = -300}); },
       "-300", -300},
      {"padded negative keeps its sign in front",
       [] { return SignedField({.mode = kModeDecimal, .width = 4, .minimum = -100, .maximum = 100, .value = -5}); },
       "-005", -5},
      {"signed word as its bit pattern",
       [] { return SignedField({.width = 8, .minimum = INT32_MIN, .maximum = INT32_MAX, .value = -2}); },
       "FF FF FF FE", -2},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<CEditReplaceBase> field = c.make();
    EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
    // The unsigned field type decides which getter applies. Every other case is built as a signed
    // field.
    if (auto* unsignedField = dynamic_cast<CEditReplace*>(field.get()))
      EXPECT_EQ(unsignedField->GetValue(), static_cast<quint32>(c.value));
    else
      EXPECT_EQ(static_cast<CEditReplaceInt*>(field.get())->GetValue(), static_cast<qint32>(c.value));
  }
}

struct TypingCase {
  const char* name;
  std::function<std::unique_ptr<CEditReplaceBase>()> make;
  std::vector<Step> steps;
  const char* shown;
};

TEST(EditReplaceTest, KeystrokesOverwriteAndNumbersAreHeldAtTheirLimitsWhenFinished) {
  // The cases show that typing overwrites the selected block, which then moves on past separators.
  // At the last digit of a full field it stays there, so ABCDE over 10 48 gives AB CE. A number
  // outside its limits stands while being typed and is held to the nearest limit only on Enter or
  // when leaving the field: 300 with a maximum of 299 gives 299, and -11 with a minimum of -10
  // gives -10. Padded fields fill deleted places with zeros, while unpadded fields remove them.
  const std::vector<TypingCase> cases = {
      {"overwrites at the block and steps over separators", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), Type("ABC")}, "AB C8"},
      {"a full field overwrites its last digit", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), Type("ABCDE")}, "AB CE"},
      {"arrows move the block", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), Press(Qt::Key_Right), Press(Qt::Key_Right), Type("F"), Press(Qt::Key_End), Type("7"),
        Press(Qt::Key_Left), Press(Qt::Key_Left), Type("3")},
       "13 F7"},
      {"characters outside the hexadecimal set are ignored", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), Type("gZ x-+")}, "10 48"},
      {"a word above the maximum stands while typed", [] { return UnsignedField({.maximum = 0x0FFF, .value = 0x0ABC}); },
       {Press(Qt::Key_Home), Type("F")}, "FA BC"},
      {"... and Enter holds it at the maximum with its zeros",
       [] { return UnsignedField({.maximum = 0x0FFF, .value = 0x0ABC}); },
       {Press(Qt::Key_Home), Type("F"), Press(Qt::Key_Return)}, "0F FF"},
      {"a first digit below the minimum is kept for the next ones",
       [] { return UnsignedField(Decimal(4, 100, 1000, 100)); }, {Press(Qt::Key_A, Qt::ControlModifier), Type("5")},
       "5"},
      {"Ctrl+A and a new number replace the old one", [] { return UnsignedField(Decimal(4, 100, 1000, 100)); },
       {Press(Qt::Key_A, Qt::ControlModifier), Type("500"), Press(Qt::Key_Return)}, "500"},
      {"a finished number at or below the minimum gives the minimum",
       [] { return UnsignedField(Decimal(3, 2, 299, 5)); }, {Press(Qt::Key_Home), Type("1"), Press(Qt::Key_Enter)},
       "2"},
      {"a digit behind the last one is added", [] { return UnsignedField(Decimal(3, 2, 299, 29)); },
       {Press(Qt::Key_End), Type("5")}, "295"},
      {"a finished number above the maximum gives the maximum", [] { return UnsignedField(Decimal(3, 2, 299, 30)); },
       {Press(Qt::Key_End), Type("0"), Press(Qt::Key_Return)}, "299"},
      {"a signed number typed from zero ends at the minimum", [] { return SignedField(Decimal(3, -10, 10, 0)); },
       {Press(Qt::Key_Home), Type("-11"), Press(Qt::Key_Return)}, "-10"},
      {"a selection is replaced by what is typed", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), ShiftPress(Qt::Key_End), Type("AB")}, "AB"},
      {"... and a finished word is padded", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), ShiftPress(Qt::Key_End), Type("A"), Press(Qt::Key_Return)}, "00 0A"},
      {"without padding a selection is replaced by one character",
       [] { return UnsignedField(Decimal(5, 0, 99999, 12345)); },
       {Press(Qt::Key_Home), ShiftPress(Qt::Key_End), Type("7")}, "7"},
      {"Backspace on the first character pads it and stays there", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), Press(Qt::Key_Backspace), Type("7")}, "70 48"},
      {"Backspace without padding removes and moves left", [] { return UnsignedField(Decimal(5, 0, 99999, 12345)); },
       {Press(Qt::Key_Home), Press(Qt::Key_Right), Press(Qt::Key_Backspace), Type("9")}, "9345"},
      {"Backspace behind the last digit erases it", [] { return UnsignedField(Decimal(5, 0, 99999, 295)); },
       {Press(Qt::Key_End), Press(Qt::Key_Backspace), Press(Qt::Key_Backspace), Type("7")}, "27"},
      {"Delete pads a selection", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), ShiftPress(Qt::Key_Right), Press(Qt::Key_Delete)}, "00 48"},
      {"Delete without padding removes a selection", [] { return UnsignedField(Decimal(5, 0, 99999, 12345)); },
       {Press(Qt::Key_Home), Press(Qt::Key_Right), ShiftPress(Qt::Key_Right), Press(Qt::Key_Delete)}, "145"},
      {"Shift+Delete is ignored", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), ShiftPress(Qt::Key_Delete)}, "10 48"},
      {"Shift+arrows grow a selection and shrink it from the side it grew", [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_End), ShiftPress(Qt::Key_Left), ShiftPress(Qt::Key_Left), ShiftPress(Qt::Key_Right), Type("0")},
       "1 00"},
      {"Shift+Home selects from the first character through the block",
       [] { return UnsignedField(Hex4(0x1048)); },
       {Press(Qt::Key_Home), Press(Qt::Key_Right), Press(Qt::Key_Right), ShiftPress(Qt::Key_Home), Type("C")},
       "C8"},
      {"paste keys change nothing, even where every letter is accepted",
       [] { return UnsignedField({.mode = kModeFreeText, .noPadding = true, .width = 8, .value = 4168}); },
       {Press(Qt::Key_Home), Press(Qt::Key_V, Qt::ControlModifier), Press(Qt::Key_Insert, Qt::ShiftModifier)},
       "4168"},
      {"binary digits", [] { return UnsignedField({.mode = kModeBinary, .width = 8, .value = 0x0F}); },
       {Press(Qt::Key_Home), Type("12")}, "10001111"},
      {"decimal number text", [] { return UnsignedField({.mode = kModeDecimalNumber, .noPadding = true, .width = 6}); },
       {Press(Qt::Key_Home), Type("1,5x.2")}, "1,5.2"},
      {"signed fields take the decimal number mode as free text",
       [] { return SignedField({.mode = kModeDecimalNumber, .noPadding = true, .width = 6,
                                .minimum = INT32_MIN, .maximum = INT32_MAX}); },
       {Press(Qt::Key_Home), Type("Hi -1")}, "Hi -1"},
  };
  // The clipboard holds valid hexadecimal digits, so a paste that got through would visibly change
  // the paste cases.
  QApplication::clipboard()->setText(QStringLiteral("ABCD"));
  // Each case starts a fresh field, with the block placed only by its own keys.
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<CEditReplaceBase> field = c.make();
    Send(*field, c.steps);
    EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
  }
}

TEST(EditReplaceTest, TellsAboutChangesOnlyWhenTheUserOrTheProgramAsks) {
  const auto field = UnsignedField(Hex4(0x1048));
  QSignalSpy changes(field.get(), &CEditReplaceBase::changed);

  // A false argument keeps a programmatic change quiet. Lowering the maximum also lowers the value
  // to 0x0FFF without a signal.
  field->SetValue(0x2000, false);
  field->SetEntryText(QStringLiteral("3000"), false);
  field->SetMaximum(0x0FFF);  // the value drops to the maximum quietly
  EXPECT_EQ(field->GetValue(), 0x0FFFu);
  // Moving around, typing characters the mode rejects and the paste keys change no text, so none
  // of them emits changed.
  Send(*field, {Press(Qt::Key_Home), Press(Qt::Key_Right), Press(Qt::Key_End), Press(Qt::Key_Left), Type("xz"),
               Press(Qt::Key_V, Qt::ControlModifier), Press(Qt::Key_Insert, Qt::ShiftModifier)});
  EXPECT_EQ(changes.count(), 0);

  // With true, a program change emits changed, once.
  field->SetValue(0x0123, true);
  EXPECT_EQ(changes.count(), 1);
  // Each typing or deleting keystroke that alters the text emits changed once: two digits bring
  // the count to 3, and Backspace with Delete bring it to 5.
  Send(*field, {Press(Qt::Key_Home), Type("45")});
  EXPECT_EQ(changes.count(), 3);
  EXPECT_EQ(field->GetValue(), 0x0FFFu) << "while typed, the value is already held at the maximum";
  Send(*field, {Press(Qt::Key_Backspace), Press(Qt::Key_Delete)});
  EXPECT_EQ(changes.count(), 5);
  // Backspace and Delete in a padded field leave zeros in place of the digits they remove.
  EXPECT_EQ(field->text(), QStringLiteral("40 03"));
}

TEST(EditReplaceTest, FinishingAnEntryHoldsItOnceOnEnterAndOnLeavingTheField) {
  QWidget window;
  auto* field = new CEditReplace(&window);
  field->SetMode(kModeDecimal, true);
  field->SetLimitText(4);
  field->SetMinimum(100);
  field->SetMaximum(1000);
  field->SetValue(100, false);
  auto* next = new QLineEdit(&window);
  next->move(0, 40);
  window.show();
  // The window must be active for focus changes to happen, and those are what finish the entry in
  // this test.
  QApplication::setActiveWindow(&window);
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  QSignalSpy finished(field, &QLineEdit::editingFinished);
  QSignalSpy limited(field, &CEditReplaceBase::limited);
  QSignalSpy changes(field, &CEditReplaceBase::changed);

  // A 5 below the minimum stays as text while the entry is open. The value stays 100 and nothing
  // finishes until focus leaves.
  Send(*field, {Press(Qt::Key_A, Qt::ControlModifier), Type("5")});
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(field->GetValue(), 100u);
  next->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }));
  // Leaving the field holds the 5 at the minimum, emits editingFinished once and limited once.
  EXPECT_EQ(field->text(), QStringLiteral("100"));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(limited.count(), 1);
  EXPECT_EQ(changes.count(), 2);  // the typed 5 and the held 100

  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  // On Enter, 500 is in range, so the entry finishes again but is not limited.
  Send(*field, {Press(Qt::Key_A, Qt::ControlModifier), Type("500"), Press(Qt::Key_Return)});
  EXPECT_EQ(field->GetValue(), 500u);
  EXPECT_EQ(finished.count(), 2);
  EXPECT_EQ(limited.count(), 1);
}

TEST(EditReplaceTest, ReadOnlyFieldIgnoresKeys) {
  const auto field = UnsignedField(Hex4(0x1048));
  field->setReadOnly(true);
  QSignalSpy changes(field.get(), &CEditReplaceBase::changed);
  // A read-only field rejects every edit key, including Backspace and Delete, and emits nothing.
  Send(*field, {Press(Qt::Key_Home), Type("AB"), Press(Qt::Key_Backspace), Press(Qt::Key_Delete)});
  EXPECT_EQ(field->text(), QStringLiteral("10 48"));
  EXPECT_EQ(changes.count(), 0);
}

TEST(EditReplaceTest, SwitchingTheModeReshowsTheValue) {
  const auto field = UnsignedField({.width = 8, .value = 0x1048});
  // The same 0x1048 is shown again as decimal 4168.
  field->SetMode(kModeDecimal, true);
  EXPECT_EQ(field->text(), QStringLiteral("4168"));
  // The binary switch keeps eight digits, so only the low byte 0x48 fits, and that byte becomes
  // the value.
  field->SetMode(kModeBinary, false);
  EXPECT_EQ(field->text(), QStringLiteral("01001000"));  // the low 8 bits fill the width
  EXPECT_EQ(field->GetValue(), 0x48u);
  // In free text the shown text is the previous value 0x48 in decimal, 72, and the value reads as
  // 0.
  field->SetMode(kModeFreeText, true);
  EXPECT_EQ(field->text(), QStringLiteral("72"));
  EXPECT_EQ(field->GetValue(), 0u);  // text modes hold no value
}

TEST(EditReplaceTest, EntryTextIsCheckedLikeTypedInput) {
  const auto hex = UnsignedField(Hex4(0));
  // Characters not valid in the mode are dropped, and the four-digit limit keeps the first four
  // left, 1234. GetEntryText returns them without the separator.
  hex->SetEntryText(QStringLiteral("1z2y345"), false);
  EXPECT_EQ(hex->text(), QStringLiteral("12 34"));
  EXPECT_EQ(hex->GetEntryText(), QStringLiteral("1234"));

  const auto freeText = UnsignedField({.mode = kModeFreeText, .noPadding = true, .width = 12});
  // Free text keeps signs, points and letters as given.
  freeText->SetEntryText(QStringLiteral("-1.5e3"), false);
  EXPECT_EQ(freeText->GetEntryText(), QStringLiteral("-1.5e3"));
}

TEST(EditReplaceTest, ClickPutsTheBlockOnTheCharacterClicked) {
  const auto field = UnsignedField(Hex4(0x1048));
  field->resize(200, 30);
  // Three quarters across the shown "4": nearer to its right edge, still the "4".
  const auto caretX = [&](int position) {
    field->setCursorPosition(position);
    return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
  };
  const int left = caretX(3);
  const int right = caretX(4);
  // Three quarters of the way across, the click is nearer the next caret position, yet the block
  // must still cover the 4 and not the 8.
  QTest::mouseClick(field.get(), Qt::LeftButton, {}, QPoint(left + (right - left) * 3 / 4, field->height() / 2));
  EXPECT_EQ(field->selectedText(), QStringLiteral("4"));
  QTest::keyClicks(field.get(), QStringLiteral("9"));
  // Typing over the selected 4 replaces just that digit.
  EXPECT_EQ(field->text(), QStringLiteral("10 98"));
}

TEST(EditReplaceTest, FocusPutsTheBlockOnTheFirstCharacter) {
  const auto field = UnsignedField(Hex4(0x1048));
  field->show();
  QApplication::setActiveWindow(field.get());
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  // Gaining focus selects the first character as the block, ready to be overwritten.
  EXPECT_EQ(field->selectedText(), QStringLiteral("1"));
}

}  // namespace
