// What a complete control sequence from the terminal's keyboard means: a key, nothing
// (an answer to a query, a key the PC has no code for, a sequence this table does not
// know), or the start of something the decoder must swallow further (a bracketed
// paste, an old-style mouse report with three raw bytes after it).
//
// The tables behind it hold one row per form seen from xterm, VTE, Konsole, rxvt,
// tmux/screen, kitty and the Linux console, each odd row with the terminal it is for.
// Pure: no state, no I/O.
#pragma once

#include <cstdint>
#include <string_view>

#include <optional>
#include <utility>

#include "console/core/decoded_key.h"
#include "console/core/key_string.h"

namespace klaviatura {

// CSI and SS3, and the Linux console's `ESC [ [` that starts its F1..F5.
enum class Introducer : std::uint8_t { kCsi, kSs3, kLinuxConsole };

// Whether an extra Esc came before the sequence: rxvt sends Alt+key that way.
enum class AltPrefix : std::uint8_t { kNo, kYes };

struct ControlSequence {
  Introducer introducer = Introducer::kCsi;
  // The parameter bytes 0x30..0x3F as they came, a private marker (< = > ?) included.
  std::string_view parameters;
  // The intermediate bytes 0x20..0x2F.
  std::string_view intermediates;
  char finalByte = 0;
  AltPrefix altPrefix = AltPrefix::kNo;
};

struct SequenceMeaning {
  enum class Kind : std::uint8_t { kKey, kNothing, kPasteStart, kMouseReport, kModifierKey };
  SequenceMeaning() = default;
  SequenceMeaning(Kind meaningKind, KeyString meaningKey)
      : kind(meaningKind), key(std::move(meaningKey)) {}

  Kind kind = Kind::kNothing;
  KeyString key;  // for kKey only; empty only for a key whose position alone is known
  // For kKey: the physical key, when the terminal said which it was.
  std::optional<KeyPosition> position;
  // For kModifierKey: the press or release of a modifier alone.
  ModifierKeyEvent modifierEvent = ModifierKeyEvent::kNone;
};

SequenceMeaning MeaningOf(const ControlSequence& sequence);

}  // namespace klaviatura
