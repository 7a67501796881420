// Reads a command's positional arguments one by one as typed values. The first problem is kept
// and every later read yields a harmless default, so a command's parser reads straight through
// and asks once at the end whether everything was right.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "SarnixApp/device/chip_registers.h"

namespace sarnixctl {

// Decimal or 0x-hexadecimal, at most `maximum`; nullopt for anything else.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t maximum = UINT32_MAX);
// A decimal number with an optional fraction ("2", "0.5"); nullopt for anything else.
std::optional<double> ParseDecimal(std::string_view text);
// 0 or A for channel A, 1 or B for channel B; nullopt for anything else.
std::optional<int> ParseChannel(std::string_view text);
// What the channel arguments and options accept, for messages.
inline constexpr std::string_view kChannelChoices = "0/A or 1/B";

// A register argument: a byte address, or a name of the register table, which also gives the
// register's width.
struct RegisterArgument {
  std::uint8_t address = 0;
  std::optional<unsigned> width;  // set for a named register
};
// The register names a register argument takes, for the help: "MVAL, CNT, STAT, ...".
std::string RegisterNames();

class ArgumentReader {
 public:
  explicit ArgumentReader(std::span<const std::string> arguments) : arguments_(arguments) {}

  // 0 or A for channel A, 1 or B for channel B.
  int Channel();
  // A register byte address, 0..0xFF, or a register name ignoring case.
  RegisterArgument Register();
  // A value that fits `widthBits`.
  std::uint32_t Value(unsigned widthBits);
  // Five words in register order (CFG1, CFG2, CNTRLG, CNTRLO, 0x1C).
  chip::ChipConfigImage Image();
  // A chip command by name, ignoring case; `channel` decides whether Taliq-only ones are allowed.
  chip::CommandInfo Command(int channel);
  // A file path, taken as it is.
  std::string File();

  // Records `message` unless an earlier problem is already recorded.
  void Fail(std::string message);
  // Whether every argument was read and none was wrong; otherwise Error() says why.
  bool Finish();
  const std::string& Error() const { return error_; }

 private:
  // The next argument, or nullopt (and a recorded problem naming `what`) when none is left.
  std::optional<std::string_view> Next(std::string_view what);

  std::span<const std::string> arguments_;
  std::size_t position_ = 0;
  std::string error_;
};

// The register width chosen by --width (8, 16 or 32) or a register name or, without either, by
// the address: 32 at a multiple of 4, else 8. Records a problem in `reader` when the register would leave its word.
unsigned RegisterWidth(std::optional<unsigned> requested, std::uint8_t address, ArgumentReader& reader);

}  // namespace sarnixctl
