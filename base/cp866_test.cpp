/*
 * Checks the code page tables in both directions over all 256 codes, then the compile-time
 * literals built on them.
 */
#include "base/cp866.h"

#include <gtest/gtest.h>

#include <set>

#include "base/cp866_literal.h"

namespace klaviatura {
namespace {

TEST(Cp866, EveryCodeRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char32_t character = Cp866ToUnicode(static_cast<std::uint8_t>(code));
    // insert reports false for a repeat. UnicodeToCp866 returns the first match, so a shared
    // character could not give back its second code.
    EXPECT_TRUE(seen.insert(character).second) << "two codes share a character";
    EXPECT_EQ(UnicodeToCp866(character), code);
  }
}

TEST(Cp866, GlyphsNeverAreControlCharacters) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char32_t glyph = Cp866Glyph(static_cast<std::uint8_t>(code));
    EXPECT_GE(glyph, U' ');
    // Rules out DEL and the C1 controls 0x80 to 0x9F, which the first check alone would let
    // through.
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0);
  }
}

TEST(Cp866, LandmarkCodes) {
  struct Row {
    int code;
    char32_t character;
    char32_t glyph;
  };
  // Many rows sit on both sides of a range's edge, such as 127 and 128 or 175 and 176.
  const Row rows[] = {
      {0, U'\0', U' '},  {1, U'\x01', U'☺'},   {7, U'\a', U'•'},  {27, U'\x1b', U'←'},
      {32, U' ', U' '},  {127, U'\x7f', U'⌂'}, {128, U'А', U'А'}, {159, U'Я', U'Я'},
      {160, U'а', U'а'}, {175, U'п', U'п'},    {176, U'░', U'░'}, {182, U'╢', U'╢'},
      {201, U'╔', U'╔'}, {205, U'═', U'═'},    {224, U'р', U'р'}, {239, U'я', U'я'},
      {240, U'Ё', U'Ё'}, {241, U'ё', U'ё'},    {252, U'№', U'№'}, {255, U'\u00A0', U' '},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(Cp866ToUnicode(static_cast<std::uint8_t>(row.code)), row.character);
    EXPECT_EQ(Cp866Glyph(static_cast<std::uint8_t>(row.code)), row.glyph);
  }
  EXPECT_EQ(UnicodeToCp866(U'€'), std::nullopt);
}

TEST(Cp866Literal, TurnsUtf8IntoCodePageBytesAtCompileTime) {
  constexpr auto school = "Школа"_cp866;
  // Five characters from ten UTF-8 bytes: the length counts characters.
  static_assert(school.Length() == 5);
  EXPECT_EQ(school.View(), std::string_view("\x98\xaa\xae\xab\xa0"));
  constexpr auto mixed = "Ёли-пали ?!"_cp866;
  static_assert(mixed.Length() == 11);
  EXPECT_EQ(static_cast<unsigned char>(mixed.View()[0]), 240);
  // Index 3 is the hyphen only because each Cyrillic letter before it takes one byte.
  EXPECT_EQ(mixed.View().substr(3, 1), "-");
}

}  // namespace
}  // namespace klaviatura
