// A label for a number that changes many times a second. The glyphs of the characters numbers are
// written with (digits, signs, decimal separators, the space) are looked up once per font, so a new
// value is drawn from them without laying out its text; the picture is the one a plain label
// draws. Any other text, and a label with rich text, word wrap, a frame, a margin or an indent, or
// disabled, is drawn by the label itself.
#pragma once

#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <array>
#include <optional>
#include <string_view>

class CNumberLabel : public QLabel {
  Q_OBJECT

 public:
  explicit CNumberLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static constexpr std::string_view kAlphabet = "0123456789+-., ";

  // The glyph and advance of each character of the alphabet in the label's font, and the font's
  // ascent and descent.
  struct Glyphs {
    QRawFont font;
    qreal ascent = 0;
    qreal descent = 0;
    std::array<quint32, kAlphabet.size()> index{};
    std::array<qreal, kAlphabet.size()> advance{};
  };

  // The text as one run of glyphs from the start of its baseline.
  struct NumberRun {
    QGlyphRun run;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
  };
  // Nothing when the label draws the text itself.
  std::optional<NumberRun> RunOfText();
  // Of the current font, looked up at its first use; null when the font lacks a character.
  const Glyphs* FontGlyphs();

  std::optional<Glyphs> glyphs_;
};
