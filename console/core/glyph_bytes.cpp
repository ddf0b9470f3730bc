/*
 * Gives a code page 866 code's glyph as UTF-8 bytes, from a table built at compile time, or as one
 * ASCII character for a character set without that glyph.
 */
#include "console/core/glyph_bytes.h"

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

char GlyphStandIn(std::uint8_t code) {
  const char32_t glyph = Cp866Glyph(code);
  if (glyph < 0x7F) return static_cast<char>(glyph);
  switch (glyph) {
    case U'─':
      return '-';
    case U'═':
      return '=';
    case U'│':
    case U'║':
      return '|';
    // This square lies outside the range of blocks tested after the switch, so it needs its own
    // case.
    case U'■':
      return '#';
    case U'№':
      return 'N';
    case U'°':
      return 'o';
    case U'∙':
    case U'·':
      return '.';
    case U'√':
      return 'v';
    case U'\u00A0':
      return ' ';
    default:
      break;
  }
  // Must come after the switch, which has already taken the straight lines: they lie in this range
  // too and would turn into '+'.
  if (glyph >= U'─' && glyph <= U'╿') return '+';  // corners and junctions
  if (glyph >= U'▀' && glyph <= U'▓') return '#';  // blocks and shades
  return '?';
}

}  // namespace klaviatura
