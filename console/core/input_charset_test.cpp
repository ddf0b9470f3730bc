// The decoder with another terminal character set plugged in, and the built-in UTF-8
// one on its own.
#include "console/core/input_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866.h"
#include "console/core/key_decoder.h"

namespace klaviatura {
namespace {

KeyString Char(int code) { return Cp866Text::FromCode(code); }

// A terminal whose character set is code page 866 itself: one byte, one character.
class Cp866Terminal final : public InputCharset {
 public:
  CharsetResult Add(unsigned char byte) override {
    return {CharsetStep::kCharacter, Cp866ToUnicode(byte)};
  }
  // Each byte is a whole character here, so nothing is kept between calls.
  void Reset() override {}
};

TEST(InputCharset, APluggedCharsetGivesTheKeys) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<KeyString> keys;
  };
  // In the Alt row, 0xA9 is й, and after Esc it becomes the extended key 16. The last row's bytes
  // would be the single letter р in UTF-8; two keys show that the plugged converter is the one
  // asked.
  const std::vector<Row> rows = {
      {"Russian letters",
       "\x98\xaa\xae\xab\xa0",
       {Char(152), Char(170), Char(174), Char(171), Char(160)}},
      {"Ё and ё", "\xf0\xf1", {Char(240), Char(241)}},
      {"Alt with a Russian letter is Alt with its key", "\x1b\xa9", {ExtendedKey(16)}},
      {"ASCII never reaches it", "a\x1b[A", {Char('a'), ExtendedKey(72)}},
      {"UTF-8 bytes are characters of its own", "\xd1\x80", {Char(0xd1), Char(0x80)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KeyDecoder decoder(KeyDecoderSettings{kDefaultEscapeDelay, std::make_unique<Cp866Terminal>()});
    std::vector<KeyString> keys = decoder.Feed(row.bytes, KeyTime{});
    // These rows leave nothing unfinished, so this should add no key; a sequence left open by
    // mistake could show up here as an extra Esc.
    std::vector<KeyString> rest = decoder.Expire(KeyTime(kSequenceGap));
    keys.insert(keys.end(), rest.begin(), rest.end());
    EXPECT_EQ(keys, row.keys);
  }
}

TEST(InputCharset, Utf8Steps) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<CharsetStep> steps;
    char32_t character;
  };
  using enum CharsetStep;
  // Bad values are found at the last byte: F4 90 80 80 grows from 0x4 to 0x110, 0x4400 and
  // 0x110000, one past the limit, while ED A0 80 gives 0xD800, the first surrogate. The literal
  // broken off by ASCII is in two pieces, since a hex escape would take the letter a as another
  // digit.
  const std::vector<Row> rows = {
      {"two bytes", "\xd1\x80", {kMore, kCharacter}, U'р'},
      {"three bytes", "\xe2\x82\xac", {kMore, kMore, kCharacter}, U'€'},
      {"four bytes", "\xf0\x9f\x98\x80", {kMore, kMore, kMore, kCharacter}, U'\U0001F600'},
      {"a lone continuation", "\x80", {kInvalid}, 0},
      {"an overlong form", "\xc0", {kInvalid}, 0},
      {"an overlong three", "\xe0\x80\x80", {kMore, kMore, kInvalid}, 0},
      {"a surrogate", "\xed\xa0\x80", {kMore, kMore, kInvalid}, 0},
      {"above U+10FFFF", "\xf4\x90\x80\x80", {kMore, kMore, kMore, kInvalid}, 0},
      {"broken off by ASCII",
       "\xd1"
       "a",
       {kMore, kBrokenOff},
       0},
      {"broken off by Esc", "\xe2\x82\x1b", {kMore, kMore, kBrokenOff}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<InputCharset> charset = MakeUtf8InputCharset();
    CharsetResult last;
    for (std::size_t i = 0; i < row.bytes.size(); ++i) {
      last = charset->Add(static_cast<unsigned char>(row.bytes[i]));
      // Steps are matched to bytes by index, so a row must list one step for each byte.
      EXPECT_EQ(last.step, row.steps[i]) << "byte " << i;
    }
    if (last.step == kCharacter) {
      EXPECT_EQ(last.character, row.character);
    }
  }
}

}  // namespace
}  // namespace klaviatura
