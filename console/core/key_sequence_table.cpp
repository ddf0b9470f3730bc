#include "console/core/key_sequence_table.h"

#include <array>
#include <optional>
#include <vector>

#include "console/core/kitty_key_report.h"
#include "console/core/pc_key_codes.h"

namespace klaviatura {

namespace {

// A row's key: a named key, or the character a keypad key types.
struct KeyTarget {
  std::optional<NamedKey> named;
  char32_t character = 0;
  int fixedModifiers = 0;
};

struct LetterRow {
  Introducer introducer;
  char finalByte;
  KeyTarget target;
};

constexpr KeyTarget Named(NamedKey key, int modifiers = 0) { return {key, 0, modifiers}; }
constexpr KeyTarget Typed(char32_t character) { return {std::nullopt, character, 0}; }

// Sequences ended by a letter; a modifier, when present, is the last parameter
// (`CSI 1;5C`, old Konsole's `SS3 5C`).
constexpr std::array kLetterRows = {
    LetterRow{Introducer::kCsi, 'A', Named(NamedKey::kUp)},
    LetterRow{Introducer::kCsi, 'B', Named(NamedKey::kDown)},
    LetterRow{Introducer::kCsi, 'C', Named(NamedKey::kRight)},
    LetterRow{Introducer::kCsi, 'D', Named(NamedKey::kLeft)},
    LetterRow{Introducer::kCsi, 'H', Named(NamedKey::kHome)},
    LetterRow{Introducer::kCsi, 'F', Named(NamedKey::kEnd)},
    // Keypad 5: xterm sends CSI E, the Linux console CSI G.
    LetterRow{Introducer::kCsi, 'E', Named(NamedKey::kKeypadBegin)},
    LetterRow{Introducer::kCsi, 'G', Named(NamedKey::kKeypadBegin)},
    LetterRow{Introducer::kCsi, 'P', Named(NamedKey::kF1)},
    LetterRow{Introducer::kCsi, 'Q', Named(NamedKey::kF2)},
    // xterm's F3 with modifiers (CSI 1;m R). A cursor position report has the same
    // shape, but the program never asks for one, and a report of another place than
    // row 1 is no key (the leading parameter must be 1).
    LetterRow{Introducer::kCsi, 'R', Named(NamedKey::kF3)},
    LetterRow{Introducer::kCsi, 'S', Named(NamedKey::kF4)},
    LetterRow{Introducer::kCsi, 'Z', Named(NamedKey::kTab, Modifiers::kShift)},
    // rxvt: Shift with an arrow.
    LetterRow{Introducer::kCsi, 'a', Named(NamedKey::kUp, Modifiers::kShift)},
    LetterRow{Introducer::kCsi, 'b', Named(NamedKey::kDown, Modifiers::kShift)},
    LetterRow{Introducer::kCsi, 'c', Named(NamedKey::kRight, Modifiers::kShift)},
    LetterRow{Introducer::kCsi, 'd', Named(NamedKey::kLeft, Modifiers::kShift)},
    // Cursor-key application mode, and F1..F4 everywhere but rxvt and the Linux console.
    LetterRow{Introducer::kSs3, 'A', Named(NamedKey::kUp)},
    LetterRow{Introducer::kSs3, 'B', Named(NamedKey::kDown)},
    LetterRow{Introducer::kSs3, 'C', Named(NamedKey::kRight)},
    LetterRow{Introducer::kSs3, 'D', Named(NamedKey::kLeft)},
    LetterRow{Introducer::kSs3, 'H', Named(NamedKey::kHome)},
    LetterRow{Introducer::kSs3, 'F', Named(NamedKey::kEnd)},
    LetterRow{Introducer::kSs3, 'E', Named(NamedKey::kKeypadBegin)},
    LetterRow{Introducer::kSs3, 'P', Named(NamedKey::kF1)},
    LetterRow{Introducer::kSs3, 'Q', Named(NamedKey::kF2)},
    LetterRow{Introducer::kSs3, 'R', Named(NamedKey::kF3)},
    LetterRow{Introducer::kSs3, 'S', Named(NamedKey::kF4)},
    // rxvt: Ctrl with an arrow.
    LetterRow{Introducer::kSs3, 'a', Named(NamedKey::kUp, Modifiers::kCtrl)},
    LetterRow{Introducer::kSs3, 'b', Named(NamedKey::kDown, Modifiers::kCtrl)},
    LetterRow{Introducer::kSs3, 'c', Named(NamedKey::kRight, Modifiers::kCtrl)},
    LetterRow{Introducer::kSs3, 'd', Named(NamedKey::kLeft, Modifiers::kCtrl)},
    // The keypad in application mode types what it types with Num Lock on.
    LetterRow{Introducer::kSs3, 'M', Typed(13)},
    LetterRow{Introducer::kSs3, 'X', Typed(U'=')},
    LetterRow{Introducer::kSs3, 'j', Typed(U'*')},
    LetterRow{Introducer::kSs3, 'k', Typed(U'+')},
    LetterRow{Introducer::kSs3, 'l', Typed(U',')},
    LetterRow{Introducer::kSs3, 'm', Typed(U'-')},
    LetterRow{Introducer::kSs3, 'n', Typed(U'.')},
    LetterRow{Introducer::kSs3, 'o', Typed(U'/')},
    LetterRow{Introducer::kSs3, 'p', Typed(U'0')},
    LetterRow{Introducer::kSs3, 'q', Typed(U'1')},
    LetterRow{Introducer::kSs3, 'r', Typed(U'2')},
    LetterRow{Introducer::kSs3, 's', Typed(U'3')},
    LetterRow{Introducer::kSs3, 't', Typed(U'4')},
    LetterRow{Introducer::kSs3, 'u', Typed(U'5')},
    LetterRow{Introducer::kSs3, 'v', Typed(U'6')},
    LetterRow{Introducer::kSs3, 'w', Typed(U'7')},
    LetterRow{Introducer::kSs3, 'x', Typed(U'8')},
    LetterRow{Introducer::kSs3, 'y', Typed(U'9')},
    // The Linux console's F1..F5: ESC [ [ A..E.
    LetterRow{Introducer::kLinuxConsole, 'A', Named(NamedKey::kF1)},
    LetterRow{Introducer::kLinuxConsole, 'B', Named(NamedKey::kF2)},
    LetterRow{Introducer::kLinuxConsole, 'C', Named(NamedKey::kF3)},
    LetterRow{Introducer::kLinuxConsole, 'D', Named(NamedKey::kF4)},
    LetterRow{Introducer::kLinuxConsole, 'E', Named(NamedKey::kF5)},
};

struct NumberRow {
  int number;
  KeyTarget target;
};

// CSI n ~ (with rxvt's $ ^ @ endings for Shift, Ctrl, Ctrl+Shift).
constexpr std::array kNumberRows = {
    // Home and End: 1 and 4 from the Linux console, screen and tmux, 7 and 8 from rxvt.
    NumberRow{1, Named(NamedKey::kHome)},
    NumberRow{2, Named(NamedKey::kInsert)},
    NumberRow{3, Named(NamedKey::kDelete)},
    NumberRow{4, Named(NamedKey::kEnd)},
    NumberRow{5, Named(NamedKey::kPageUp)},
    NumberRow{6, Named(NamedKey::kPageDown)},
    NumberRow{7, Named(NamedKey::kHome)},
    NumberRow{8, Named(NamedKey::kEnd)},
    // F1..F4 from rxvt and old xterm; kitty sends F3 as 13~ too.
    NumberRow{11, Named(NamedKey::kF1)},
    NumberRow{12, Named(NamedKey::kF2)},
    NumberRow{13, Named(NamedKey::kF3)},
    NumberRow{14, Named(NamedKey::kF4)},
    NumberRow{15, Named(NamedKey::kF5)},
    NumberRow{17, Named(NamedKey::kF6)},
    NumberRow{18, Named(NamedKey::kF7)},
    NumberRow{19, Named(NamedKey::kF8)},
    NumberRow{20, Named(NamedKey::kF9)},
    NumberRow{21, Named(NamedKey::kF10)},
    // rxvt and the Linux console send Shift+F1/F2 as these two as well: taken as F11/F12.
    NumberRow{23, Named(NamedKey::kF11)},
    NumberRow{24, Named(NamedKey::kF12)},
    // rxvt and the Linux console: Shift+F3..F10 as the codes of F13..F20.
    NumberRow{25, Named(NamedKey::kF3, Modifiers::kShift)},
    NumberRow{26, Named(NamedKey::kF4, Modifiers::kShift)},
    NumberRow{28, Named(NamedKey::kF5, Modifiers::kShift)},
    NumberRow{29, Named(NamedKey::kF6, Modifiers::kShift)},
    NumberRow{31, Named(NamedKey::kF7, Modifiers::kShift)},
    NumberRow{32, Named(NamedKey::kF8, Modifiers::kShift)},
    NumberRow{33, Named(NamedKey::kF9, Modifiers::kShift)},
    NumberRow{34, Named(NamedKey::kF10, Modifiers::kShift)},
};

// kitty's own codes for keys without a character (F13 up, the keypad, media keys, the
// modifiers themselves) lie in the private-use area: none has a PC code.
constexpr char32_t kFirstKittyFunctionalCode = 57344;
constexpr int kReleaseEvent = 3;
constexpr int kMaximumNumber = 0x10FFFF;

// One parameter with its colon-separated parts; an absent number is -1.
using Parameter = std::vector<int>;

std::optional<std::vector<Parameter>> SplitParameters(std::string_view text) {
  std::vector<Parameter> parameters(1, Parameter(1, -1));
  for (char byte : text) {
    if (byte == ';') {
      parameters.emplace_back(1, -1);
    } else if (byte == ':') {
      parameters.back().push_back(-1);
    } else if (byte >= '0' && byte <= '9') {
      int& number = parameters.back().back();
      number = (number < 0 ? 0 : number) * 10 + (byte - '0');
      if (number > kMaximumNumber) return std::nullopt;
    } else {
      return std::nullopt;  // a private marker or another byte: no key form has one
    }
  }
  return parameters;
}

int Part(const std::vector<Parameter>& parameters, std::size_t index, std::size_t part,
         int absent) {
  if (index >= parameters.size() || part >= parameters[index].size()) return absent;
  int value = parameters[index][part];
  return value < 0 ? absent : value;
}

SequenceMeaning KeyMeaning(std::optional<KeyString> key) {
  if (!key) return {};
  return {SequenceMeaning::Kind::kKey, *key};
}

SequenceMeaning Resolve(const KeyTarget& target, int modifierParameter, AltPrefix altPrefix) {
  Modifiers modifiers = Modifiers::FromParameter(modifierParameter);
  modifiers.bits = (modifiers.bits & ~Modifiers::kLocks) | target.fixedModifiers;
  if (altPrefix == AltPrefix::kYes) modifiers.bits |= Modifiers::kAlt;
  if (target.named) return KeyMeaning(NamedKeyString(*target.named, modifiers));
  return KeyMeaning(CharacterKeyString(target.character, modifiers, target.character));
}

// The last parameter's first part is the modifier; a leading parameter may only be
// 1 or absent (`CSI 1;5A`), anything else is not a key.
SequenceMeaning LetterMeaning(const ControlSequence& sequence,
                              const std::vector<Parameter>& parameters) {
  if (parameters.size() > 2) return {};
  if (parameters.size() == 2 && Part(parameters, 0, 0, 1) != 1) return {};
  std::size_t last = parameters.size() - 1;
  if (Part(parameters, last, 1, 1) == kReleaseEvent) return {};
  int modifier = Part(parameters, last, 0, 1);
  for (const LetterRow& row : kLetterRows) {
    if (row.introducer == sequence.introducer && row.finalByte == sequence.finalByte) {
      return Resolve(row.target, modifier, sequence.altPrefix);
    }
  }
  return {};
}

// A character key with modifiers as xterm's modifyOtherKeys sends it, `CSI 27;m;code ~`,
// where the code is already the shifted character.
SequenceMeaning CharacterMeaning(int code, std::optional<char32_t> shifted, int modifierParameter,
                                 AltPrefix altPrefix) {
  if (code < 0 || static_cast<char32_t>(code) >= kFirstKittyFunctionalCode) return {};
  Modifiers modifiers = Modifiers::FromParameter(modifierParameter);
  modifiers.bits &= ~Modifiers::kLocks;
  if (altPrefix == AltPrefix::kYes) modifiers.bits |= Modifiers::kAlt;
  return KeyMeaning(CharacterKeyString(static_cast<char32_t>(code), modifiers, shifted));
}

SequenceMeaning NumberMeaning(const ControlSequence& sequence,
                              const std::vector<Parameter>& parameters) {
  int number = Part(parameters, 0, 0, -1);
  if (sequence.finalByte == '~' && number == 200 && parameters.size() == 1) {
    return {SequenceMeaning::Kind::kPasteStart, {}};
  }
  if (sequence.finalByte == '~' && number == 27 && parameters.size() == 3) {
    int code = Part(parameters, 2, 0, -1);
    std::optional<char32_t> shifted;
    if (code >= 0) shifted = static_cast<char32_t>(code);
    return CharacterMeaning(code, shifted, Part(parameters, 1, 0, 1), sequence.altPrefix);
  }
  int modifier = 1;
  if (sequence.finalByte == '~') {
    if (parameters.size() > 2) return {};
    if (Part(parameters, 1, 1, 1) == kReleaseEvent) return {};
    modifier = Part(parameters, 1, 0, 1);
  } else {
    // rxvt's endings carry the modifier themselves and take no parameter for it.
    if (parameters.size() != 1) return {};
    modifier = 1 + (sequence.finalByte == '$'   ? Modifiers::kShift
                    : sequence.finalByte == '^' ? Modifiers::kCtrl
                                                : Modifiers::kCtrl | Modifiers::kShift);
  }
  for (const NumberRow& row : kNumberRows) {
    if (row.number == number) return Resolve(row.target, modifier, sequence.altPrefix);
  }
  return {};
}

}  // namespace

SequenceMeaning MeaningOf(const ControlSequence& sequence) {
  if (!sequence.intermediates.empty()) return {};
  std::optional<std::vector<Parameter>> parameters = SplitParameters(sequence.parameters);
  if (!parameters) return {};
  char finalByte = sequence.finalByte;
  if (sequence.introducer == Introducer::kCsi) {
    // The X10 mouse report: CSI M and three raw bytes.
    if (finalByte == 'M' && sequence.parameters.empty())
      return {SequenceMeaning::Kind::kMouseReport, {}};
    if (finalByte == '~' || finalByte == '$' || finalByte == '^' || finalByte == '@') {
      return NumberMeaning(sequence, *parameters);
    }
    if (finalByte == 'u') {
      std::optional<KittyKeyReport> report = ParseKittyKeyReport(sequence.parameters);
      return report ? KittyReportMeaning(*report, sequence.altPrefix) : SequenceMeaning{};
    }
  }
  return LetterMeaning(sequence, *parameters);
}

}  // namespace klaviatura
