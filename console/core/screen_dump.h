// A text-and-colour picture of the screen model, for tests: a failing comparison shows
// both screens. Each row is its 80 glyphs (what the cell shows, in UTF-8) and, below
// it, one digit per cell for the colour number that wrote it, in base 32: 0..9 and
// a..f for colours 0..15, g..v for 16..31 (the blinking ones). A colour byte with a
// background (which the trainer never sets) shows as '?'.
//
// An expected picture is drawn the same way: start from BlankScreenDump and Put the
// texts that should stand on it, then compare it with DumpScreen of the model.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "console/core/screen_model.h"

namespace klaviatura {

struct ScreenDump {
  std::array<std::u32string, kScreenRows> glyphs;
  std::array<std::string, kScreenRows> colours;
  int cursorRow = 1;
  int cursorColumn = 1;

  // Writes `text` (glyphs as they show) from row, column on in colour number
  // `foreground`, without wrapping; a test's picture of what should be there.
  ScreenDump& Put(int row, int column, std::u32string_view text, int foreground);
  ScreenDump& Cursor(int row, int column);

  // Every row as "NN |glyphs|" and "   |colours|", then "cursor R,C".
  std::string Format() const;

  friend bool operator==(const ScreenDump&, const ScreenDump&) = default;
};

// Every cell blank in colour number `foreground`, cursor at 1,1.
ScreenDump BlankScreenDump(int foreground);
ScreenDump DumpScreen(const ScreenModel& screen);

// The digit a cell's colour byte shows as.
char ColourDigit(std::uint8_t colour);

// So that GoogleTest prints a dump as the screen it stands for.
void PrintTo(const ScreenDump& dump, std::ostream* out);

}  // namespace klaviatura
