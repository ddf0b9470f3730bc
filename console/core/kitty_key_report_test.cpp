// The keyboard protocol's key reports through the decoder: the key, where the terminal
// says it sits, and the presses and releases of Right Ctrl alone.
#include "console/core/kitty_key_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866.h"
#include "console/core/key_decoder.h"
#include "console/core/pc_key_codes.h"

namespace klaviatura {
namespace {

// Feeds raw terminal bytes through a KeyDecoder and compares everything it gives with the expected
// list, in order. Each table row names a case, its bytes and the decoded events; small helpers
// build those events, and one shared loop runs the tables. The tests split by outcome: a key with
// its physical place, a key without one, no key at all. The last test calls the parser directly,
// since some fields never show in a decoded key. A character given to the helpers must exist in
// code page 866, because the lookup is dereferenced unchecked.
KeyString Char(char32_t character) { return Cp866Text::FromCode(*UnicodeToCp866(character)); }

DecodedKey Typed(char32_t character, char32_t usKey, Shift shift = Shift::kUp,
                 CapsLock capsLock = CapsLock::kOff) {
  return {Char(character), KeyPosition{usKey, shift, capsLock}};
}
// An empty key with a position: the character has no code page 866 code, but the base-layout key
// is known.
DecodedKey Placed(char32_t usKey, Shift shift = Shift::kUp) {
  return {{}, KeyPosition{usKey, shift}};
}
DecodedKey Plain(KeyString key) { return {std::move(key)}; }
// Serves every modifier event, not just Right Ctrl's: the other modifiers pass kOtherModifier. The
// key stays empty and no position is given.
DecodedKey RightCtrl(ModifierKeyEvent event) { return {{}, std::nullopt, event}; }

// An empty `keys` means the bytes must decode to nothing, so only the letter added after them
// comes out.
struct ReportCase {
  const char* name;
  std::string bytes;
  std::vector<DecodedKey> keys;
};

void ExpectReports(const std::vector<ReportCase>& cases) {
  for (const ReportCase& row : cases) {
    SCOPED_TRACE(row.name);
    // A new decoder for each row, so an unfinished sequence in one row cannot change the next.
    KeyDecoder decoder;
    // A plain letter after each row: nothing of the report leaks into it.
    std::vector<DecodedKey> keys = decoder.FeedDecoded(row.bytes + "z", KeyTime{});
    std::vector<DecodedKey> expected = row.keys;
    expected.push_back(Plain(Char(U'z')));
    EXPECT_EQ(keys, expected);
  }
}

// In `113;65;81` the modifier bits are 65 - 1 = 64, Caps Lock alone. Locks are masked off before
// the key is chosen, so it still counts as typing and the text 81 gives Q, while the position
// keeps the lock state.
TEST(KittyKeyReport, KeysThatTypeCarryTheirPlace) {
  ExpectReports({
      {"a letter", "\x1b[113u", {Typed(U'q', U'q')}},
      {"press event given", "\x1b[113;1:1u", {Typed(U'q', U'q')}},
      {"a repeat is a press", "\x1b[113;1:2u", {Typed(U'q', U'q')}},
      {"Shift with the shifted key", "\x1b[113:81;2u", {Typed(U'Q', U'q', Shift::kDown)}},
      {"Shift with the text", "\x1b[49:33;2;33u", {Typed(U'!', U'1', Shift::kDown)}},
      {"Caps Lock: the text decides",
       "\x1b[113;65;81u",
       {Typed(U'Q', U'q', Shift::kUp, CapsLock::kOn)}},
      {"German y key: z, at the US y", "\x1b[122::121u", {Typed(U'z', U'y')}},
      {"German Shift+2: the quote", "\x1b[50:34:50;2;34u", {Typed(U'"', U'2', Shift::kDown)}},
      {"French a key at the US q", "\x1b[97::113;1;97u", {Typed(U'a', U'q')}},
      {"a character code page 866 lacks keeps its place", "\x1b[246::59;1;246u", {Placed(U';')}},
      {"French é keeps its place", "\x1b[233::50u", {Placed(U'2')}},
      {"the system's Russian layout", "\x1b[1081::113;1;1081u", {Typed(U'й', U'q')}},
      {"space", "\x1b[32u", {Typed(U' ', U' ')}},
  });
}

// Ctrl or Alt drops the place, as do control characters and keypad keys. In `1089::99;5` the bits
// are 4, Ctrl; 1089 is not ASCII, so base 99 replaces it and gives code 3.
TEST(KittyKeyReport, KeysWithoutAPlace) {
  ExpectReports({
      {"Enter", "\x1b[13u", {Plain(Char(13))}},
      {"Tab and Backspace", "\x1b[9u\x1b[127u", {Plain(Char(9)), Plain(Char(8))}},
      {"Esc", "\x1b[27u", {Plain(Char(27))}},
      {"Ctrl+C", "\x1b[99;5u", {Plain(Char(3))}},
      {"Ctrl+L with the text it would not type", "\x1b[108;5;108u", {Plain(Char(12))}},
      {"Ctrl+С of a Russian layout is Ctrl+C", "\x1b[1089::99;5u", {Plain(Char(3))}},
      {"Alt+Q", "\x1b[113;3u", {Plain(ExtendedKey(16))}},
      {"Alt from an Esc before it", "\x1b\x1b[113u", {Plain(ExtendedKey(16))}},
      {"keypad 1 with Num Lock", "\x1b[57400;129;49u", {Plain(Char(U'1'))}},
      {"keypad 1 without text", "\x1b[57400u", {Plain(Char(U'1'))}},
      {"keypad Enter", "\x1b[57414u", {Plain(Char(13))}},
      {"keypad Home", "\x1b[57423u", {Plain(ExtendedKey(71))}},
      {"F9 stays a legacy sequence", "\x1b[20~", {Plain(ExtendedKey(67))}},
  });
}

// Modifier keys give an event with an empty key, other rows nothing. `57448;6` has bits 5, Ctrl
// and Shift; Shift remains after Ctrl is masked, so it is a chord.
TEST(KittyKeyReport, EventsThatGiveNoKey) {
  ExpectReports({
      {"a release", "\x1b[113;1:3u", {}},
      {"a release with text", "\x1b[113;1:3;113u", {}},
      {"Left Shift alone: another modifier's event, no key",
       "\x1b[57441;2u",
       {RightCtrl(ModifierKeyEvent::kOtherModifier)}},
      {"Right Alt released", "\x1b[57449;1:3u", {RightCtrl(ModifierKeyEvent::kOtherModifier)}},
      {"Right Ctrl pressed with Shift held",
       "\x1b[57448;6u",
       {RightCtrl(ModifierKeyEvent::kOtherModifier)}},
      {"Caps Lock alone", "\x1b[57358u", {}},
      {"a media key", "\x1b[57428u", {}},
      {"Right Ctrl pressed", "\x1b[57448;5u", {RightCtrl(ModifierKeyEvent::kRightCtrlPressed)}},
      {"Right Ctrl released", "\x1b[57448;1:3u", {RightCtrl(ModifierKeyEvent::kRightCtrlReleased)}},
      {"Right Ctrl repeating", "\x1b[57448;5:2u", {}},
      {"the answer to the flags query", "\x1b[?31u", {}},
      {"an unknown event", "\x1b[113;1:4u", {}},
      {"four fields", "\x1b[113;1;113;1u", {}},
      {"past U+10FFFF", "\x1b[1114112u", {}},
      {"no code", "\x1b[;2u", {}},
  });
}

TEST(KittyKeyReport, ParsesEveryField) {
  std::optional<KittyKeyReport> report = ParseKittyKeyReport("97:65:113;6:2;65:66");
  // Must stop the test on failure, since the lines below dereference the report.
  ASSERT_TRUE(report);
  EXPECT_EQ(report->code, U'a');
  EXPECT_EQ(report->shifted, U'A');
  EXPECT_EQ(report->base, U'q');
  EXPECT_EQ(report->modifierBits, 5);
  EXPECT_EQ(report->event, KittyKeyEvent::kRepeat);
  EXPECT_EQ(report->text, U"AB");
}

}  // namespace
}  // namespace klaviatura
