// The typing exercise's screen: the heading, the escape legend, the target line and
// the two framed panels (the command buffer, which shows what has been typed, and the
// computer memory, which receives a confirmed text), with the rows and columns that
// the exercise writes to.
//
// DrawWorkspace expects a screen that has just been cleared and draws everything in
// a fixed order, each part in its own colour; it leaves the colour at 12 and the
// cursor on row 19, column 1 (after the memory frame's last line end). The frames are
// drawn one character at a time, each placed by its own cursor move, so that the
// titles already written inside them stay untouched.
#pragma once

#include "base/cp866_text.h"
#include "console/console.h"

namespace klaviatura {

namespace workspace {

// Row 6 shows the whole target: the typed part from column 10 in dark grey, the rest
// after it in white. The same column starts the texts of rows 11 and 17.
inline constexpr int kTargetRow = 6;
inline constexpr int kTextColumn = 10;
// Exercise texts are at most this long; rows 6 and 11 are blanked over this width.
inline constexpr int kTextWidth = 60;
inline constexpr int kCommandBufferFrameTop = 8;
inline constexpr int kCommandBufferRow = 11;
inline constexpr int kMemoryFrameTop = 14;
inline constexpr int kMemoryRow = 17;
// Every hint stands on row 19; WarnAndClear blanks its columns 1..71.
inline constexpr int kHintRow = 19;
inline constexpr int kHintWidth = 71;
// The premature-Enter and repeat messages stand on row 20.
inline constexpr int kMessageRow = 20;

// Frames span columns 6..72 over five rows.
inline constexpr int kFrameLeft = 6;
inline constexpr int kFrameRight = 72;

inline constexpr int kTypedColour = 8;
inline constexpr int kTextColour = 15;

}  // namespace workspace

void DrawWorkspace(Console& console, const Cp866Text& remainingText);

// A double frame with a single middle rule, top row `topRow`, in the current colour.
void DrawFrame(Console& console, int topRow);

}  // namespace klaviatura
