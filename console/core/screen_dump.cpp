/*
 * Turns a screen model into rows of glyphs and colour digits, and lets a test draw the expected
 * rows in the same form. Both ways take their digits from ColourDigit, so the two pictures compare
 * field by field. Format lays the rows out as text for a failure message.
 */
#include "console/core/screen_dump.h"

#include <ostream>

#include "base/cp866.h"
#include "base/utf8.h"

namespace klaviatura {

namespace {

constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuv";

}  // namespace

char ColourDigit(std::uint8_t colour) {
  if ((colour & 0x70) != 0) return '?';
  // The blink bit adds 16: 0x8C is 12 + 16 = 28, shown as 's'. The sum is at most 31, the last
  // place in kDigits.
  const unsigned number = (colour & 0x0Fu) + ((colour & 0x80u) != 0 ? 16u : 0u);
  return kDigits[number];
}

ScreenDump BlankScreenDump(int foreground) {
  ScreenDump dump;
  const char digit = ColourDigit(ColourByte(foreground));
  for (int row = 0; row < kScreenRows; ++row) {
    dump.glyphs[static_cast<std::size_t>(row)].assign(kScreenColumns, U' ');
    dump.colours[static_cast<std::size_t>(row)].assign(kScreenColumns, digit);
  }
  return dump;
}

ScreenDump DumpScreen(const ScreenModel& screen) {
  ScreenDump dump;
  for (int row = 1; row <= kScreenRows; ++row) {
    auto& glyphs = dump.glyphs[static_cast<std::size_t>(row - 1)];
    auto& colours = dump.colours[static_cast<std::size_t>(row - 1)];
    for (const Cell& cell : screen.Row(row)) {
      // The glyph is kept, not the code, so a cell of code 0 looks the same as a space here.
      glyphs += Cp866Glyph(cell.code);
      colours += ColourDigit(cell.colour);
    }
  }
  dump.cursorRow = screen.CursorRow();
  dump.cursorColumn = screen.CursorColumn();
  return dump;
}

ScreenDump& ScreenDump::Put(int row, int column, std::u32string_view text, int foreground) {
  auto& rowGlyphs = glyphs[static_cast<std::size_t>(row - 1)];
  auto& rowColours = colours[static_cast<std::size_t>(row - 1)];
  const char digit = ColourDigit(ColourByte(foreground));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto at = static_cast<std::size_t>(column - 1) + i;
    // In a row of 80 from BlankScreenDump, at() throws once the text runs past column 80.
    rowGlyphs.at(at) = text[i];
    rowColours.at(at) = digit;
  }
  return *this;
}

ScreenDump& ScreenDump::Cursor(int row, int column) {
  cursorRow = row;
  cursorColumn = column;
  return *this;
}

std::string ScreenDump::Format() const {
  // Starting with a line break keeps row 1 aligned with its colour digits when a label is printed
  // before the dump.
  std::string out = "\n";
  for (std::size_t row = 0; row < glyphs.size(); ++row) {
    const std::string number = std::to_string(row + 1);
    out += std::string(2 - number.size(), ' ') + number + " |";
    for (char32_t glyph : glyphs[row]) AppendUtf8(out, glyph);
    out += "|\n   |";
    out += colours[row];
    out += "|\n";
  }
  out += "cursor " + std::to_string(cursorRow) + "," + std::to_string(cursorColumn) + "\n";
  return out;
}

void PrintTo(const ScreenDump& dump, std::ostream* out) { *out << dump.Format(); }

}  // namespace klaviatura
