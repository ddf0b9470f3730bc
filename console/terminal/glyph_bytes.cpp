#include "console/terminal/glyph_bytes.h"

#include <array>

#include "base/cp866.h"

namespace klaviatura {

namespace {

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
};

constexpr Utf8Glyph EncodeUtf8(char32_t character) {
  Utf8Glyph glyph;
  auto put = [&glyph](unsigned value) { glyph.bytes[glyph.size++] = static_cast<char>(value); };
  const auto value = static_cast<unsigned>(character);
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    put(0xC0 | (value >> 6));
    put(0x80 | (value & 0x3F));
  } else {
    put(0xE0 | (value >> 12));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  }
  return glyph;
}

constexpr std::array<Utf8Glyph, 256> BuildGlyphTable() {
  std::array<Utf8Glyph, 256> table{};
  for (unsigned code = 0; code < 256; ++code) {
    table[code] = EncodeUtf8(Cp866Glyph(static_cast<std::uint8_t>(code)));
  }
  return table;
}

constexpr std::array<Utf8Glyph, 256> kGlyphs = BuildGlyphTable();

}  // namespace

std::string_view GlyphBytes(std::uint8_t code) {
  const Utf8Glyph& glyph = kGlyphs[code];
  return {glyph.bytes.data(), glyph.size};
}

}  // namespace klaviatura
