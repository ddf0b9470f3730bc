// The floor of a terminal update: an estimate, independent of the renderer, of the
// fewest bytes that can take a terminal from one screen to the next. What it counts:
//   - a full paint (no screen before): the clear, with the black background set where
//     the terminal erases in the background colour (bce), else in its own colours
//     followed by every cell written (a blank as one space);
//   - every changed glyph's bytes; a run of blanks with changes in it as the fewer of
//     its changed cells and an erase (ECH with its count, EL at the row's end; the
//     erase takes its unchanged blanks along), where the terminal has bce; else each
//     changed blank as a space;
//   - one SGR for each colour of changed glyphs other than the one set at the start
//     (its shortest change from that one);
//   - between the changed runs, in reading order: on one row the fewer of the cells
//     between written again and 3 bytes (CUF); to another row the shortest of CUP,
//     a vertical step plus a horizontal one (a backspace counting 1) and CR LF.
// The first run of an update is taken to start where the cursor stands.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/core/colour_codes.h"
#include "console/core/glyph_bytes.h"
#include "console/core/screen_frame.h"
#include "console/core/terminal_traits.h"

namespace klaviatura::testing {

namespace paint_floor_detail {

inline bool Blank(std::uint8_t code) { return code == 0 || code == ' ' || code == 0xFF; }

inline bool LooksSame(const Cell& a, const Cell& b) {
  return a == b || (Blank(a.code) && Blank(b.code) && (a.colour & 0xF0) == (b.colour & 0xF0));
}

inline std::size_t Digits(int value) { return std::to_string(value).size(); }

inline std::size_t SgrBytes(const TerminalTraits& traits, const CellAttributes* from,
                            std::uint8_t to) {
  std::string out;
  AppendSgrChange(traits.colourMode, traits.brightStyle, from, CellAttributes::FromColourByte(to),
                  out);
  return out.size();
}

// From just after column `fromColumn` - 1 of `fromRow` to `row`, `column`.
inline std::size_t MoveBytes(int fromRow, int fromColumn, int row, int column) {
  if (fromRow == row && fromColumn == column) return 0;
  std::size_t cup = 3 + Digits(row) + (column == 1 ? 0 : 1 + Digits(column));
  if (row == 1 && column == 1) cup = 3;
  const int down = row - fromRow;
  const int right = column - fromColumn;
  std::size_t vertical = 0;
  if (down != 0) vertical = 3 + (std::abs(down) == 1 ? 0 : Digits(std::abs(down)));
  std::size_t horizontal = 0;
  if (right != 0) {
    horizontal = 3 + (std::abs(right) == 1 ? 0 : Digits(std::abs(right)));
    if (column == 1) horizontal = 1;
    if (right < 0 && -right <= 3)
      horizontal = std::min(horizontal, static_cast<std::size_t>(-right));
  }
  std::size_t best = std::min(cup, vertical + horizontal);
  if (down == 1 && column == 1) best = std::min<std::size_t>(best, 2);
  return best;
}

}  // namespace paint_floor_detail

// The floor of the update from `before` (nullptr: a full paint) to `after` on a
// terminal whose attributes are those of colour byte `colour` (ignored for a full
// paint).
inline std::size_t PaintFloorFrom(const TerminalTraits& traits, const ScreenFrame* before,
                                  std::uint8_t colour, const ScreenFrame& after) {
  using namespace paint_floor_detail;
  ScreenFrame shown;
  std::size_t bytes = 0;
  bool everyCell = false;
  if (before != nullptr) {
    shown = *before;
  } else if (traits.backColourErase) {
    std::array<int, 128> uses{};
    for (const Cell& cell : after.cells) {
      if (!Blank(cell.code)) ++uses[cell.colour & 0x7F];
    }
    colour =
        static_cast<std::uint8_t>(std::max_element(uses.begin(), uses.begin() + 16) - uses.begin());
    bytes += SgrBytes(traits, nullptr, colour) + 7;  // ESC [ H ESC [ 2 J
    shown.cells.fill({' ', colour});
  } else {
    everyCell = true;
    colour = after.cells[0].colour;
    bytes += 11 + SgrBytes(traits, nullptr, colour);  // ESC [ 0 m ESC [ H ESC [ 2 J
  }
  const CellAttributes start = CellAttributes::FromColourByte(colour);
  std::array<bool, 256> colourSet{};
  colourSet[colour] = true;
  bool first = true;
  int cursorRow = 1;
  int cursorColumn = 1;
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto changed = [&](int at) {
      return everyCell || !LooksSame(shown.At(row, at), after.At(row, at));
    };
    // Where the terminal has bce, a run of blanks with a change in it goes at once
    // (an erase), its unchanged blanks with it.
    std::array<bool, kScreenColumns + 2> touched{};
    for (int column = 1; column <= kScreenColumns;) {
      if (!Blank(after.At(row, column).code) || !traits.backColourErase) {
        touched[static_cast<std::size_t>(column)] = changed(column);
        ++column;
        continue;
      }
      int end = column;
      bool anyChanged = false;
      while (end <= kScreenColumns && Blank(after.At(row, end).code)) {
        anyChanged = anyChanged || changed(end);
        ++end;
      }
      for (int at = column; at < end; ++at) touched[static_cast<std::size_t>(at)] = anyChanged;
      column = end;
    }
    const auto isTouched = [&](int at) { return touched[static_cast<std::size_t>(at)]; };
    int column = 1;
    while (column <= kScreenColumns) {
      if (!isTouched(column)) {
        ++column;
        continue;
      }
      // The way here from the end of the run before.
      if (first && before != nullptr) {
        first = false;
      } else if (cursorRow == row) {
        std::size_t gap = 0;
        for (int at = cursorColumn; at < column; ++at) {
          gap += Blank(after.At(row, at).code) ? 1 : GlyphBytes(after.At(row, at).code).size();
        }
        bytes += std::min<std::size_t>(gap, 3);
      } else {
        bytes += MoveBytes(cursorRow, cursorColumn, row, column);
      }
      first = false;
      // The run itself: a run of blanks as its changed cells written, or one erase.
      std::size_t blanks = 0;  // changed
      int blankRun = 0;        // changed or not
      int blanksEnd = 0;
      const auto endBlanks = [&] {
        // ECH with its count, or EL to the edge.
        const std::size_t erase =
            blanksEnd > kScreenColumns || blankRun <= 1 ? 3 : 3 + Digits(blankRun);
        if (blankRun > 0) bytes += traits.backColourErase ? std::min(blanks, erase) : blanks;
        blanks = 0;
        blankRun = 0;
      };
      for (; column <= kScreenColumns && isTouched(column); ++column) {
        const Cell& cell = after.At(row, column);
        if (Blank(cell.code)) {
          if (changed(column)) ++blanks;
          ++blankRun;
          blanksEnd = column + 1;
          continue;
        }
        endBlanks();
        bytes += GlyphBytes(cell.code).size();
        if (!colourSet[cell.colour]) {
          colourSet[cell.colour] = true;
          bytes += SgrBytes(traits, &start, cell.colour);
        }
      }
      endBlanks();
      cursorRow = row;
      cursorColumn = column;
    }
  }
  return bytes;
}

// A full paint's floor.
inline std::size_t PaintFloor(const TerminalTraits& traits, const ScreenFrame& after) {
  return PaintFloorFrom(traits, nullptr, 0, after);
}

// An update's floor with the terminal in the best colour for it: whichever of the
// colours the update needs.
inline std::size_t UpdateFloor(const TerminalTraits& traits, const ScreenFrame& before,
                               const ScreenFrame& after) {
  std::array<bool, 256> needed{};
  for (std::size_t i = 0; i < after.cells.size(); ++i) {
    if (!paint_floor_detail::LooksSame(before.cells[i], after.cells[i])) {
      needed[after.cells[i].colour] = true;
    }
  }
  std::size_t best = PaintFloorFrom(traits, &before, 7, after);
  for (std::size_t colour = 0; colour < needed.size(); ++colour) {
    if (needed[colour]) {
      best =
          std::min(best, PaintFloorFrom(traits, &before, static_cast<std::uint8_t>(colour), after));
    }
  }
  return best;
}

}  // namespace klaviatura::testing
