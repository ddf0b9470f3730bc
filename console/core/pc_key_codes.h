// The PC keyboard's answer for a key: what a key identified by name (or by the
// character it types) and its modifiers gives the trainer. The terminal-specific part
// (which bytes mean which key) lives in the sequence tables; this file only knows the
// PC's extended-code table and its rules:
//   - Alt wins over Ctrl, Ctrl over Shift, as the PC's keyboard routine tests them;
//   - Shift does not change a cursor or editing key (Shift+Up is Up);
//   - a combination without an extended code (Ctrl+Up, Alt+Enter, keypad 5, ...)
//     gives nothing: the key is discarded.
// Every function returns either a valid KeyString (one character 1..255, or code 0
// followed by a code of the table) or nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "console/core/key_string.h"

namespace klaviatura {

// Keys that type no character.
enum class NamedKey : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kInsert,
  kDelete,
  kPageUp,
  kPageDown,
  kKeypadBegin,  // the keypad's 5 with Num Lock off
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kTab,  // only for Shift+Tab, which has an extended code
};

// Modifier bits as terminals count them in their parameter m - 1 (xterm, kitty).
struct Modifiers {
  static constexpr int kShift = 1;
  static constexpr int kAlt = 2;
  static constexpr int kCtrl = 4;
  // Super, Hyper, Meta: a PC keyboard has none, so keys with them are discarded.
  static constexpr int kUnknown = 8 | 16 | 32;
  // Caps Lock and Num Lock (kitty reports them); they do not change a key's code.
  static constexpr int kLocks = 64 | 128;
  int bits = 0;

  // From a terminal's modifier parameter (1 + bits); 0 and 1 mean none.
  static Modifiers FromParameter(int parameter) { return {parameter > 1 ? parameter - 1 : 0}; }
  bool Has(int bit) const { return (bits & bit) != 0; }
};

// The extended key of a named key with modifiers, or nothing when the PC has no code
// for the combination.
std::optional<KeyString> NamedKeyString(NamedKey key, Modifiers modifiers);

// The key for a Unicode character typed with modifiers, as kitty's `CSI code;m u` and
// xterm's `CSI 27;m;code~` report it. `shifted` is the character Shift makes of it when
// the terminal says so. Ctrl+letter gives 1..26, Ctrl+Space/Ctrl+2/Ctrl+@ the NUL key
// (extended 3), Alt+letter/digit/minus/equals their extended codes, a plain character
// its code page 866 code; anything else nothing.
std::optional<KeyString> CharacterKeyString(char32_t character, Modifiers modifiers,
                                            std::optional<char32_t> shifted = std::nullopt);

// Alt with the key that types `character` (Latin or, by its place on the Russian
// layout, Cyrillic letter, digit, minus, equals), or nothing.
std::optional<KeyString> AltKeyString(char32_t character);

// The key of Ctrl+2 / Ctrl+Space, the NUL byte.
KeyString NullKey();

// True for a code that the PC's extended-code table gives.
bool IsTableExtendedCode(int code);

// True for what a key source may deliver: one character 1..255, or 0 followed by an
// extended code of the table.
bool IsValidKeyString(const KeyString& key);

}  // namespace klaviatura
