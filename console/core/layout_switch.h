// LayoutSwitch: the built-in keyboard layout, Latin or Russian, that the switch key
// toggles. It stands between the key decoder and the type-ahead queue: every decoded
// key passes through Filter, which gives the key the trainer receives, or nothing.
//
// Contract:
//   - It starts Latin; in the Latin state keys pass unchanged.
//   - The switch key toggles the state and is never delivered. RightCtrl toggles when
//     it is released with no other key pressed since its press, as the old keyboard
//     drivers did, so Right Ctrl with a letter is still Ctrl with that letter.
//   - In the Russian state a key that types a character on the Latin layout gives
//     what the Russian layout types on that physical key: by the key the terminal
//     reports (any Latin layout then maps by position), else by the US layout's place
//     of the character received. Cyrillic characters (the system's own Russian
//     layout), control keys, extended keys and characters of no such key pass
//     unchanged in either state, so the switch never gets in the way.
// Pure: no I/O, no clock. `Changes()` counts the toggles, for whoever shows the state;
// the state and the count may be read from another thread than the one filtering.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "console/core/decoded_key.h"
#include "console/core/key_filter.h"
#include "console/core/key_string.h"
#include "console/core/switch_key.h"

namespace klaviatura {

enum class Layout : std::uint8_t { kLatin, kRussian };

class LayoutSwitch final : public KeyFilter {
 public:
  explicit LayoutSwitch(SwitchKey switchKey) : switchKey_(switchKey) {}

  // The key for the trainer, or nothing (the switch key, a modifier alone, an event
  // that gives no key).
  std::optional<KeyString> Filter(const DecodedKey& key) override;

  Layout Current() const { return layout_.load(); }
  std::uint64_t Changes() const { return changes_.load(); }
  const SwitchKey& Key() const { return switchKey_; }
  // Before keys come: once the terminal has said whether it reports modifiers alone.
  void SetKey(SwitchKey switchKey) { switchKey_ = switchKey; }

 private:
  void Toggle();

  SwitchKey switchKey_;
  std::atomic<Layout> layout_{Layout::kLatin};
  std::atomic<std::uint64_t> changes_{0};
  bool rightCtrlAlone_ = false;  // Right Ctrl is down and no other key came since
};

// What the Russian layout makes of a key the Latin layout gives (the mapping of the
// Russian state alone).
KeyString RussianKey(const DecodedKey& key);

}  // namespace klaviatura
