// However the bytes are split into reads, with gaps below the Esc delay, the keys are
// the same, and every key is valid.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/core/key_decoder_pieces.h"
#include "console/core/pc_key_codes.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

// One stream with a sample of every family's forms, answers and a paste.
const std::string kMixedStream =
    "ab\r\n\x7f\x03\x1b[A\x1bOB\x1b[1;5C\x1b[5;5~\x1bOP\x1b[1;2Q\x1b[15~\x1b[24;3~"
    "\x1b[11~\x1b[2$\x1b[11^\x1b\x1b[11~\x1bOc\x1b[[A\x1b\t\x1b[Z\x1bO3P"
    "рЁё€\xff\xd1"
    "a\x1bq\x1b"
    "1\x1bй\x1b[97;5u\x1b[27;3;49~"
    "\x1b[12;40R\x1b]11;rgb:0/0/0\x07\x1bP1$r0m\x1b\\\x1b[?1;2$y"
    "\x1b[200~pasted\x1b[A\x1b[201~\x1b[M !!z" +
    std::string("\0\x1b", 2);

TEST(KeyDecoderSplit, EverySplitPositionGivesTheSameKeys) {
  std::vector<KeyString> whole = DecodeInPieces(kMixedStream, {});
  ASSERT_GT(whole.size(), 30u);
  for (std::size_t cut = 0; cut <= kMixedStream.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(DecodeInPieces(kMixedStream, {{cut, 0ms}, {kMixedStream.size(), 49ms}}), whole);
  }
  std::vector<DecodePiece> bytewise(kMixedStream.size(), DecodePiece{1, 49ms});
  EXPECT_EQ(DecodeInPieces(kMixedStream, bytewise), whole);
}

// A bounded version of the fuzz target's property, over bytes drawn mostly from the
// ones that matter to the decoder.
TEST(KeyDecoderSplit, RandomStreamsSplitAtRandom) {
  const std::string alphabet =
      std::string("\x1b\x1b\x1b[[O;;:~$^@u0123456789ABCDEHPQRSZabcdqz\r\n\t\x7f\x07\\]P_") +
      std::string("\0\x80\xbf\xd0\xd1\xe2\xf0\xff\xc3", 9);
  std::mt19937 random(866);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    std::size_t length = random() % 64;
    for (std::size_t i = 0; i < length; ++i) {
      bytes.push_back(random() % 8 == 0 ? static_cast<char>(random() % 256)
                                        : alphabet[random() % alphabet.size()]);
    }
    std::vector<DecodePiece> pieces;
    for (std::size_t count = random() % 8; count > 0; --count) {
      pieces.push_back(
          {1 + random() % 12, std::chrono::milliseconds(random() % kDefaultEscapeDelay.count())});
    }
    SCOPED_TRACE(testing::PrintToString(bytes));
    std::vector<KeyString> whole = DecodeInPieces(bytes, {});
    for (const KeyString& key : whole)
      EXPECT_TRUE(IsValidKeyString(key)) << testing::PrintToString(key.Bytes());
    ASSERT_EQ(DecodeInPieces(bytes, pieces), whole);
  }
}

}  // namespace
}  // namespace klaviatura
