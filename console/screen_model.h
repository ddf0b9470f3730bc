// The 80 x 25 colour text screen as the trainer sees it: cells of a code page 866 code
// and a colour byte, a cursor whose column may stand at 81 after a write has filled
// column 80, and the writing rules (fit rule, line breaks, scrolling of rows 1..24
// with row 25 fixed, control codes). It does no I/O: the bell of control code 7 goes
// to its ScreenClient. (The console subsystem completes this file; the accessors
// below are the contract that the terminal renderer and the tests rely on.)
#pragma once

#include <cstdint>

namespace klaviatura {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// Colour byte: bits 0-3 foreground 0..15, bits 4-6 background 0..7, bit 7 blink.
struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t colour = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class ScreenModel;  // defined by the console subsystem:
// const Cell& At(int row, int column) const;   rows 1..25, columns 1..80
// int CursorRow() const;                        1..25
// int CursorColumn() const;                     1..81
// int Foreground() const;                       0..31

}  // namespace klaviatura
