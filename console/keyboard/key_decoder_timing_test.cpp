// The Esc delay and the sequence time-out, in virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "console/keyboard/key_decoder.h"

namespace klaviatura {
namespace {

const KeyString kEsc = Cp866Text::FromCode(27);
const std::vector<KeyString> kNone;

// The deadline itself counts as elapsed: 1000 + 50 gives nothing at 1049 and Esc at 1050. Once
// given, the Esc is not repeated.
TEST(KeyDecoderTiming, LoneEscAfterTheEscDelay) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Feed("\x1b", 1000), kNone);
  EXPECT_EQ(decoder.Deadline(), 1050);
  EXPECT_EQ(decoder.Expire(1049), kNone);
  EXPECT_EQ(decoder.Expire(1050), std::vector{kEsc});
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  EXPECT_EQ(decoder.Expire(5000), kNone);
}

TEST(KeyDecoderTiming, EscDelayFromTheSetting) {
  KeyDecoder decoder(200);
  decoder.Feed("\x1b", 0);
  EXPECT_EQ(decoder.Expire(199), kNone);
  EXPECT_EQ(decoder.Expire(200), std::vector{kEsc});
}

// A gap of 60 ms exceeds the 50 ms delay and gives two keys; a gap of 40 ms joins them into Alt+A,
// extended code 30.
TEST(KeyDecoderTiming, AKeyAfterTheDelayIsNotAlt) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  EXPECT_EQ(decoder.Feed("a", 60), (std::vector{kEsc, Cp866Text::FromCode('a')}));
  decoder.Feed("\x1b", 100);
  EXPECT_EQ(decoder.Feed("a", 140), std::vector{ExtendedKey(30)});
}

TEST(KeyDecoderTiming, AnIntroducerWaitsUpToASecond) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  decoder.Feed("[", 30);
  // Counted from the last byte, not from the Esc: 30 + 1000.
  EXPECT_EQ(decoder.Deadline(), 1030);
  EXPECT_EQ(decoder.Expire(900), kNone);
  EXPECT_EQ(decoder.Feed("1;", 900), kNone);
  // The whole sequence took 1800 ms, but its longest gap was 900 ms, so it still completes.
  EXPECT_EQ(decoder.Feed("5C", 1800), std::vector{ExtendedKey(116)});
}

TEST(KeyDecoderTiming, AnUnfinishedSequenceIsDroppedNotEsc) {
  struct Row {
    const char* name;
    const char* bytes;
  };
  for (const Row& row : {Row{"CSI", "\x1b["}, Row{"SS3", "\x1bO"}, Row{"parameters", "\x1b[1;5"},
                         Row{"Linux console", "\x1b[["}, Row{"Alt and CSI", "\x1b\x1b["},
                         Row{"Alt and UTF-8", "\x1b\xd0"}, Row{"string", "\x1b]11;"},
                         Row{"paste", "\x1b[200~abc"}}) {
    SCOPED_TRACE(row.name);
    KeyDecoder decoder;
    decoder.Feed(row.bytes, 0);
    EXPECT_EQ(decoder.Expire(999), kNone);
    EXPECT_EQ(decoder.Expire(1000), kNone);
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
    // Shows that no state is left over: were ESC [ still pending, this A would make the up arrow.
    EXPECT_EQ(decoder.Feed("A", 1001), std::vector{Cp866Text::FromCode('A')});
  }
}

// Each piece restarts the second, so pauses of 900 ms never end the paste; only its closing
// sequence does.
TEST(KeyDecoderTiming, APasteWithPausesStaysSwallowed) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[200~first", 0);
  EXPECT_EQ(decoder.Feed("second", 900), kNone);
  EXPECT_EQ(decoder.Feed("third\x1b[201~", 1800), kNone);
  EXPECT_EQ(decoder.Feed("x", 1801), std::vector{Cp866Text::FromCode('x')});
}

// The Esc was due at 50, so it is settled before the new bytes are decoded and cannot combine with
// the second Esc.
TEST(KeyDecoderTiming, FeedSettlesWhatTimedOutBeforeTheBytes) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  EXPECT_EQ(decoder.Feed("\x1b[A", 500), (std::vector{kEsc, ExtendedKey(72)}));
}

TEST(KeyDecoderTiming, EscAndBracketThenAWithinASecondIsUp) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Feed("\x1b[", 0), kNone);
  EXPECT_EQ(decoder.Expire(500), kNone);
  EXPECT_EQ(decoder.Feed("A", 999), std::vector{ExtendedKey(72)});
}

// ESC P may also open a string, so it waits the full second, not the Esc delay, before it counts
// as Alt+P.
TEST(KeyDecoderTiming, AltShiftPAloneComesAfterTheTimeOut) {
  KeyDecoder decoder;
  decoder.Feed("\x1bP", 0);
  EXPECT_EQ(decoder.Expire(999), kNone);
  EXPECT_EQ(decoder.Expire(1000), std::vector{ExtendedKey(25)});
}

TEST(KeyDecoderTiming, AltEscTimesOutAsNothing) {
  KeyDecoder decoder;
  decoder.Feed("\x1b\x1b", 0);
  EXPECT_EQ(decoder.Expire(50), kNone);
}

// With no Esc before it, a lead byte sets no deadline, so its second byte still completes the
// character (code 224) a minute later.
TEST(KeyDecoderTiming, ABrokenUtf8CharacterWaitsForTheNextByte) {
  KeyDecoder decoder;
  decoder.Feed("\xd1", 0);
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  EXPECT_EQ(decoder.Feed("\x80", 60000), std::vector{Cp866Text::FromCode(224)});
}

}  // namespace
}  // namespace klaviatura
