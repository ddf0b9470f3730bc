/*
 * Turns decoded keys into the keys the trainer gets, with the layout state held in two atomics and
 * the Right Ctrl flag kept by the filtering thread alone. Filter handles the switch key first and
 * only then maps, so a toggle takes effect from the next key on.
 */
#include "console/core/layout_switch.h"

#include "base/cp866.h"
#include "console/core/russian_layout.h"

namespace klaviatura {

namespace {

constexpr int kFirstPrintableCode = 0x20;
constexpr int kFirstNonAsciiCode = 0x80;

}  // namespace

KeyString RussianKey(const DecodedKey& key) {
  if (key.key.Length() > 1) return key.key;
  if (key.key.Length() == 1) {
    // Control keys pass, and so do Cyrillic letters and signs: they come from a
    // Russian layout already.
    const int code = key.key.FirstCode();
    if (code < kFirstPrintableCode || code >= kFirstNonAsciiCode) return key.key;
  }
  std::optional<char32_t> russian;
  // A reported position settles the matter: if it has no Russian character, the key passes
  // unchanged and its Latin character is not tried. A key without text can still map here, as
  // German ö at the US semicolon gives ж.
  if (key.position) {
    russian = RussianForKey(*key.position);
  } else if (key.key.Length() == 1) {
    russian = RussianForLatin(static_cast<char32_t>(key.key.FirstCode()));
  }
  if (!russian) return key.key;
  std::optional<std::uint8_t> russianCode = UnicodeToCp866(*russian);
  return russianCode ? Cp866Text::FromCode(*russianCode) : key.key;
}

void LayoutSwitch::Toggle() {
  // Load and store are separate steps, so only one thread may toggle. The state is stored before
  // the count rises, so a reader that sees the new count finds the new state.
  layout_.store(layout_.load() == Layout::kLatin ? Layout::kRussian : Layout::kLatin);
  changes_.fetch_add(1);
}

std::optional<KeyString> LayoutSwitch::Filter(const DecodedKey& key) {
  // Taken before the next line overwrites it: any event but a Right Ctrl press clears the flag,
  // the release itself included.
  const bool rightCtrlWasAlone = rightCtrlAlone_;
  rightCtrlAlone_ = key.modifierEvent == ModifierKeyEvent::kRightCtrlPressed;
  if (key.modifierEvent == ModifierKeyEvent::kRightCtrlReleased && rightCtrlWasAlone &&
      switchKey_.kind == SwitchKey::Kind::kRightCtrl) {
    Toggle();
  }
  if (IsSwitchKeyPress(switchKey_, key)) {
    Toggle();
    return std::nullopt;
  }
  KeyString delivered = layout_.load() == Layout::kLatin ? key.key : RussianKey(key);
  if (delivered.Length() == 0) return std::nullopt;
  return delivered;
}

}  // namespace klaviatura
