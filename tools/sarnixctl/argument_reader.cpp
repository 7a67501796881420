#include "tools/sarnixctl/argument_reader.h"

#include <charconv>
#include <cstdio>

namespace sarnixctl {
namespace {

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

constexpr std::uint32_t WidthMask(unsigned widthBits) {
  return widthBits >= 32 ? UINT32_MAX : (std::uint32_t{1} << widthBits) - 1;
}

std::string CommandNames() {
  std::string names;
  for (const auto& command : chip::kCommands) names += (names.empty() ? "" : ", ") + std::string(command.Name);
  return names;
}

}  // namespace

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t maximum) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > maximum) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> ParseDecimal(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> ParseChannel(std::string_view text) {
  if (text == "0" || text == "A" || text == "a") return 0;
  if (text == "1" || text == "B" || text == "b") return 1;
  return std::nullopt;
}

std::optional<std::string_view> ArgumentReader::Next(std::string_view what) {
  if (position_ < arguments_.size()) return arguments_[position_++];
  Fail("missing " + std::string(what));
  return std::nullopt;
}

void ArgumentReader::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

int ArgumentReader::Channel() {
  const auto text = Next("channel (" + std::string(kChannelChoices) + ")");
  if (!text) return 0;
  const auto channel = ParseChannel(*text);
  if (!channel) Fail("unknown channel '" + std::string(*text) + "': use " + std::string(kChannelChoices));
  return channel.value_or(0);
}

std::string RegisterNames() {
  std::string names;
  for (const auto& row : chip::kRegisterTable) {
    if (row.Address) names += (names.empty() ? "" : ", ") + std::string(row.Name);
  }
  return names;
}

RegisterArgument ArgumentReader::Register() {
  const auto text = Next("register address");
  if (!text) return {};
  if (const auto address = ParseNumber(*text, 0xFF)) return {static_cast<std::uint8_t>(*address), std::nullopt};
  if (const auto named = chip::FindRegister(*text)) return {*named->Address, named->Width};
  Fail("register address '" + std::string(*text) + "' is not a number from 0 to 0xFF nor a register name");
  return {};
}

std::uint32_t ArgumentReader::Value(unsigned widthBits) {
  const auto text = Next("value");
  if (!text) return 0;
  const auto value = ParseNumber(*text);
  if (!value) {
    Fail("value '" + std::string(*text) + "' is not a 32-bit number");
  } else if (*value > WidthMask(widthBits)) {
    Fail("value " + Hex(*value) + " does not fit in " + std::to_string(widthBits) + " bits");
  }
  return value.value_or(0) & WidthMask(widthBits);
}

chip::ChipConfigImage ArgumentReader::Image() {
  chip::ChipConfigImage image;
  for (std::size_t word = 0; word < chip::ChipConfigImage::kWordCount; ++word) {
    const auto text = Next("configuration word " + std::to_string(word) + " (five words are needed)");
    if (!text) break;
    const auto value = ParseNumber(*text);
    if (!value) Fail("configuration word '" + std::string(*text) + "' is not a 32-bit number");
    image.SetWord(word, value.value_or(0));
  }
  return image;
}

chip::CommandInfo ArgumentReader::Command(int channel) {
  const auto text = Next("command (" + CommandNames() + ")");
  if (!text) return {};
  const auto command = chip::FindCommand(*text);
  if (!command) {
    Fail("unknown command '" + std::string(*text) + "': use one of " + CommandNames());
    return {};
  }
  if (command->TaliqOnly && channel != 0) Fail(std::string(command->Name) + " is a command of the Taliq chip on channel A");
  return *command;
}

std::string ArgumentReader::File() { return std::string(Next("file").value_or("")); }

bool ArgumentReader::Finish() {
  if (position_ < arguments_.size()) Fail("unexpected argument '" + arguments_[position_] + "'");
  return error_.empty();
}

unsigned RegisterWidth(std::optional<unsigned> requested, std::uint8_t address, ArgumentReader& reader) {
  const unsigned width = requested.value_or(address % 4 == 0 ? 32 : 8);
  // A narrower register lies inside the 32-bit word at the address rounded down to 4.
  if (address % (width / 8) != 0) {
    reader.Fail("a " + std::to_string(width) + "-bit register cannot start at address " + Hex(address) +
                " (16 bits need an even address, 32 bits a multiple of 4)");
  }
  return width;
}

}  // namespace sarnixctl
