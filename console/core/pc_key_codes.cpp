/*
 * Translates keys with their modifiers into the key strings of the PC: one character code, or 0
 * followed by an extended code. Named keys go through a table, and characters through
 * CharacterKeyString, which hands Alt and Ctrl combinations to their own functions and encodes the
 * rest in code page 866. A combination without a PC code gives nullopt, never a substitute key.
 * IsValidKeyString checks the same format from the other side, so its ranges must keep up with the
 * tables.
 */
#include "console/core/pc_key_codes.h"

#include <array>
#include <string_view>

#include "base/cp866.h"

namespace klaviatura {

namespace {

// 0 in a column: the PC has no code for that combination.
struct NamedKeyRow {
  NamedKey key;
  int plain;
  int shift;
  int ctrl;
  int alt;
};

// Shift leaves the cursor and editing keys as they are; Ctrl has codes for only a few
// of them and Alt for none.
constexpr std::array kNamedKeys = {
    NamedKeyRow{NamedKey::kHome, 71, 71, 119, 0},
    NamedKeyRow{NamedKey::kUp, 72, 72, 0, 0},
    NamedKeyRow{NamedKey::kPageUp, 73, 73, 132, 0},
    NamedKeyRow{NamedKey::kLeft, 75, 75, 115, 0},
    NamedKeyRow{NamedKey::kRight, 77, 77, 116, 0},
    NamedKeyRow{NamedKey::kEnd, 79, 79, 117, 0},
    NamedKeyRow{NamedKey::kDown, 80, 80, 0, 0},
    NamedKeyRow{NamedKey::kPageDown, 81, 81, 118, 0},
    NamedKeyRow{NamedKey::kInsert, 82, 82, 0, 0},
    NamedKeyRow{NamedKey::kDelete, 83, 83, 0, 0},
    NamedKeyRow{NamedKey::kKeypadBegin, 0, 0, 0, 0},
    NamedKeyRow{NamedKey::kF1, 59, 84, 94, 104},
    NamedKeyRow{NamedKey::kF2, 60, 85, 95, 105},
    NamedKeyRow{NamedKey::kF3, 61, 86, 96, 106},
    NamedKeyRow{NamedKey::kF4, 62, 87, 97, 107},
    NamedKeyRow{NamedKey::kF5, 63, 88, 98, 108},
    NamedKeyRow{NamedKey::kF6, 64, 89, 99, 109},
    NamedKeyRow{NamedKey::kF7, 65, 90, 100, 110},
    NamedKeyRow{NamedKey::kF8, 66, 91, 101, 111},
    NamedKeyRow{NamedKey::kF9, 67, 92, 102, 112},
    NamedKeyRow{NamedKey::kF10, 68, 93, 103, 113},
    NamedKeyRow{NamedKey::kF11, 133, 135, 137, 139},
    NamedKeyRow{NamedKey::kF12, 134, 136, 138, 140},
    // Tab itself types a character (9); only Shift+Tab has an extended code.
    NamedKeyRow{NamedKey::kTab, 0, 15, 0, 0},
};

// Alt+letter: the code is the key's place on the keyboard, so one string per row.
constexpr std::array<std::pair<std::string_view, int>, 3> kAltLetterRows = {{
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
}};

// The Russian layout over the Latin keys: Alt with a Russian letter is Alt with the
// key it lies on, as on the PC, where Alt gives the key's code whatever the layout.
constexpr std::u32string_view kRussianLower = U"йцукенгшщзхъфывапролджэячсмитьбюё";
constexpr std::u32string_view kRussianUpper = U"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
// The three strings share one index and must keep the same length and order: ф, Ф and a all stand
// at place 12.
constexpr std::string_view kLatinUnderRussian = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";

// Gives the unshifted Latin key a character lies on. Its results are below 0x80, so AltKeyString
// can narrow them to char without loss.
std::optional<char32_t> LatinKeyUnder(char32_t character) {
  if (character >= U'A' && character <= U'Z') return character - U'A' + U'a';
  if (character < 0x80) return character;
  for (std::u32string_view russian : {kRussianLower, kRussianUpper}) {
    std::size_t place = russian.find(character);
    if (place != std::u32string_view::npos)
      return char32_t{static_cast<unsigned char>(kLatinUnderRussian[place])};
  }
  return std::nullopt;
}

// What Shift makes of a letter; nothing for other characters, whose shifted form
// depends on a layout this decoder does not know.
std::optional<char32_t> ShiftedLetter(char32_t character) {
  if (character >= U'a' && character <= U'z') return character - U'a' + U'A';
  if (character >= U'A' && character <= U'Z') return character;
  std::size_t place = kRussianLower.find(character);
  if (place != std::u32string_view::npos) return kRussianUpper[place];
  if (kRussianUpper.find(character) != std::u32string_view::npos) return character;
  return std::nullopt;
}

std::optional<KeyString> CtrlCharacterKey(char32_t character) {
  // Both cases count from 1, so c and C give 3. Russian letters are not mapped to their key here,
  // unlike with Alt, and end in the default branch.
  if (character >= U'a' && character <= U'z')
    return Cp866Text::FromCode(static_cast<int>(character - U'a' + 1));
  if (character >= U'A' && character <= U'Z')
    return Cp866Text::FromCode(static_cast<int>(character - U'A' + 1));
  switch (character) {
    // These stand for character 0, which IsValidKeyString rejects as a single code, so they go out
    // as an extended key instead.
    case U' ':
    case U'2':
    case U'@':
      return NullKey();
    case U'[':
      return Cp866Text::FromCode(27);
    case U'\\':
      return Cp866Text::FromCode(28);
    case U']':
      return Cp866Text::FromCode(29);
    case U'^':
    // The digit and the hyphen are the unshifted forms of ^ and _ on a US keyboard, so Ctrl gives
    // the same code with or without Shift reported.
    case U'6':
      return Cp866Text::FromCode(30);
    case U'_':
    case U'-':
      return Cp866Text::FromCode(31);
    // The PC gives line feed for Ctrl+Enter and 127 for Ctrl+Backspace.
    case 13:
      return Cp866Text::FromCode(10);
    case 8:
    case 127:
      return Cp866Text::FromCode(127);
    default:
      return std::nullopt;
  }
}

}  // namespace

// Holds the codes 0 and 3, the form in which the null character can be told from an empty key.
KeyString NullKey() { return ExtendedKey(3); }

std::optional<KeyString> NamedKeyString(NamedKey key, Modifiers modifiers) {
  if (modifiers.Has(Modifiers::kUnknown)) return std::nullopt;
  for (const NamedKeyRow& row : kNamedKeys) {
    if (row.key != key) continue;
    // One modifier decides, Alt before Ctrl before Shift: Ctrl+Shift+F1 gives 94, and Ctrl+Alt+F1
    // gives 104. Characters differ, since CharacterKeyString refuses Ctrl with Alt.
    int code = modifiers.Has(Modifiers::kAlt)     ? row.alt
               : modifiers.Has(Modifiers::kCtrl)  ? row.ctrl
               : modifiers.Has(Modifiers::kShift) ? row.shift
                                                  : row.plain;
    // Must come before the test for 0, because the plain column of Tab holds 0 and the key would
    // be dropped.
    if (key == NamedKey::kTab && modifiers.bits == 0) return Cp866Text::FromCode(9);
    if (code == 0) return std::nullopt;
    return ExtendedKey(code);
  }
  return std::nullopt;
}

// The code is the first code of the row plus the place in it: ф lies on a, which gives 30, and m
// gives 44 + 6 = 50. A Russian letter on a key outside these rows, such as х on the left bracket,
// gives nothing.
std::optional<KeyString> AltKeyString(char32_t character) {
  std::optional<char32_t> latin = LatinKeyUnder(character);
  if (!latin) return std::nullopt;
  for (const auto& [letters, firstCode] : kAltLetterRows) {
    std::size_t place = letters.find(static_cast<char>(*latin));
    if (place != std::string_view::npos) return ExtendedKey(firstCode + static_cast<int>(place));
  }
  // The digit row runs on without a gap in keyboard order, so 0 follows 9: 1 gives 120, 9 gives
  // 128 and 0 gives 129.
  if (*latin >= U'1' && *latin <= U'9') return ExtendedKey(120 + static_cast<int>(*latin - U'1'));
  if (*latin == U'0') return ExtendedKey(129);
  if (*latin == U'-') return ExtendedKey(130);
  if (*latin == U'=') return ExtendedKey(131);
  return std::nullopt;
}

std::optional<KeyString> CharacterKeyString(char32_t character, Modifiers modifiers,
                                            std::optional<char32_t> shifted) {
  if (modifiers.Has(Modifiers::kUnknown)) return std::nullopt;
  bool alt = modifiers.Has(Modifiers::kAlt);
  bool ctrl = modifiers.Has(Modifiers::kCtrl);
  bool shift = modifiers.Has(Modifiers::kShift);
  if (alt && ctrl) return std::nullopt;
  // Alt and Ctrl return before `shifted` is looked at, so Shift changes nothing in these
  // combinations.
  if (alt) return AltKeyString(character);
  if (ctrl) return CtrlCharacterKey(character);
  switch (character) {
    case 9:
      return shift ? ExtendedKey(15) : Cp866Text::FromCode(9);
    case 13:
      return Cp866Text::FromCode(13);
    case 27:
      return Cp866Text::FromCode(27);
    // Backspace may arrive as either code and becomes 8; 127 is kept for Ctrl+Backspace.
    case 8:
    case 127:
      return Cp866Text::FromCode(8);
    default:
      break;
  }
  if (character < 0x20 || character == 0x7F) return std::nullopt;
  std::optional<char32_t> typed = character;
  // The shifted character passed in wins. Without it only letters can be shifted, so Shift with 1
  // gives nothing, while Shift with ф gives Ф.
  if (shift) typed = shifted ? shifted : ShiftedLetter(character);
  if (!typed) return std::nullopt;
  std::optional<std::uint8_t> code = UnicodeToCp866(*typed);
  // The range is checked again on the encoded character, because `shifted` may have replaced the
  // one checked above.
  if (!code || *code < 0x20 || *code == 0x7F) return std::nullopt;
  return Cp866Text::FromCode(*code);
}

// Covers the codes the tables above can give: 16 to 25, 30 to 38 and 44 to 50 are the Alt letter
// rows, and 59 to 68 are F1 to F10. A code added to a table outside these ranges must be added
// here too, or IsValidKeyString refuses its key.
bool IsTableExtendedCode(int code) {
  return code == 3 || code == 15 || (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
         (code >= 44 && code <= 50) || (code >= 59 && code <= 68) || code == 71 || code == 72 ||
         code == 73 || code == 75 || code == 77 || (code >= 79 && code <= 140);
}

bool IsValidKeyString(const KeyString& key) {
  // A single code may be anything but 0, which marks the start of an extended key. Empty and
  // longer strings fall through to false.
  if (key.Length() == 1) return key.FirstCode() != 0;
  if (key.Length() == 2) return key.CodeAt(0) == 0 && IsTableExtendedCode(key.CodeAt(1));
  return false;
}

}  // namespace klaviatura
