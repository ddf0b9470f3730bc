// The Esc delay, the sequence gap and the paste's caps, in virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "console/core/key_decoder.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

const KeyString kEsc = Cp866Text::FromCode(27);
// Typed as the result of Feed and Expire, so a check for no keys compares like with like.
const std::vector<KeyString> kNone;

// The deadline is inclusive: Esc arrives at 1000, is still held at 1049 and is given at 1050. It
// is given once, so a later Expire finds nothing.
TEST(KeyDecoderTiming, LoneEscAfterTheEscDelay) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Feed("\x1b", KeyTime(1000ms)), kNone);
  EXPECT_EQ(decoder.Deadline(), KeyTime(1050ms));
  EXPECT_EQ(decoder.Expire(KeyTime(1049ms)), kNone);
  EXPECT_EQ(decoder.Expire(KeyTime(1050ms)), std::vector{kEsc});
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  EXPECT_EQ(decoder.Expire(KeyTime(5000ms)), kNone);
}

// The sequence gap is the longer of 50 ms and the Esc delay: 200 stays 200, while 0 is raised to
// 50.
TEST(KeyDecoderTiming, EscDelayFromTheSettingAlsoStretchesTheGap) {
  KeyDecoder decoder(200ms);
  EXPECT_EQ(decoder.SequenceGap(), 200ms);
  decoder.Feed("\x1b", KeyTime(0ms));
  EXPECT_EQ(decoder.Expire(KeyTime(199ms)), kNone);
  EXPECT_EQ(decoder.Expire(KeyTime(200ms)), std::vector{kEsc});
  EXPECT_EQ(KeyDecoder(0ms).SequenceGap(), kSequenceGap);
}

// The same two bytes differ only by their pause: 60 ms gives Esc and "a", 40 ms gives Alt+A.
TEST(KeyDecoderTiming, AKeyAfterTheDelayIsNotAlt) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", KeyTime(0ms));
  EXPECT_EQ(decoder.Feed("a", KeyTime(60ms)), (std::vector{kEsc, Cp866Text::FromCode('a')}));
  decoder.Feed("\x1b", KeyTime(100ms));
  EXPECT_EQ(decoder.Feed("a", KeyTime(140ms)), std::vector{ExtendedKey(30)});
}

// Each chunk restarts the gap: the pauses are 30, 40 and 40 ms, so the key completes although 110
// ms pass in all.
TEST(KeyDecoderTiming, EachByteOfASequenceMayComeWithinTheGap) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", KeyTime(0ms));
  decoder.Feed("[", KeyTime(30ms));
  EXPECT_EQ(decoder.Deadline(), KeyTime(30ms + kSequenceGap));
  EXPECT_EQ(decoder.Feed("1;", KeyTime(70ms)), kNone);
  EXPECT_EQ(decoder.Deadline(), KeyTime(70ms + kSequenceGap));
  EXPECT_EQ(decoder.Feed("5C", KeyTime(110ms)), std::vector{ExtendedKey(116)});
}

// The paste row differs inside: its deadline also goes away, but the "A" counts as typed only
// because it is a read of one key.
TEST(KeyDecoderTiming, AnUnfinishedSequenceIsDroppedNotEsc) {
  struct Row {
    const char* name;
    const char* bytes;
    std::chrono::milliseconds hold;
  };
  for (const Row& row :
       {Row{"CSI", "\x1b[", kSequenceGap}, Row{"SS3", "\x1bO", kSequenceGap},
        Row{"parameters", "\x1b[1;5", kSequenceGap}, Row{"Linux console", "\x1b[[", kSequenceGap},
        Row{"Alt and CSI", "\x1b\x1b[", kSequenceGap},
        Row{"Alt and UTF-8", "\x1b\xd0", kSequenceGap}, Row{"UTF-8", "\xe2\x82", kSequenceGap},
        Row{"string", "\x1b]11;", kSequenceGap}, Row{"mouse report", "\x1b[M!", kSequenceGap},
        Row{"paste", "\x1b[200~abc", kPasteQuietGap}}) {
    SCOPED_TRACE(row.name);
    KeyDecoder decoder;
    decoder.Feed(row.bytes, KeyTime(0ms));
    EXPECT_EQ(decoder.Deadline(), KeyTime(row.hold));
    EXPECT_EQ(decoder.Expire(KeyTime(row.hold - 1ms)), kNone);
    EXPECT_EQ(decoder.Expire(KeyTime(row.hold)), kNone);
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
    // A prefix still remembered would show here: "A" after ESC [ would be Up, and after ESC [ [ it
    // would be F1.
    EXPECT_EQ(decoder.Feed("A", KeyTime(row.hold + 1ms)), std::vector{Cp866Text::FromCode('A')});
  }
}

