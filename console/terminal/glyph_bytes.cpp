/*
 * Encodes the glyphs of all 256 codes into a table at compile time, so a lookup is a plain index
 * that no 8-bit code can overrun.
 */
#include "console/terminal/glyph_bytes.h"

#include <array>

#include "base/cp866.h"
#include "base/utf8.h"

namespace klaviatura {

namespace {

constexpr std::array<Utf8Bytes, 256> BuildGlyphTable() {
  std::array<Utf8Bytes, 256> table{};
  for (unsigned code = 0; code < 256; ++code) {
    table[code] = EncodeUtf8(Cp866Glyph(static_cast<std::uint8_t>(code)));
  }
  return table;
}

constexpr std::array<Utf8Bytes, 256> kGlyphs = BuildGlyphTable();

}  // namespace

std::string_view GlyphBytes(std::uint8_t code) { return kGlyphs[code].View(); }

}  // namespace klaviatura
