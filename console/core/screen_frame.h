// ScreenFrame: a copy of what the screen model holds at one moment (all 25 x 80 cells
// and the cursor), the renderer's input. Taking a copy keeps the renderer free of the
// model's writing rules and lets tests build any screen directly. Each row carries a
// mark that it may have changed since the frame was last rendered: the renderer looks
// only at marked rows of a terminal it has drawn (every row is marked unless the
// frame's owner knows better, as the display does from the model's row versions).
#pragma once

#include <array>
#include <cstddef>

#include "console/core/screen_model.h"

namespace klaviatura {

struct ScreenFrame {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  int cursorRow = 1;     // 1..25
  int cursorColumn = 1;  // 1..81
  std::array<bool, kScreenRows> rowChanged = AllRows();

  // rows 1..25, columns 1..80
  Cell& At(int row, int column) { return cells[Index(row, column)]; }
  const Cell& At(int row, int column) const { return cells[Index(row, column)]; }

  static constexpr std::array<bool, kScreenRows> AllRows() {
    std::array<bool, kScreenRows> rows{};
    rows.fill(true);
    return rows;
  }

  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
};

}  // namespace klaviatura
