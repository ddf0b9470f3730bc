/*
 * Checks both lookups of the Russian layout table against a second copy of the keyboard, written
 * out as strings. One test asks by physical key at the four combinations of Shift and Caps Lock,
 * one by US character, and the last asks for characters that must find nothing.
 */
#include "console/core/russian_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace klaviatura {
namespace {

// The keyboard as a typist reads it, row by row: what each key types on the US layout
// and on the Russian one, at every level of Shift and Caps Lock.
struct KeyRow {
  const char* name;
  // The strings of a row run in parallel: one index is the same key in each, so all must be as
  // long as this one, whose size bounds the loops.
  std::u32string latin;
  std::u32string latinShifted;
  std::u32string russian;
  std::u32string russianShifted;
  // Caps Lock swaps the levels of letters only: ё becomes Ё, but 1 stays 1 and the slash key still
  // gives a full stop.
  std::u32string russianCapsLock;
  std::u32string russianCapsLockShifted;
};

const KeyRow kRows[] = {
    {"digit row", U"`1234567890-=", U"~!@#$%^&*()_+", U"ё1234567890-=", U"Ё!\"№;%:?*()_+",
     U"Ё1234567890-=", U"ё!\"№;%:?*()_+"},
    {"top letter row", U"qwertyuiop[]\\", U"QWERTYUIOP{}|", U"йцукенгшщзхъ\\", U"ЙЦУКЕНГШЩЗХЪ/",
     U"ЙЦУКЕНГШЩЗХЪ\\", U"йцукенгшщзхъ/"},
    {"home row", U"asdfghjkl;'", U"ASDFGHJKL:\"", U"фывапролджэ", U"ФЫВАПРОЛДЖЭ", U"ФЫВАПРОЛДЖЭ",
     U"фывапролджэ"},
    {"bottom row", U"zxcvbnm,./", U"ZXCVBNM<>?", U"ячсмитьбю.", U"ЯЧСМИТЬБЮ,", U"ЯЧСМИТЬБЮ.",
     U"ячсмитьбю,"},
};

TEST(RussianLayout, EveryKeyByPosition) {
  std::size_t keys = 0;
  for (const KeyRow& row : kRows) {
    for (std::size_t place = 0; place < row.latin.size(); ++place) {
      SCOPED_TRACE(std::string(row.name) + ", key " + std::to_string(place + 1));
      const char32_t usKey = row.latin[place];
      EXPECT_EQ(RussianForKey({usKey, Shift::kUp, CapsLock::kOff}), row.russian[place]);
      EXPECT_EQ(RussianForKey({usKey, Shift::kDown, CapsLock::kOff}), row.russianShifted[place]);
      EXPECT_EQ(RussianForKey({usKey, Shift::kUp, CapsLock::kOn}), row.russianCapsLock[place]);
      EXPECT_EQ(RussianForKey({usKey, Shift::kDown, CapsLock::kOn}),
                row.russianCapsLockShifted[place]);
      ++keys;
    }
  }
  // The rows hold 13 + 13 + 11 + 10 = 47 keys; the lookups alone would not notice a table key
  // missing from them.
  EXPECT_EQ(keys, kRussianLayout.size()) << "every key of the table is in a row above";
}

TEST(RussianLayout, EveryKeyByUsLatinCharacter) {
  for (const KeyRow& row : kRows) {
    for (std::size_t place = 0; place < row.latin.size(); ++place) {
      SCOPED_TRACE(std::string(row.name) + ", key " + std::to_string(place + 1));
      EXPECT_EQ(RussianForLatin(row.latin[place]), row.russian[place]);
      EXPECT_EQ(RussianForLatin(row.latinShifted[place]), row.russianShifted[place]);
    }
  }
}

TEST(RussianLayout, KeysOutsideTheRowsHaveNoRussianCharacter) {
  for (char32_t character : {U' ', U'\t', U'\r', U'й', U'é', char32_t{0}}) {
    SCOPED_TRACE(static_cast<unsigned>(character));
    // й stands in the table, but only as a result: neither lookup searches the Russian columns.
    EXPECT_EQ(RussianForLatin(character), std::nullopt);
    EXPECT_EQ(RussianForKey({character, Shift::kUp, CapsLock::kOff}), std::nullopt);
  }
  // A shifted character does not name a physical key.
  EXPECT_EQ(RussianForKey({U'Q', Shift::kUp, CapsLock::kOff}), std::nullopt);
}

}  // namespace
}  // namespace klaviatura
