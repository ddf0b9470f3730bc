/*
 * Turns a switch-key name into a SwitchKey and back, settles which key applies on a given
 * terminal, and tests key events against it. Parsing upper-cases first, so a stored Ctrl letter is
 * a capital, which both the naming and the matching code rely on.
 */
#include "console/core/switch_key.h"

#include <cctype>

namespace klaviatura {

namespace {

constexpr int kF1ExtendedCode = 59;

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a signed char can hold.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& character : upper)
    character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  return upper;
}

bool TerminalsTakeThisControl(char letter) {
  return letter == 'H' || letter == 'I' || letter == 'J' || letter == 'M';
}

}  // namespace

std::optional<SwitchKey> ParseSwitchKey(std::string_view name) {
  const std::string upper = Upper(name);
  if (upper == "RIGHTCTRL") return kRightCtrlSwitchKey;
  // The length is tested before the indexing, and it also turns away "F10", which has three
  // characters.
  if (upper.size() == 2 && upper[0] == 'F' && upper[1] >= '2' && upper[1] <= '9') {
    return SwitchKey{SwitchKey::Kind::kFunctionKey, upper[1] - '0'};
  }
  if (upper.size() == 6 && upper.starts_with("CTRL") && (upper[4] == '+' || upper[4] == '-')) {
    const char letter = upper[5];
    if (letter >= 'A' && letter <= 'Z' && !TerminalsTakeThisControl(letter)) {
      return SwitchKey{SwitchKey::Kind::kCtrlLetter, letter};
    }
  }
  return std::nullopt;
}

std::string SwitchKeyName(const SwitchKey& key) {
  switch (key.kind) {
    case SwitchKey::Kind::kFunctionKey:
      return {'F', static_cast<char>('0' + key.number)};
    case SwitchKey::Kind::kCtrlLetter:
      return {'C', 't', 'r', 'l', '+', static_cast<char>(key.number)};
    case SwitchKey::Kind::kRightCtrl:
      break;
  }
  return "RightCtrl";
}

SwitchKey ResolveSwitchKey(std::optional<SwitchKey> asked, bool terminalReportsModifiers) {
  if (!asked) return terminalReportsModifiers ? kRightCtrlSwitchKey : kFunctionSwitchKey;
  if (asked->kind == SwitchKey::Kind::kRightCtrl && !terminalReportsModifiers)
    return kFunctionSwitchKey;
  return *asked;
}

bool IsSwitchKeyPress(const SwitchKey& switchKey, const DecodedKey& key) {
  switch (switchKey.kind) {
    case SwitchKey::Kind::kFunctionKey:
      // Function keys have consecutive codes: F9 gives 59 + 9 - 1 = 67.
      return key.key == ExtendedKey(kF1ExtendedCode + switchKey.number - 1);
    case SwitchKey::Kind::kCtrlLetter:
      // Ctrl with a letter arrives as its place in the alphabet: 'L' gives 76 - 65 + 1 = 12.
      return key.key == Cp866Text::FromCode(switchKey.number - 'A' + 1);
    case SwitchKey::Kind::kRightCtrl:
      break;
  }
  return false;
}

}  // namespace klaviatura
