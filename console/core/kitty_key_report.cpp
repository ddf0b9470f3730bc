#include "console/core/kitty_key_report.h"

#include <array>
#include <charconv>
#include <vector>

#include "base/cp866.h"
#include "console/core/pc_key_codes.h"

namespace klaviatura {

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
// The protocol's own codes for keys without a character (F13 up, the keypad, media
// keys, the modifiers themselves) lie in the private-use area from here.
constexpr char32_t kFirstFunctionalCode = 57344;
constexpr char32_t kRightControl = 57448;
// The modifier keys' own codes: left and right Shift, Control, Alt, Super, Hyper,
// Meta, then ISO level 3 and level 5 shift.
constexpr char32_t kFirstModifierKey = 57441;
constexpr char32_t kLastModifierKey = 57454;
// The modifier bits that Right Ctrl's own events carry: Ctrl itself, and the locks.
constexpr int kCtrlBit = 4;
constexpr int kCapsLockBit = 64;

// The keypad's keys have codes of their own: each types what it types with Num Lock
// on, or is the grey key it stands for with Num Lock off.
struct KeypadRow {
  char32_t code;
  char32_t character;  // 0 for a named key
  NamedKey named;
};

constexpr std::array kKeypadRows = {
    KeypadRow{57399, U'0', {}},
    KeypadRow{57400, U'1', {}},
    KeypadRow{57401, U'2', {}},
    KeypadRow{57402, U'3', {}},
    KeypadRow{57403, U'4', {}},
    KeypadRow{57404, U'5', {}},
    KeypadRow{57405, U'6', {}},
    KeypadRow{57406, U'7', {}},
    KeypadRow{57407, U'8', {}},
    KeypadRow{57408, U'9', {}},
    KeypadRow{57409, U'.', {}},
    KeypadRow{57410, U'/', {}},
    KeypadRow{57411, U'*', {}},
    KeypadRow{57412, U'-', {}},
    KeypadRow{57413, U'+', {}},
    KeypadRow{57414, 13, {}},
    KeypadRow{57415, U'=', {}},
    KeypadRow{57416, U',', {}},
    KeypadRow{57417, 0, NamedKey::kLeft},
    KeypadRow{57418, 0, NamedKey::kRight},
    KeypadRow{57419, 0, NamedKey::kUp},
    KeypadRow{57420, 0, NamedKey::kDown},
    KeypadRow{57421, 0, NamedKey::kPageUp},
    KeypadRow{57422, 0, NamedKey::kPageDown},
    KeypadRow{57423, 0, NamedKey::kHome},
    KeypadRow{57424, 0, NamedKey::kEnd},
    KeypadRow{57425, 0, NamedKey::kInsert},
    KeypadRow{57426, 0, NamedKey::kDelete},
    KeypadRow{57427, 0, NamedKey::kKeypadBegin},
};

using Numbers = std::vector<std::optional<char32_t>>;

// The colon-separated numbers of one field; an empty one is nothing.
std::optional<Numbers> NumbersOf(std::string_view field) {
  Numbers numbers;
  while (true) {
    const std::size_t colon = field.find(':');
    const std::string_view part = field.substr(0, colon);
    if (part.empty()) {
      numbers.emplace_back();
    } else {
      std::uint32_t value = 0;
      auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
      if (error != std::errc{} || end != part.data() + part.size() || value > kLastCodePoint)
        return std::nullopt;
      numbers.emplace_back(static_cast<char32_t>(value));
    }
    if (colon == std::string_view::npos) return numbers;
    field.remove_prefix(colon + 1);
  }
}

std::optional<char32_t> At(const Numbers& numbers, std::size_t index) {
  return index < numbers.size() ? numbers[index] : std::nullopt;
}

SequenceMeaning Key(std::optional<KeyString> key) {
  if (!key) return {};
  return {SequenceMeaning::Kind::kKey, *key};
}

SequenceMeaning ModifierEvent(ModifierKeyEvent event) {
  SequenceMeaning meaning{SequenceMeaning::Kind::kModifierKey, {}};
  meaning.modifierEvent = event;
  return meaning;
}

// The text of a key typed without Ctrl or Alt, when it is one character of code page
// 866 that is not a control.
std::optional<KeyString> TextKey(const std::u32string& text) {
  if (text.size() != 1 || text[0] < 0x20 || text[0] == 0x7F) return std::nullopt;
  const std::optional<std::uint8_t> code = UnicodeToCp866(text[0]);
  if (!code) return std::nullopt;
  return Cp866Text::FromCode(*code);
}

std::optional<KeyString> KeypadKey(const KeypadRow& row, Modifiers modifiers) {
  if (row.character == 0) return NamedKeyString(row.named, modifiers);
  return CharacterKeyString(row.character, modifiers, row.character);
}

}  // namespace

