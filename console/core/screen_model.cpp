#include "console/core/screen_model.h"

#include <algorithm>

#include "base/fatal_error.h"

namespace klaviatura {

namespace {

// The rows that scroll on a line break at the bottom; row 25 lies below them.
constexpr int kScrollBottomRow = 24;
// 1 plus a multiple of this is a tab stop.
constexpr int kTabWidth = 8;

enum ControlCode : int {
  kBell = 7,
  kTab = 9,
  kLineFeed = 10,
  kHome = 11,
  kFormFeed = 12,
  kCarriageReturn = 13,
  kCursorRight = 28,
  kCursorLeft = 29,
  kCursorUp = 30,
  kCursorDown = 31,
};

class SilentScreenClient final : public ScreenClient {
 public:
  void Beep() override {}
};

SilentScreenClient silentClient;

}  // namespace

ScreenModel::ScreenModel() : ScreenModel(silentClient) {}

ScreenModel::ScreenModel(ScreenClient& client) : client_(&client) {}

const Cell& ScreenModel::At(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    RaiseIllegalFunctionCall(kConsoleModule);
  }
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

std::span<const Cell, kScreenColumns> ScreenModel::Row(int row) const {
  if (row < 1 || row > kScreenRows) RaiseIllegalFunctionCall(kConsoleModule);
  return std::span<const Cell, kScreenColumns>(
      cells_.data() + static_cast<std::size_t>((row - 1) * kScreenColumns), kScreenColumns);
}

Cell& ScreenModel::CellAt(int row, int column) {
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

std::uint64_t ScreenModel::RowVersion(int row) const {
  if (row < 1 || row > kScreenRows) RaiseIllegalFunctionCall(kConsoleModule);
  return rowVersions_[static_cast<std::size_t>(row - 1)];
}

void ScreenModel::MarkRowChanged(int row) {
  rowVersions_[static_cast<std::size_t>(row - 1)] = ++version_;
}

void ScreenModel::FillRow(int row) {
  const Cell blank{' ', ColourByte(foreground_)};
  bool changed = false;
  for (int column = 1; column <= kScreenColumns; ++column) {
    Cell& cell = CellAt(row, column);
    if (cell != blank) {
      cell = blank;
      changed = true;
    }
  }
  if (changed) MarkRowChanged(row);
}

void ScreenModel::ClearScreen() {
  for (int row = 1; row <= kScreenRows; ++row) FillRow(row);
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void ScreenModel::MoveCursor(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    RaiseIllegalFunctionCall(kConsoleModule);
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenModel::SetColour(int foreground) {
  if (foreground < 0 || foreground > 31) RaiseIllegalFunctionCall(kConsoleModule);
  foreground_ = foreground;
}

void ScreenModel::PrintText(const Cp866Text& text) {
  // The fit rule: a text that does not fit in the rest of the row starts on the next
  // one, unless it already starts at column 1 (then it simply runs on).
  if (cursorColumn_ != 1 && text.Length() > kScreenColumns + 1 - cursorColumn_) LineBreak();
  for (int index = 0; index < text.Length(); ++index) WriteCharacter(text.CodeAt(index));
}

void ScreenModel::PrintLine(const Cp866Text& text) {
  PrintText(text);
  LineBreak();
}

void ScreenModel::PrintSpaces(int count) {
  if (count < 0) return;
  for (int written = 0; written < count % kScreenColumns; ++written) StoreCharacter(' ');
}

void ScreenModel::WriteCharacter(int code) {
  switch (code) {
    case kBell:
      client_->Beep();
      return;
    case kTab:
      Tab();
      return;
    case kLineFeed:
    case kCarriageReturn:
      LineBreak();
      return;
    case kHome:
      cursorRow_ = 1;
      cursorColumn_ = 1;
      return;
    case kFormFeed:
      ClearScreen();
      return;
    case kCursorRight:
      CursorRight();
      return;
    case kCursorLeft:
      CursorLeft();
      return;
    case kCursorUp:
      CursorUp();
      return;
    case kCursorDown:
      CursorDown();
      return;
    default:
      StoreCharacter(code);
      return;
  }
}

// Column 81 means the row is full: the character goes to the start of the next row.
void ScreenModel::StoreCharacter(int code) {
  if (cursorColumn_ > kScreenColumns) LineBreak();
  Cell& cell = CellAt(cursorRow_, cursorColumn_);
  const Cell written{static_cast<std::uint8_t>(code), ColourByte(foreground_)};
  if (cell != written) {
    cell = written;
    MarkRowChanged(cursorRow_);
  }
  ++cursorColumn_;
}

// A line break on row 24 or on row 25 scrolls rows 1..24 and lands on row 24: row 25
// is outside the scrolling region and never moves.
void ScreenModel::LineBreak() {
  cursorColumn_ = 1;
  if (cursorRow_ < kScrollBottomRow) {
    ++cursorRow_;
    return;
  }
  for (int row = 1; row < kScrollBottomRow; ++row) {
    const auto from = cells_.begin() + row * kScreenColumns;
    const auto to = cells_.begin() + (row - 1) * kScreenColumns;
    if (!std::equal(from, from + kScreenColumns, to)) {
      std::copy(from, from + kScreenColumns, to);
      MarkRowChanged(row);
    }
  }
  FillRow(kScrollBottomRow);
  cursorRow_ = kScrollBottomRow;
}

// Spaces up to the next tab stop (9, 17, ..., 81), at least one.
void ScreenModel::Tab() {
  do {
    StoreCharacter(' ');
  } while ((cursorColumn_ - 1) % kTabWidth != 0);
}

void ScreenModel::CursorRight() {
  if (cursorColumn_ < kScreenColumns) {
    ++cursorColumn_;
  } else if (cursorRow_ < kScrollBottomRow) {
    ++cursorRow_;
    cursorColumn_ = 1;
  }
}

void ScreenModel::CursorLeft() {
  if (cursorColumn_ > 1) {
    --cursorColumn_;
  } else if (cursorRow_ != 1 && cursorRow_ != kScreenRows) {
    --cursorRow_;
    cursorColumn_ = kScreenColumns;
  }
}

void ScreenModel::CursorUp() {
  if (cursorRow_ != 1 && cursorRow_ != kScreenRows) --cursorRow_;
}

void ScreenModel::CursorDown() {
  if (cursorRow_ < kScrollBottomRow) ++cursorRow_;
}

}  // namespace klaviatura
