// Helpers for the trainer's fixed texts: the tables in exercise_texts.h and
// program_texts.h hold `"..."_cp866` literals (code page 866 bytes made at compile
// time from readable UTF-8); this file joins such literals and gives the double quote
// that several texts are built around.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/cp866_literal.h"

namespace klaviatura {

// The double-quote character, code 34. The texts that show it are built from it
// and their other parts, the way the screen shows them: quote, words, quote.
inline constexpr Cp866Literal<1> kQuote{{'"'}};

// The literals one after another, still at compile time.
template <std::size_t... Lengths>
constexpr auto Join(const Cp866Literal<Lengths>&... parts) {
  Cp866Literal<(Lengths + ...)> joined;
  std::size_t out = 0;
  auto append = [&](std::string_view part) {
    for (const char byte : part) joined.bytes[out++] = byte;
  };
  (append(parts.View()), ...);
  return joined;
}

}  // namespace klaviatura
