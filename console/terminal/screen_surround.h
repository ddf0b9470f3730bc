// What a terminal display draws beside the 80 x 25 screen: the window title, a row
// below the screen on a taller terminal, a keyboard LED. The display asks for its
// bytes after each update of the screen and adds them to the same write.
#pragma once

#include <string>

#include "console/terminal/terminal_session.h"

namespace klaviatura {

class ScreenSurround {
 public:
  virtual ~ScreenSurround() = default;
  // Whether something changed that must be drawn even when the screen did not.
  virtual bool Pending() const = 0;
  // Appends what brings the surround up to date; `redrawn`: the terminal was cleared
  // and the whole screen drawn anew, at `size`. The bytes leave the cursor and the
  // attributes as they found them.
  virtual void Append(std::string& out, TerminalSize size, bool redrawn) = 0;
};

}  // namespace klaviatura
