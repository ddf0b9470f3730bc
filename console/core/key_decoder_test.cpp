/*
 * Checks which keys a given byte string decodes to, with time playing no part. The tables go
 * through ExpectDecodes to DecodeInPieces with no pieces, so a row arrives in one Feed at time
 * zero and whatever is still held is settled by a single Expire. A new decoder is made for each
 * row, so rows cannot affect one another and their order is free. Expected keys are code page 866
 * characters or extended codes, not Unicode. The ESCDELAY parser is checked apart, without a
 * decoder.
 */
#include "console/core/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/key_decoder_pieces.h"
#include "console/core/pc_key_codes.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

// The code is a code page 866 one, so a Russian letter is written as 224 for р, not as its Unicode
// number.
KeyString Char(int code) { return Cp866Text::FromCode(code); }
// The number is the extended code that follows code 0: Ext(72) is Up, while Char(72) would be the
// letter H.
KeyString Ext(int code) { return ExtendedKey(code); }

// The bytes are a std::string so that a row can hold NUL, given with an explicit length. The keys
// leave out the "z" that ExpectDecodes adds.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<KeyString> keys;
};

// Each row's bytes are followed by "z": the key after them must come out alone, so
// nothing of a swallowed sequence leaks and the decoder is back at rest.
void ExpectDecodes(const std::vector<DecodeCase>& cases) {
  for (const DecodeCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<KeyString> expected = row.keys;
    // The "z" joins both sides, so a row must not end in a bare Esc: Esc and "z" would read as
    // Alt+Z, Ext(44), instead of two keys.
    expected.push_back(Char('z'));
    EXPECT_EQ(DecodeInPieces(row.bytes + "z", {}), expected);
  }
}

// LF is swallowed only straight after CR: with Up between them, all three keys come out. The NUL
// row passes its length, 3, because a plain literal would end at the NUL and lose the "b".
TEST(KeyDecoder, ControlKeysOfARawTerminal) {
  ExpectDecodes({
      {"Ctrl+C is a key", "\x03", {Char(3)}},
      {"Ctrl+Z", "\x1a", {Char(26)}},
      {"Ctrl+S, Ctrl+Q", "\x13\x11", {Char(19), Char(17)}},
      {"Enter", "\r", {Char(13)}},
      {"LF is Ctrl+J", "\n", {Char(10)}},
      {"CR LF is one Enter", "\r\n", {Char(13)}},
      {"LF LF are two Ctrl+J", "\n\n", {Char(10), Char(10)}},
      {"CR CR are two", "\r\r", {Char(13), Char(13)}},
      {"CR Up LF: the LF is Ctrl+J", "\r\x1b[A\n", {Char(13), Ext(72), Char(10)}},
      {"Tab", "\t", {Char(9)}},
      {"Backspace as DEL", "\x7f", {Char(8)}},
      {"Ctrl+Backspace as BS", "\x08", {Char(8)}},
      {"NUL of Ctrl+2 and Ctrl+Space", std::string("a\0b", 3), {Char('a'), Ext(3), Char('b')}},
      {"space and digits", " 09", {Char(32), Char('0'), Char('9')}},
  });
}

// Broken input must give nothing, not a near guess: e0 80 af would be "/" if overlong forms were
// accepted, and f4 90 80 80 works out to U+110000, one past the last character. The byte that cuts
// a character short is decoded afresh, so "a" survives. The literal is split after \xd1 because a
// hex escape would take the "a" as another digit.
TEST(KeyDecoder, Utf8) {
  ExpectDecodes({
      {"р", "р", {Char(224)}},
      {"Ё and ё", "Ёё", {Char(240), Char(241)}},
      {"А and я", "Ая", {Char(128), Char(239)}},
      {"box drawing and signs", "╔№", {Char(201), Char(252)}},
      {"no-break space", "\u00A0", {Char(255)}},
      {"characters code page 866 lacks give nothing", "€日😀é", {}},
      {"a byte that starts nothing", "\xff\xfe\xc0\xc1", {}},
      {"a lone continuation byte", "\x80", {}},
      {"a character cut short by a letter",
       "\xd1"
       "a",
       {Char('a')}},
      {"a character cut short by a sequence", "\xd1\x1b[A", {Ext(72)}},
      {"overlong encoding", "\xe0\x80\xaf", {}},
      {"surrogate", "\xed\xa0\x80", {}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {}},
  });
}

