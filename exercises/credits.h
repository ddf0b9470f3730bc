// The two credits of the title screen: the author (13 characters, shown one code at a
// time from the first 13 items of the exercise list) and the school that made the
// program (28 characters, one line). They live beside the list because they share its
// names: the author credit is what the list's first 13 items spell, and the school is
// the one the list itself names at position 26, in the same town as the local names.
#pragma once

#include "base/cp866_literal.h"

namespace klaviatura {

inline constexpr auto kAuthorCredit = "В.А.Плотвицын"_cp866;
inline constexpr auto kMakerCredit = "Гусятинская средняя школа №3"_cp866;

static_assert(kAuthorCredit.Length() == 13, "the title screen has 13 cells for the author");
static_assert(kMakerCredit.Length() == 28,
              "the title screen has one 28-character line for the maker");

}  // namespace klaviatura
