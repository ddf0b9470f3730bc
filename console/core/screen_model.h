// The 80 x 25 colour text screen as the trainer sees it: cells of a code page 866 code
// and a colour byte, a cursor whose column may stand at 81 after a write has filled
// column 80, and the writing rules (fit rule, line breaks, scrolling of rows 1..24
// with row 25 fixed, control codes). It does no I/O: the bell of control code 7 goes
// to its ScreenClient.
//
// Contract:
//   - Rows 1..25 and columns 1..80, 1-based everywhere. The cursor column may be 81:
//     the last write filled column 80 and the next character goes to the next row.
//   - The model starts blank (spaces in colour 7), cursor at 1,1, foreground 7. The
//     display's earlier contents and cursor are unknown to us; the trainer's first
//     operation is ClearScreen anyway.
//   - MoveCursor and SetColour test their arguments before anything changes and raise
//     "Illegal function call" (module CONSOLE) for a value out of range. Writing never
//     fails.
//   - Each row carries a version that changes whenever a cell of that row changes (and
//     only then), and the screen a version that changes with any row: a renderer can
//     skip an unchanged screen or row without looking at its cells.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/cp866_text.h"

namespace klaviatura {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// Colour byte: bits 0-3 foreground 0..15, bits 4-6 background 0..7, bit 7 blink.
struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t colour = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The colour byte of cells written in colour number 0..31 on the black background.
constexpr std::uint8_t ColourByte(int foreground) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | (foreground >= 16 ? 0x80 : 0));
}

// What leaves the model while it writes: only the bell of control code 7.
class ScreenClient {
 public:
  virtual ~ScreenClient() = default;
  // Sound the warning beep; called in the middle of a write, with the cells written
  // so far already in the model.
  virtual void Beep() = 0;
};

class ScreenModel {
 public:
  // A model whose control code 7 makes no sound.
  ScreenModel();
  explicit ScreenModel(ScreenClient& client);
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  // Every cell a space in the current colour; cursor to 1,1.
  void ClearScreen();
  // Row 1..25, column 1..80; nothing is drawn.
  void MoveCursor(int row, int column);
  // Foreground 0..31 (16..31 blink) for everything written, cleared or scrolled in
  // from now on; cells on the screen keep their colour.
  void SetColour(int foreground);
  // The fit rule, then the characters one by one (control codes act).
  void PrintText(const Cp866Text& text);
  // PrintText, then one line break.
  void PrintLine(const Cp866Text& text);
  // count mod 80 spaces, no fit rule and no line break; a negative count writes none.
  void PrintSpaces(int count);

  const Cell& At(int row, int column) const;
  // The 80 cells of row 1..25, left to right: what a renderer compares row by row.
  std::span<const Cell, kScreenColumns> Row(int row) const;
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  int Foreground() const { return foreground_; }

  // Changes whenever any cell changes; never goes back.
  std::uint64_t Version() const { return version_; }
  // The screen's Version() at the latest change of a cell of `row` (0: never changed).
  std::uint64_t RowVersion(int row) const;

 private:
  void WriteCharacter(int code);
  void StoreCharacter(int code);
  void LineBreak();
  void Tab();
  void CursorRight();
  void CursorLeft();
  void CursorUp();
  void CursorDown();
  void FillRow(int row);
  void MarkRowChanged(int row);
  Cell& CellAt(int row, int column);

  ScreenClient* client_;
  std::array<Cell, kScreenRows * kScreenColumns> cells_{};
  std::array<std::uint64_t, kScreenRows> rowVersions_{};
  std::uint64_t version_ = 0;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = 7;
};

}  // namespace klaviatura
