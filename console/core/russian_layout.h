// The standard Russian (ЙЦУКЕН) keyboard layout, as a table of the physical keys of the
// digit row and the three letter rows, each named by what it types on the US Latin
// layout. It answers the one question a built-in layout switch needs: what does this
// key type on the Russian layout?
//
// Two ways of naming the key pressed:
//   - by the character the US layout types on it (`RussianForLatin`), for terminals
//     that send only characters: a German or French Latin layout is then read as if
//     it were the US one, since the physical key is not known;
//   - by the physical key itself (`RussianForKey`): its unshifted US character, as the
//     keyboard protocol's base-layout key reports it, with Shift and Caps Lock.
// Caps Lock works as on the Russian layout: it shifts the letters only (й..я, ё, х, ъ,
// ж, э, б, ю), and Shift with it gives the small letter again. From characters alone
// Caps Lock cannot be seen: a US Latin capital is taken as Shift with the key.
#pragma once

#include <array>
#include <optional>

#include "console/core/key_position.h"

namespace klaviatura {

struct RussianLayoutKey {
  char32_t latin;           // what the US layout types on the key
  char32_t latinShifted;    // ... with Shift
  char32_t russian;         // what the Russian layout types on it
  char32_t russianShifted;  // ... with Shift
};

// Every key of the digit row and the three letter rows, left to right, top to bottom.
extern const std::array<RussianLayoutKey, 47> kRussianLayout;

// What the Russian layout types on the key where the US layout types `latin` (a
// character of either shift level); nothing for a character of no such key.
std::optional<char32_t> RussianForLatin(char32_t latin);

// What the Russian layout types on the physical key at `position`; nothing for a key
// outside the table.
std::optional<char32_t> RussianForKey(const KeyPosition& position);

}  // namespace klaviatura
