// How the 16 text-palette colours and the blink bit of a cell's colour byte become SGR
// parameters for a terminal. The point is that the trainer's colours look the same
// under any terminal theme:
//   - kDirect: 24-bit colour, the exact VGA values;
//   - kIndexed256: the nearest entries of the fixed 6x6x6 cube and grey ramp (16..255),
//     which themes do not remap; black is cube entry 16, not palette entry 0;
//   - kAnsi16: the 8 ANSI colours in VGA order, the bright half as 90..97, or as bold
//     where bold brightens (the Linux console, whose own palette is VGA's).
// The background is always set explicitly, never left to the terminal's default.
#pragma once

#include <cstdint>
#include <string>

namespace klaviatura {

enum class ColourMode { kDirect, kIndexed256, kAnsi16 };
enum class BrightStyle { kBrightCodes, kBold };

struct Rgb {
  std::uint8_t red, green, blue;
};

// The standard text palette, 0 black .. 15 white.
Rgb VgaColour(int colour);

// The index 16..255 of the fixed 256-colour entry nearest to a palette colour 0..15.
int NearestIndexed256(int colour);

// The attributes of a cell as a terminal sees them.
struct CellAttributes {
  int foreground = 7;  // 0..15
  int background = 0;  // 0..7
  bool blink = false;

  static CellAttributes FromColourByte(std::uint8_t colour) {
    return {colour & 0x0F, (colour >> 4) & 0x07, (colour & 0x80) != 0};
  }
  friend bool operator==(const CellAttributes&, const CellAttributes&) = default;
};

// Appends to `out` the complete SGR sequence that takes a terminal in attribute state
// `from` to `to`. With `from` unknown (nullptr) it starts from a reset (SGR 0).
void AppendSgrChange(ColourMode mode, BrightStyle bright, const CellAttributes* from,
                     const CellAttributes& to, std::string& out);

}  // namespace klaviatura
