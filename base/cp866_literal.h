// Fixed texts are written in the source as readable UTF-8 and turned into their code
// page 866 bytes while compiling:
//
//   inline constexpr auto kGreeting = "До свидания."_cp866;   // 12 bytes, no UTF-8 left
//
// A character that code page 866 lacks, or malformed UTF-8, stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "base/cp866.h"

namespace klaviatura {

namespace cp866_detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
  constexpr std::size_t Size() const { return N - 1; }  // without the terminating NUL
};

// Decodes the UTF-8 sequence at bytes[i]; advances i. A throw in a consteval context
// is what makes a bad literal a compile error.
template <std::size_t N>
consteval char32_t DecodeUtf8(const Utf8Literal<N>& text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text.bytes[i++]);
  if (lead < 0x80) return lead;
  int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (continuation < 0) throw "malformed UTF-8 in a code page 866 literal";
  char32_t value = lead & (0x3Fu >> continuation);
  for (int k = 0; k < continuation; ++k) {
    if (i >= text.Size()) throw "truncated UTF-8 in a code page 866 literal";
    const auto next = static_cast<unsigned char>(text.bytes[i++]);
    if ((next & 0xC0u) != 0x80u) throw "malformed UTF-8 in a code page 866 literal";
    value = (value << 6) | (next & 0x3Fu);
  }
  return value;
}

template <Utf8Literal Text>
consteval std::size_t CountCharacters() {
  std::size_t count = 0;
  for (std::size_t i = 0; i < Text.Size(); ++count) DecodeUtf8(Text, i);
  return count;
}

}  // namespace cp866_detail

// The code page 866 bytes of a fixed text; converts to std::string_view.
template <std::size_t N>
struct Cp866Literal {
  std::array<char, N> bytes{};
  constexpr std::string_view View() const { return {bytes.data(), N}; }
  constexpr operator std::string_view() const { return View(); }
  constexpr std::size_t Length() const { return N; }
};

template <cp866_detail::Utf8Literal Text>
consteval auto operator""_cp866() {
  Cp866Literal<cp866_detail::CountCharacters<Text>()> result;
  std::size_t in = 0;
  for (std::size_t out = 0; out < result.bytes.size(); ++out) {
    const auto code = UnicodeToCp866(cp866_detail::DecodeUtf8(Text, in));
    if (!code) throw "a character that code page 866 lacks";
    result.bytes[out] = static_cast<char>(*code);
  }
  return result;
}

}  // namespace klaviatura
