// The key that switches the built-in layout between Latin and Russian, as the pupil
// names it on the command line: F2..F9, Ctrl with a letter, or RightCtrl (Right Ctrl
// pressed and released alone, which only terminals speaking the keyboard protocol can
// report). F1, F10, F11 and F12 are left out: terminals and drop-down terminals take
// them for help, menus, full screen and themselves; Ctrl+H, Ctrl+I, Ctrl+J and Ctrl+M
// are Backspace, Tab and Enter to most terminals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/core/decoded_key.h"

namespace klaviatura {

struct SwitchKey {
  enum class Kind : std::uint8_t { kFunctionKey, kCtrlLetter, kRightCtrl };
  Kind kind = Kind::kFunctionKey;
  int number = 9;  // 2..9 for F2..F9; 'A'..'Z' for Ctrl with that letter

  friend bool operator==(const SwitchKey&, const SwitchKey&) = default;
};

// The key where the terminal reports modifier keys alone: the one the old keyboard
// drivers used.
inline constexpr SwitchKey kRightCtrlSwitchKey{SwitchKey::Kind::kRightCtrl, 0};
// The key everywhere else: one that every terminal sends alike (CSI 20~) and that no
// common terminal, drop-down terminal or terminal in a web browser keeps for itself.
inline constexpr SwitchKey kFunctionSwitchKey{SwitchKey::Kind::kFunctionKey, 9};

// "F2".."F9", "Ctrl+A".."Ctrl+Z" (or "Ctrl-A"), "RightCtrl", in any letter case;
// nothing for any other name.
std::optional<SwitchKey> ParseSwitchKey(std::string_view name);

// The key's name as ParseSwitchKey takes it ("F9", "Ctrl+L", "RightCtrl").
std::string SwitchKeyName(const SwitchKey& key);

// The key to use: the one asked for, or the default for the terminal. RightCtrl needs
// the keyboard protocol: without it F9 stands in.
SwitchKey ResolveSwitchKey(std::optional<SwitchKey> asked, bool terminalReportsModifiers);

// Whether the key event is a press of the switch key (RightCtrl is judged by the
// layout switch, which follows its press and release).
bool IsSwitchKeyPress(const SwitchKey& switchKey, const DecodedKey& key);

}  // namespace klaviatura
