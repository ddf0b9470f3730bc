/*
 * Draws the fixed picture on which an exercise is played: heading, Esc legend, target line and two
 * titled frames. DrawWorkspace prints the parts in order and calls DrawFrame for each frame, which
 * builds it from five calls of DrawFrameRow. Nothing is kept between calls; cursor and current
 * colour live in the Console.
 */
#include "trainer/workspace.h"

#include "trainer/screen_layout.h"

namespace klaviatura {

namespace {

// Box-drawing codes of code page 866.
constexpr int kTopLeft = 201;
constexpr int kTopRight = 187;
constexpr int kBottomLeft = 200;
constexpr int kBottomRight = 188;
constexpr int kDoubleHorizontal = 205;
constexpr int kDoubleVertical = 186;
constexpr int kRuleLeft = 199;
constexpr int kRuleRight = 182;
constexpr int kSingleHorizontal = 196;

// One row of a frame: the edges are written with the line ended, the fill without.
// `fill` 0 leaves the inside alone.
void DrawFrameRow(Console& console, int row, int left, int fill, int right) {
  console.MoveCursor(row, screen_layout::kFrameLeft);
  console.PrintLine(Cp866Text::FromCode(left));
  if (fill != 0) {
    const Cp866Text fillText = Cp866Text::FromCode(fill);
    for (int column = screen_layout::kFrameLeft + 1; column < screen_layout::kFrameRight;
         ++column) {
      // Each cell is placed by its own cursor move; the loop leaves out both edge columns.
      console.MoveCursor(row, column);
      console.PrintText(fillText);
    }
  }
  console.MoveCursor(row, screen_layout::kFrameRight);
  console.PrintLine(Cp866Text::FromCode(right));
}

}  // namespace

// Takes five rows: with `topRow` 8 it fills rows 8 to 12, leaving 9 and 11 open for text.
void DrawFrame(Console& console, int topRow) {
  DrawFrameRow(console, topRow, kTopLeft, kDoubleHorizontal, kTopRight);
  DrawFrameRow(console, topRow + 1, kDoubleVertical, 0, kDoubleVertical);
  DrawFrameRow(console, topRow + 2, kRuleLeft, kSingleHorizontal, kRuleRight);
  DrawFrameRow(console, topRow + 3, kDoubleVertical, 0, kDoubleVertical);
  DrawFrameRow(console, topRow + 4, kBottomLeft, kDoubleHorizontal, kBottomRight);
}

// Doesn't clear the screen: on a restart CheckCount does that before Start calls this.
void DrawWorkspace(Console& console, const Cp866Text& remainingText) {
  using namespace screen_layout;
  PrintPlaced(console, kHeading);
  PrintPlaced(console, kEscapeKey);
  PrintPlaced(console, kEscapeLegend);

  MoveTo(console, kTarget);
  console.PrintLine(remainingText);

  // The title goes before its frame because DrawFrameRow sets no colour and draws in the one still
  // current.
  PrintPlaced(console, kCommandBufferTitle);
  DrawFrame(console, kCommandBufferFrameTop);
  PrintPlaced(console, kMemoryTitle);
  DrawFrame(console, kMemoryFrameTop);
}

}  // namespace klaviatura