// Two pauses of 900 ms stay below the quiet gap though they add up to more. The end marker frees
// the keyboard at once, so "x" needs no pause.
TEST(KeyDecoderTiming, APasteWithPausesStaysSwallowed) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[200~first", KeyTime(0ms));
  EXPECT_EQ(decoder.Feed("second", KeyTime(900ms)), kNone);
  EXPECT_EQ(decoder.Feed("third\x1b[201~", KeyTime(1800ms)), kNone);
  EXPECT_EQ(decoder.Feed("x", KeyTime(1801ms)), std::vector{Cp866Text::FromCode('x')});
}

TEST(KeyDecoderTiming, APasteIsTimedFromItsLastByteNotItsStart) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[200~a", KeyTime(0ms));
  decoder.Feed("b", KeyTime(kPasteQuietGap - 1ms));
  EXPECT_EQ(decoder.Deadline(), KeyTime(2 * kPasteQuietGap - 1ms));
  // This lone letter comes 999 ms after "b". That is past kPasteKeyPause, but pasted text can hold
  // a "c", so it stays swallowed and restarts the gap.
  EXPECT_EQ(decoder.Feed("c", KeyTime(2 * kPasteQuietGap - 2ms)), kNone);
  // Exactly 1000 ms after "c", which is enough.
  EXPECT_EQ(decoder.Feed("d", KeyTime(3 * kPasteQuietGap - 2ms)),
            std::vector{Cp866Text::FromCode('d')});
}

// The old Esc must be settled before the new bytes are read; otherwise Esc Esc [ A would be
// Alt+Up, which gives no key.
TEST(KeyDecoderTiming, FeedSettlesWhatTimedOutBeforeTheBytes) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", KeyTime(0ms));
  EXPECT_EQ(decoder.Feed("\x1b[A", KeyTime(500ms)), (std::vector{kEsc, ExtendedKey(72)}));
}

// ESC P might open a string, so it waits; when nothing follows it is given as Alt+P, not dropped
// like other unfinished input.
TEST(KeyDecoderTiming, AltShiftPAloneComesAfterTheGap) {
  KeyDecoder decoder;
  decoder.Feed("\x1bP", KeyTime(0ms));
  EXPECT_EQ(decoder.Expire(KeyTime(kSequenceGap - 1ms)), kNone);
  EXPECT_EQ(decoder.Expire(KeyTime(kSequenceGap)), std::vector{ExtendedKey(25)});
}

// Two Escs in one read are Alt+Esc, which has no code, so neither is given as a key.
TEST(KeyDecoderTiming, AltEscTimesOutAsNothing) {
  KeyDecoder decoder;
  decoder.Feed("\x1b\x1b", KeyTime(0ms));
  EXPECT_EQ(decoder.Expire(KeyTime(50ms)), kNone);
}

// The largest of the waits wins: 1000 ms for the paste by default, or a longer Esc delay.
TEST(KeyDecoderTiming, NothingHeldLongerThanTheLongestHold) {
  EXPECT_EQ(KeyDecoder().LongestHold(), kPasteQuietGap);
  EXPECT_EQ(KeyDecoder(10000ms).LongestHold(), 10000ms);
}

}  // namespace
}  // namespace klaviatura
