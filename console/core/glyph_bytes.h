// The bytes that show a code page 866 code on a terminal: its PC glyph (Cp866Glyph),
// so codes 0..31 and 127 are pictures, 0, 32 and 255 are blanks, and no code ever
// becomes a control character. UTF-8 is built in; a terminal in another character
// set gets a GlyphTable made for it (console/terminal/locale_charset.h), where a
// glyph that character set lacks is shown by GlyphStandIn.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace klaviatura {

std::string_view GlyphBytes(std::uint8_t code);

// Every code's glyph in one character set other than UTF-8.
using GlyphTable = std::array<std::string, 256>;

// An ASCII look-alike for a glyph a character set lacks: lines of the box drawing
// as '-', '=', '|' and '+', shades and blocks as '#', and '?' for the rest.
char GlyphStandIn(std::uint8_t code);

}  // namespace klaviatura