std::optional<KittyKeyReport> ParseKittyKeyReport(std::string_view parameters) {
  std::array<std::string_view, 3> fields{};
  std::size_t count = 0;
  while (true) {
    if (count == fields.size()) return std::nullopt;
    const std::size_t semicolon = parameters.find(';');
    fields[count++] = parameters.substr(0, semicolon);
    if (semicolon == std::string_view::npos) break;
    parameters.remove_prefix(semicolon + 1);
  }
  const std::optional<Numbers> keys = NumbersOf(fields[0]);
  const std::optional<Numbers> modifiers = NumbersOf(fields[1]);
  const std::optional<Numbers> text = NumbersOf(fields[2]);
  if (!keys || !modifiers || !text || !At(*keys, 0)) return std::nullopt;
  KittyKeyReport report;
  report.code = *At(*keys, 0);
  report.shifted = At(*keys, 1);
  report.base = At(*keys, 2);
  const char32_t modifierParameter = At(*modifiers, 0).value_or(1);
  report.modifierBits = modifierParameter > 1 ? static_cast<int>(modifierParameter - 1) : 0;
  const char32_t event = At(*modifiers, 1).value_or(1);
  if (event < 1 || event > 3) return std::nullopt;
  report.event = static_cast<KittyKeyEvent>(event);
  for (const std::optional<char32_t>& character : *text) {
    if (character) report.text.push_back(*character);
  }
  return report;
}

SequenceMeaning KittyReportMeaning(const KittyKeyReport& report, AltPrefix altPrefix) {
  if (report.code == kRightControl) {
    // With Shift, Alt or another modifier held it is a chord, not Right Ctrl alone.
    if ((report.modifierBits & ~(kCtrlBit | Modifiers::kLocks)) != 0)
      return ModifierEvent(ModifierKeyEvent::kOtherModifier);
    if (report.event == KittyKeyEvent::kPress)
      return ModifierEvent(ModifierKeyEvent::kRightCtrlPressed);
    if (report.event == KittyKeyEvent::kRelease)
      return ModifierEvent(ModifierKeyEvent::kRightCtrlReleased);
    return {};
  }
  if (report.code >= kFirstModifierKey && report.code <= kLastModifierKey)
    return ModifierEvent(ModifierKeyEvent::kOtherModifier);
  if (report.event == KittyKeyEvent::kRelease) return {};
  Modifiers modifiers{report.modifierBits};
  const bool capsLock = modifiers.Has(kCapsLockBit);
  modifiers.bits &= ~Modifiers::kLocks;
  if (altPrefix == AltPrefix::kYes) modifiers.bits |= Modifiers::kAlt;
  for (const KeypadRow& row : kKeypadRows) {
    if (row.code == report.code) return Key(KeypadKey(row, modifiers));
  }
  if (report.code >= kFirstFunctionalCode) return {};
  const bool typing = !modifiers.Has(Modifiers::kCtrl | Modifiers::kAlt | Modifiers::kUnknown);
  std::optional<KeyString> key = typing ? TextKey(report.text) : std::nullopt;
  // Ctrl with a key of a non-Latin layout is Ctrl with the Latin key at its place, as
  // on a Latin layout: Ctrl+С is Ctrl+C.
  char32_t code = report.code;
  if (!typing && code >= 0x80 && report.base && *report.base < 0x80) code = *report.base;
  if (!key) key = CharacterKeyString(code, modifiers, report.shifted);
  if (!typing || (key && (key->Length() != 1 || key->FirstCode() < 0x20))) return Key(key);
  // The physical key: the base-layout key, or the code itself when the layout is a
  // US-like one and left the base out. A key whose character code page 866 lacks (ö,
  // é) still tells where it sits: a layout switch may make a letter of it.
  std::optional<char32_t> usKey = report.base;
  if (!usKey && report.code < 0x80) usKey = report.code;
  if (!usKey) return Key(key);
  SequenceMeaning meaning{SequenceMeaning::Kind::kKey, key.value_or(KeyString{})};
  meaning.position =
      KeyPosition{*usKey, modifiers.Has(Modifiers::kShift) ? Shift::kDown : Shift::kUp,
                  capsLock ? CapsLock::kOn : CapsLock::kOff};
  return meaning;
}

}  // namespace klaviatura
