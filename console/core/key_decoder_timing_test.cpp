// The Esc delay, the sequence gap and the paste's caps, in virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "console/core/key_decoder.h"

namespace klaviatura {
namespace {

const KeyString kEsc = Cp866Text::FromCode(27);
const std::vector<KeyString> kNone;

TEST(KeyDecoderTiming, LoneEscAfterTheEscDelay) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Feed("\x1b", 1000), kNone);
  EXPECT_EQ(decoder.Deadline(), 1050);
  EXPECT_EQ(decoder.Expire(1049), kNone);
  EXPECT_EQ(decoder.Expire(1050), std::vector{kEsc});
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  EXPECT_EQ(decoder.Expire(5000), kNone);
}

TEST(KeyDecoderTiming, EscDelayFromTheSettingAlsoStretchesTheGap) {
  KeyDecoder decoder(200);
  EXPECT_EQ(decoder.SequenceGapMs(), 200);
  decoder.Feed("\x1b", 0);
  EXPECT_EQ(decoder.Expire(199), kNone);
  EXPECT_EQ(decoder.Expire(200), std::vector{kEsc});
  EXPECT_EQ(KeyDecoder(0).SequenceGapMs(), kSequenceGapMs);
}

TEST(KeyDecoderTiming, AKeyAfterTheDelayIsNotAlt) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  EXPECT_EQ(decoder.Feed("a", 60), (std::vector{kEsc, Cp866Text::FromCode('a')}));
  decoder.Feed("\x1b", 100);
  EXPECT_EQ(decoder.Feed("a", 140), std::vector{ExtendedKey(30)});
}

TEST(KeyDecoderTiming, EachByteOfASequenceMayComeWithinTheGap) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  decoder.Feed("[", 30);
  EXPECT_EQ(decoder.Deadline(), 30 + kSequenceGapMs);
  EXPECT_EQ(decoder.Feed("1;", 70), kNone);
  EXPECT_EQ(decoder.Deadline(), 70 + kSequenceGapMs);
  EXPECT_EQ(decoder.Feed("5C", 110), std::vector{ExtendedKey(116)});
}

TEST(KeyDecoderTiming, AnUnfinishedSequenceIsDroppedNotEsc) {
  struct Row {
    const char* name;
    const char* bytes;
    int holdMs;
  };
  for (const Row& row :
       {Row{"CSI", "\x1b[", kSequenceGapMs}, Row{"SS3", "\x1bO", kSequenceGapMs},
        Row{"parameters", "\x1b[1;5", kSequenceGapMs},
        Row{"Linux console", "\x1b[[", kSequenceGapMs},
        Row{"Alt and CSI", "\x1b\x1b[", kSequenceGapMs},
        Row{"Alt and UTF-8", "\x1b\xd0", kSequenceGapMs}, Row{"UTF-8", "\xe2\x82", kSequenceGapMs},
        Row{"string", "\x1b]11;", kSequenceGapMs}, Row{"mouse report", "\x1b[M!", kSequenceGapMs},
        Row{"paste", "\x1b[200~abc", kPasteQuietGapMs}}) {
    SCOPED_TRACE(row.name);
    KeyDecoder decoder;
    decoder.Feed(row.bytes, 0);
    EXPECT_EQ(decoder.Deadline(), row.holdMs);
    EXPECT_EQ(decoder.Expire(row.holdMs - 1), kNone);
    EXPECT_EQ(decoder.Expire(row.holdMs), kNone);
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
    EXPECT_EQ(decoder.Feed("A", row.holdMs + 1), std::vector{Cp866Text::FromCode('A')});
  }
}

TEST(KeyDecoderTiming, APasteWithPausesStaysSwallowed) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[200~first", 0);
  EXPECT_EQ(decoder.Feed("second", 900), kNone);
  EXPECT_EQ(decoder.Feed("third\x1b[201~", 1800), kNone);
  EXPECT_EQ(decoder.Feed("x", 1801), std::vector{Cp866Text::FromCode('x')});
}

TEST(KeyDecoderTiming, APasteIsTimedFromItsLastByteNotItsStart) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[200~a", 0);
  decoder.Feed("b", kPasteQuietGapMs - 1);
  EXPECT_EQ(decoder.Deadline(), 2 * kPasteQuietGapMs - 1);
  EXPECT_EQ(decoder.Feed("c", 2 * kPasteQuietGapMs - 2), kNone);
  EXPECT_EQ(decoder.Feed("d", 3 * kPasteQuietGapMs - 2), std::vector{Cp866Text::FromCode('d')});
}

TEST(KeyDecoderTiming, FeedSettlesWhatTimedOutBeforeTheBytes) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  EXPECT_EQ(decoder.Feed("\x1b[A", 500), (std::vector{kEsc, ExtendedKey(72)}));
}

TEST(KeyDecoderTiming, AltShiftPAloneComesAfterTheGap) {
  KeyDecoder decoder;
  decoder.Feed("\x1bP", 0);
  EXPECT_EQ(decoder.Expire(kSequenceGapMs - 1), kNone);
  EXPECT_EQ(decoder.Expire(kSequenceGapMs), std::vector{ExtendedKey(25)});
}

TEST(KeyDecoderTiming, AltEscTimesOutAsNothing) {
  KeyDecoder decoder;
  decoder.Feed("\x1b\x1b", 0);
  EXPECT_EQ(decoder.Expire(50), kNone);
}

TEST(KeyDecoderTiming, NothingHeldLongerThanTheLongestHold) {
  EXPECT_EQ(KeyDecoder().LongestHoldMs(), kPasteQuietGapMs);
  EXPECT_EQ(KeyDecoder(10000).LongestHoldMs(), 10000);
}

}  // namespace
}  // namespace klaviatura
