// LayoutIndicator: the built-in layout's state (Latin or Russian) shown without
// touching the 80 x 25 screen, and the terminal modes the layout switch needs, put
// back at every end.
//
//   - The window title, on a terminal known to keep a title stack (title_stack.h):
//     "klaviatura — РУС" or "klaviatura — LAT"; the user's own title is saved on the
//     stack at start (CSI 22;0 t) and put back at every end (CSI 23;0 t).
//   - On a terminal taller than 25 rows, row 26: the state and the switch key.
//   - On the Linux console, which has no title: the Scroll Lock LED, lit while the
//     layout is Russian (ESC [ 1 q), cleared at every end (ESC [ 0 q).
//   - Where the terminal speaks the keyboard protocol: its flags pushed at start and on
//     every continue (CSI > flags u), popped at every end and stop (CSI < u).
//
// The bytes are pure functions of the setting (layout_bytes.h); the class ties them to
// the session (entry and exit bytes, ready for its signal handlers) and to the display
// (the state's bytes after each update that needs them).
#pragma once

#include <cstdint>
#include <string>

#include "console/core/layout_bytes.h"
#include "console/core/layout_switch.h"
#include "console/terminal/screen_surround.h"
#include "console/terminal/terminal_session.h"

namespace klaviatura {

class LayoutIndicator final : public ScreenSurround {
 public:
  // Hands the session its entry and exit bytes and writes the entry bytes now; the
  // session must be started and outlive the indicator.
  LayoutIndicator(TerminalSession& session, const LayoutSwitch& layoutSwitch,
                  LayoutIndicatorSetting setting);

  bool Pending() const override;
  void Append(std::string& out, TerminalSize size, bool redrawn) override;

 private:
  TerminalSession& session_;
  const LayoutSwitch& layoutSwitch_;
  LayoutIndicatorSetting setting_;
  std::uint64_t shownChanges_ = 0;
  bool shown_ = false;
  bool rowBelowShown_ = false;
};

}  // namespace klaviatura
