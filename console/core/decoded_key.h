// DecodedKey: one key event as the decoder reads it. Besides the key the trainer gets,
// it keeps what a terminal speaking the keyboard protocol says of the physical key:
// where the key sits (for a key that types a character with neither Ctrl nor Alt), and
// the presses and releases of Right Ctrl alone, which carry no key of their own. Key
// sources hand these to a filter (the layout switch) before the type-ahead queue.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "console/core/key_position.h"
#include "console/core/key_string.h"

namespace klaviatura {

// kOtherModifier: a press or release of any other modifier key, or Right Ctrl's own
// event while another modifier is held: Right Ctrl is then not alone.
enum class ModifierKeyEvent : std::uint8_t {
  kNone,
  kRightCtrlPressed,
  kRightCtrlReleased,
  kOtherModifier
};

struct DecodedKey {
  DecodedKey() = default;
  // Not explicit: a key the terminal said nothing more of is just its KeyString.
  DecodedKey(KeyString given, std::optional<KeyPosition> place = std::nullopt,  // NOLINT
             ModifierKeyEvent event = ModifierKeyEvent::kNone)
      : key(std::move(given)), position(place), modifierEvent(event) {}

  // Empty for an event that gives the trainer nothing of itself: a modifier alone, or
  // a key whose character code page 866 lacks (ö, é) but whose place is known.
  KeyString key;
  std::optional<KeyPosition> position;
  ModifierKeyEvent modifierEvent = ModifierKeyEvent::kNone;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

}  // namespace klaviatura
