// The keyboard protocol's key report, `CSI code[:shifted[:base]] [; modifiers[:event]
// [; text]] u`, sent by terminals that speak the progressive keyboard protocol (kitty,
// foot, WezTerm, Ghostty, recent Alacritty and iTerm2) for keys that legacy forms
// cannot tell apart, and for every key once the program asks for all keys as escape
// codes. Besides the key itself a report may carry:
//   - the shifted key (the character Shift makes of it on the current layout),
//   - the base-layout key (the physical key, by what the US layout types on it),
//   - the event: press, repeat (taken as a press) or release (no key),
//   - the text the key types, which wins over the code when neither Ctrl nor Alt is
//     held, so Caps Lock, the keypad and any Latin or Cyrillic layout type what they
//     show.
// Right Ctrl alone is reported too, as its own press and release: a layout switch can
// use it, the trainer never sees it. Pure: no state, no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/core/key_sequence_table.h"

namespace klaviatura {

enum class KittyKeyEvent : std::uint8_t { kPress = 1, kRepeat = 2, kRelease = 3 };

struct KittyKeyReport {
  char32_t code = 0;
  std::optional<char32_t> shifted;
  std::optional<char32_t> base;
  int modifierBits = 0;  // the report's modifier parameter less one
  KittyKeyEvent event = KittyKeyEvent::kPress;
  std::u32string text;
};

// The report in a `CSI ... u` sequence's parameter bytes; nothing when they are not
// one (a private marker, too many fields, a number past U+10FFFF, an unknown event).
std::optional<KittyKeyReport> ParseKittyKeyReport(std::string_view parameters);

// What the report means for the trainer (`altPrefix`: an Esc came before it).
SequenceMeaning KittyReportMeaning(const KittyKeyReport& report, AltPrefix altPrefix);

}  // namespace klaviatura
