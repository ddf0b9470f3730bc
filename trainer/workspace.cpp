#include "trainer/workspace.h"

#include "trainer/exercise_texts.h"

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

constexpr int kHeadingColour = 12;
constexpr int kCommandBufferColour = 10;
constexpr int kMemoryColour = 12;

// One row of a frame: the edges are written with the line ended, the fill without.
// `fill` 0 leaves the inside alone.
void DrawFrameRow(Console& console, int row, int left, int fill, int right) {
  console.MoveCursor(row, workspace::kFrameLeft);
  console.PrintLine(Cp866Text::FromCode(left));
  if (fill != 0) {
    const Cp866Text fillText = Cp866Text::FromCode(fill);
    for (int column = workspace::kFrameLeft + 1; column < workspace::kFrameRight; ++column) {
      console.MoveCursor(row, column);
      console.PrintText(fillText);
    }
  }
  console.MoveCursor(row, workspace::kFrameRight);
  console.PrintLine(Cp866Text::FromCode(right));
}

}  // namespace

void DrawFrame(Console& console, int topRow) {
  DrawFrameRow(console, topRow, kTopLeft, kDoubleHorizontal, kTopRight);
  DrawFrameRow(console, topRow + 1, kDoubleVertical, 0, kDoubleVertical);
  DrawFrameRow(console, topRow + 2, kRuleLeft, kSingleHorizontal, kRuleRight);
  DrawFrameRow(console, topRow + 3, kDoubleVertical, 0, kDoubleVertical);
  DrawFrameRow(console, topRow + 4, kBottomLeft, kDoubleHorizontal, kBottomRight);
}

void DrawWorkspace(Console& console, const Cp866Text& remainingText) {
  using namespace exercise_texts;

  console.SetColour(kHeadingColour);
  console.MoveCursor(3, 10);
  console.PrintLine(Text(kHeading));
  console.MoveCursor(22, 6);
  console.PrintLine(Text(kEscapeKey));

  console.SetColour(workspace::kTextColour);
  console.MoveCursor(22, 12);
  console.PrintLine(Text(kEscapeLegend));

  console.SetColour(workspace::kTextColour);
  console.MoveCursor(workspace::kTargetRow, workspace::kTextColumn);
  console.PrintLine(remainingText);

  console.SetColour(kCommandBufferColour);
  console.MoveCursor(9, 25);
  console.PrintLine(Text(kCommandBufferTitle));
  DrawFrame(console, workspace::kCommandBufferFrameTop);

  console.SetColour(kMemoryColour);
  console.MoveCursor(15, 21);
  console.PrintLine(Text(kMemoryTitle));
  DrawFrame(console, workspace::kMemoryFrameTop);
}

}  // namespace klaviatura
