// The typing exercise's screen: the heading, the escape legend, the target line and
// the two framed panels (the command buffer, which shows what has been typed, and the
// computer memory, which receives a confirmed text), placed as screen_layout.h says.
//
// DrawWorkspace expects a screen that has just been cleared and draws everything in
// a fixed order, each part in its own colour; it leaves the colour at the memory
// panel's and the cursor on the row after the memory frame, column 1 (after the
// frame's last line end). The frames are drawn one character at a time, each placed
// by its own cursor move, so that the titles already written inside them stay
// untouched.
#pragma once

#include "base/cp866_text.h"
#include "console/core/console.h"

namespace klaviatura {

void DrawWorkspace(Console& console, const Cp866Text& remainingText);

// A double frame with a single middle rule, top row `topRow`, in the current colour.
void DrawFrame(Console& console, int topRow);

}  // namespace klaviatura
