// The UTF-8 bytes that show a code page 866 code on a terminal: its PC glyph
// (Cp866Glyph), so codes 0..31 and 127 are pictures, 0, 32 and 255 are blanks, and no
// code ever becomes a control character.
#pragma once

#include <cstdint>
#include <string_view>

namespace klaviatura {

std::string_view GlyphBytes(std::uint8_t code);

}  // namespace klaviatura
