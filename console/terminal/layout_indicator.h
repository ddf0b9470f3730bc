// LayoutIndicator: the built-in layout's state (Latin or Russian) shown without
// touching the 80 x 25 screen, and the terminal modes the layout switch needs, put
// back at every end.
//
//   - The window title: "klaviatura — РУС" or "klaviatura — LAT"; the user's own title
//     is saved on the terminal's title stack at start (CSI 22;0 t) and put back at
//     every end (CSI 23;0 t).
//   - On a terminal taller than 25 rows, row 26: the state and the switch key.
//   - On the Linux console, which has no title: the Scroll Lock LED, lit while the
//     layout is Russian (ESC [ 1 q), cleared at every end (ESC [ 0 q).
//   - Where the terminal speaks the keyboard protocol: its flags pushed at start and on
//     every continue (CSI > flags u), popped at every end and stop (CSI < u).
//
// The bytes are pure functions of the setting; the class ties them to the session
// (entry and exit bytes, ready for its signal handlers) and to the display (the
// state's bytes after each update that needs them).
#pragma once

#include <cstdint>
#include <string>

#include "console/keyboard/layout_switch.h"
#include "console/terminal/screen_surround.h"
#include "console/terminal/terminal_session.h"

namespace klaviatura {

// Disambiguate (1), event types (2, for Right Ctrl's release), alternate keys (4, the
// base-layout key), all keys as escape codes (8, so plain letters carry their place
// and Right Ctrl alone is reported), the associated text (16).
inline constexpr int kKeyboardProtocolFlags = 1 | 2 | 4 | 8 | 16;

struct LayoutIndicatorSetting {
  bool keyboardProtocol = false;  // the terminal answered the protocol's query
  bool linuxConsole = false;      // a virtual console of Linux: the LED, no title
  SwitchKey switchKey = kFunctionSwitchKey;
};

// At start and on every continue.
std::string LayoutEnterBytes(const LayoutIndicatorSetting& setting);
// At every end and stop; `rowBelowShown`: row 26 holds the state and is cleared.
std::string LayoutLeaveBytes(const LayoutIndicatorSetting& setting, bool rowBelowShown);
// What shows `layout` on a terminal of `size`.
std::string LayoutStateBytes(const LayoutIndicatorSetting& setting, Layout layout, TerminalSize size);
// Whether a terminal of `size` shows row 26.
bool ShowsRowBelowScreen(TerminalSize size);
// The window title for `layout`: "klaviatura — РУС" or "klaviatura — LAT".
std::string LayoutTitle(Layout layout);
// What row 26 says: the state and the switch key.
std::string LayoutCaption(Layout layout, const SwitchKey& switchKey);

class LayoutIndicator final : public ScreenSurround {
 public:
  // Hands the session its entry and exit bytes and writes the entry bytes now; the
  // session must be started and outlive the indicator.
  LayoutIndicator(TerminalSession& session, const LayoutSwitch& layoutSwitch, LayoutIndicatorSetting setting);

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