// The modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4 and Super 8. So 5 is Ctrl, and 8 is all
// of the first three, where Alt wins: F5 gives Ext(108), its Alt code. The final R is shared by F3
// with a modifier and by cursor reports; the first parameter tells them apart, 1 for the key and
// another row for a report.
TEST(KeyDecoder, Xterm) {
  ExpectDecodes({
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(72), Ext(80), Ext(77), Ext(75)}},
      {"arrows in cursor-key mode", "\x1bOA\x1bOD", {Ext(72), Ext(75)}},
      {"Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {Ext(71), Ext(79), Ext(71), Ext(79)}},
      {"Ctrl+Left Ctrl+Right", "\x1b[1;5D\x1b[1;5C", {Ext(115), Ext(116)}},
      {"Ctrl+Home Ctrl+End", "\x1b[1;5H\x1b[1;5F", {Ext(119), Ext(117)}},
      {"Shift+Up is Up", "\x1b[1;2A", {Ext(72)}},
      {"Ctrl+Up and Alt+Left have no code", "\x1b[1;5A\x1b[1;3D", {}},
      {"Insert Delete PgUp PgDn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {Ext(82), Ext(83), Ext(73), Ext(81)}},
      {"Ctrl+PgUp Ctrl+PgDn", "\x1b[5;5~\x1b[6;5~", {Ext(132), Ext(118)}},
      {"F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"Shift+F1 Ctrl+F2 Alt+F4", "\x1b[1;2P\x1b[1;5Q\x1b[1;3S", {Ext(84), Ext(95), Ext(107)}},
      {"Shift Ctrl Alt with F3", "\x1b[1;2R\x1b[1;5R\x1b[1;3R", {Ext(86), Ext(96), Ext(106)}},
      {"a cursor report of another row is no key", "\x1b[12;40R\x1b[2;1R", {}},
      {"F5..F10",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {Ext(63), Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
      {"F11 F12", "\x1b[23~\x1b[24~", {Ext(133), Ext(134)}},
      {"Ctrl+F5 Alt+F10", "\x1b[15;5~\x1b[21;3~", {Ext(98), Ext(113)}},
      {"Shift Ctrl Alt with F11 F12",
       "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
       {Ext(135), Ext(136), Ext(137), Ext(138), Ext(139), Ext(140)}},
      {"Alt wins over Ctrl and Shift", "\x1b[15;8~", {Ext(108)}},
      {"Super has no code", "\x1b[15;9~", {}},
      {"Shift+Tab", "\x1b[Z", {Ext(15)}},
      {"keypad 5", "\x1b[E\x1b[1;5E", {}},
      {"modifyOtherKeys Ctrl+A", "\x1b[27;5;97~", {Char(1)}},
      {"modifyOtherKeys Ctrl+Shift+A", "\x1b[27;6;65~", {Char(1)}},
      {"modifyOtherKeys Shift+A", "\x1b[27;2;65~", {Char('A')}},
      {"modifyOtherKeys Alt+1", "\x1b[27;3;49~", {Ext(120)}},
      {"modifyOtherKeys Ctrl+Enter is LF", "\x1b[27;5;13~", {Char(10)}},
      {"modifyOtherKeys Alt+Enter, Ctrl+1", "\x1b[27;3;13~\x1b[27;5;49~", {}},
  });
}

// Old Konsole puts the modifier digit straight after ESC O, so ESC O 5 C means the same as ESC [
// 1;5 C, Ext(116). For the application keypad rows, the expected character is the final byte less
// 0x40: q is 0x71 and gives 0x31, "1"; M is 0x4d and gives 13, Enter.
TEST(KeyDecoder, VteAndKonsole) {
  ExpectDecodes({
      {"old Konsole Shift+F1, Alt+F1, Ctrl+F1",
       "\x1bO2P\x1bO3P\x1bO5P",
       {Ext(84), Ext(104), Ext(94)}},
      {"old Konsole Ctrl+Right", "\x1bO5C", {Ext(116)}},
      {"application keypad Enter and digits",
       "\x1bOM\x1bOq\x1bOy\x1bOp",
       {Char(13), Char('1'), Char('9'), Char('0')}},
      {"application keypad signs",
       "\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo",
       {Char('*'), Char('+'), Char('-'), Char('.'), Char('/')}},
      {"keypad 5 in application mode", "\x1bOE", {}},
  });
}

// Here the last byte carries the modifier: $ is Shift, ^ is Ctrl and @ is both, so 11^ is Ctrl+F1,
// Ext(94). The $ is also an intermediate byte in mode reports. It must end ESC [ 2 $ at once, or
// the "z" would be eaten, yet in a report the "y" after it must not leak out as a key.
TEST(KeyDecoder, Rxvt) {
  ExpectDecodes({
      {"F1..F4 as CSI 11~..14~",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
       {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"Home End as 7~ 8~", "\x1b[7~\x1b[8~", {Ext(71), Ext(79)}},
      {"Shift+arrows", "\x1b[a\x1b[b\x1b[c\x1b[d", {Ext(72), Ext(80), Ext(77), Ext(75)}},
      {"Ctrl+Left Ctrl+Right", "\x1bOd\x1bOc", {Ext(115), Ext(116)}},
      {"Ctrl+Up Ctrl+Down have no code", "\x1bOa\x1bOb", {}},
      {"Shift+Insert with $", "\x1b[2$", {Ext(82)}},
      {"Shift+F11 with $", "\x1b[23$", {Ext(135)}},
      {"Ctrl+F1 Ctrl+F12 with ^", "\x1b[11^\x1b[24^", {Ext(94), Ext(138)}},
      {"Ctrl+PgUp Ctrl+PgDn Ctrl+Home Ctrl+End with ^",
       "\x1b[5^\x1b[6^\x1b[7^\x1b[8^",
       {Ext(132), Ext(118), Ext(119), Ext(117)}},
      {"Ctrl+Shift+F1 with @", "\x1b[11@", {Ext(94)}},
      {"Shift+F3..F10 as F13..F20",
       "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
       {Ext(86), Ext(87), Ext(88), Ext(89), Ext(90), Ext(91), Ext(92), Ext(93)}},
      {"Alt+F1 as Esc and the sequence", "\x1b\x1b[11~", {Ext(104)}},
      {"Alt+Up as Esc and the sequence has no code", "\x1b\x1b[A", {}},
      {"Alt+F1 in SS3 form", "\x1b\x1bOP", {Ext(104)}},
      {"a mode report is not Shift+key", "\x1b[?1;2$y\x1b[1;2$y", {}},
  });
}

// The second [ of the Linux console form could itself end a control sequence. The decoder must
// take one more byte, or the A of F1 would come out as a letter; an unknown one such as F is
// swallowed too. Esc and Tab in one read are taken as Shift+Tab, Ext(15).
TEST(KeyDecoder, TmuxScreenAndLinuxConsole) {
  ExpectDecodes({
      {"Home End as 1~ 4~", "\x1b[1~\x1b[4~", {Ext(71), Ext(79)}},
      {"Linux console F1..F5",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
      {"Linux console Alt+F1 after Esc", "\x1b\x1b[[A", {Ext(104)}},
      {"Linux console unknown CSI [ form", "\x1b[[F", {}},
      {"Linux console Shift+Tab", "\x1b\t", {Ext(15)}},
      {"Linux console keypad 5", "\x1b[G", {}},
  });
}

// The form is key number, modifiers with an optional event, then u. Modifiers 66 are 1 plus Shift
// plus 64 for Caps Lock, which must not spoil Shift: 1088 is р and gives Р, 144. Event 3 is a
// release and must not type the key twice. Shift+1 without the shifted key reported gives nothing,
// not a wrong "1".
TEST(KeyDecoder, KittyKeys) {
  ExpectDecodes({
      {"Ctrl+A", "\x1b[97;5u", {Char(1)}},
      {"Esc told apart", "\x1b[27u", {Char(27)}},
      {"Alt+A", "\x1b[97;3u", {Ext(30)}},
      {"a release gives nothing", "\x1b[97;5:3u\x1b[1;1:3A", {}},
      {"a repeat is a key", "\x1b[97;5:2u", {Char(1)}},
      {"Shift+Tab", "\x1b[9;2u", {Ext(15)}},
      {"Shift+р with Caps Lock", "\x1b[1088;66u", {Char(144)}},
      {"Shift with the shifted key reported", "\x1b[49:33;2u", {Char('!')}},
      {"Shift with an unknown shifted key", "\x1b[49;2u", {}},
      {"Ctrl+Space", "\x1b[32;5u", {Ext(3)}},
      {"kitty's own code for a media key", "\x1b[57428u", {}},
      {"Alt+Ctrl has no code", "\x1b[97;7u", {}},
  });
}

// Alt codes belong to the physical key, so й gives the code of Q, Ext(16). The keys of х and ё
// have no such code and give nothing. After two Escs the "a" is plain: the second Esc is used up
// as Alt+Esc and must not turn it into Alt+A, Ext(30).
TEST(KeyDecoder, AltWithAKey) {
  ExpectDecodes({
      {"Alt with letters of the three rows",
       "\x1bq\x1bP\x1b"
       "a\x1bL\x1bz\x1bm",
       {Ext(16), Ext(25), Ext(30), Ext(38), Ext(44), Ext(50)}},
      {"Alt with 1, 9, 0, minus, equals",
       "\x1b"
       "1\x1b"
       "9\x1b"
       "0\x1b-\x1b=",
       {Ext(120), Ext(128), Ext(129), Ext(130), Ext(131)}},
      {"Alt with a Russian letter is Alt with its key",
       "\x1bй\x1bФ\x1bь",
       {Ext(16), Ext(30), Ext(50)}},
      {"Alt with a Russian letter off the letter keys", "\x1bх\x1bё", {}},
      {"Alt+Enter, Alt+Backspace, Alt+Ctrl+2", std::string("\x1b\r\x1b\x7f\x1b\x08\x1b\0", 8), {}},
      {"Alt with a sign", "\x1b,\x1b~", {}},
      {"Alt+Esc",
       "\x1b\x1b"
       "a",
       {Char('a')}},
  });
}

// ESC P, ESC ] and ESC _ may open a string or be Alt with that key, and the next byte decides: "1"
// after P opens a string, "a" does not. The mouse row's three raw bytes must be counted off, since
// they look like typed text. In the paste rows an Esc that breaks a partial end marker must itself
// count as the start of a new one, or the real marker after it is missed.
TEST(KeyDecoder, AnswersGarbageAndPastesAreSwallowedWhole) {
  ExpectDecodes({
      {"cursor position report", "\x1b[12;40R", {}},
      {"device attributes", "\x1b[?62;22c\x1b[>1;10;0c", {}},
      {"focus events", "\x1b[I\x1b[O", {}},
      {"SGR mouse", "\x1b[<0;10;5M\x1b[<0;10;5m", {}},
      {"X10 mouse with its raw bytes", "\x1b[M !!", {}},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07", {}},
      {"OSC ended by ST", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", {}},
      {"DCS answer", "\x1bP1$r0m\x1b\\", {}},
      {"APC answer", "\x1b_Gi=1;OK\x1b\\", {}},
      {"a string cut short by a key sequence", "\x1bP1abc\x1b[A", {Ext(72)}},
      {"Alt+Shift+P, Alt+], Alt+_ are no strings",
       "\x1bPab\x1b]a\x1b_x",
       {Ext(25), Char('a'), Char('b'), Char('a'), Char('x')}},
      {"unknown number", "\x1b[99~\x1b[16~", {}},
      {"a huge number", "\x1b[99999999999999999999~", {}},
      {"too many bytes", "\x1b[" + std::string(100, '1') + "~", {}},
      {"too many parameters", "\x1b[1;2;3;4A\x1b[5;5H", {}},
      {"an intermediate byte", "\x1b[ A\x1b[2 ~", {}},
      {"a sequence cut short by a control", "\x1b[1;\r", {Char(13)}},
      {"a sequence cut short by Esc", "\x1b[1;5\x1b[B", {Ext(80)}},
      {"a sequence cut short by UTF-8", "\x1b[1р", {Char(224)}},
      {"a paste", "x\x1b[200~hello\x1b[A\r\x1b\x1b[201~y", {Char('x'), Char('y')}},
      {"a paste end near miss", "\x1b[200~\x1b[201\x1b[20~\x1b[201~", {}},
      {"a stray paste end", "\x1b[201~", {}},
  });
}

TEST(KeyDecoder, EscapeDelaySetting) {
  struct Row {
    const char* value;
    std::chrono::milliseconds delay;
  };
  // A malformed value falls back whole: "25ms" gives 50, not 25. Zero is a valid delay, and the
  // last row, too big for 32 bits, must reach the cap and not wrap.
  for (const Row& row :
       {Row{nullptr, 50ms}, Row{"", 50ms}, Row{"10", 10ms}, Row{"0", 0ms}, Row{"25ms", 50ms},
        Row{"-5", 50ms}, Row{"20000", 10000ms}, Row{"99999999999999", 10000ms}}) {
    SCOPED_TRACE(row.value == nullptr ? "unset" : row.value);
    EXPECT_EQ(EscapeDelayFromSetting(row.value), row.delay);
  }
}

}  // namespace
}  // namespace klaviatura
