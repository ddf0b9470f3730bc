// The built-in Russian layout, when the command line asks for it: the layout switch in
// the terminal key source's filter seam, the terminal asked whether it speaks the
// keyboard protocol, and the indicator that shows the state beside the screen and
// puts the terminal's modes back at every end. Without the option none of it exists,
// and the program writes and reads exactly what it did before.
#pragma once

#include <optional>

#include "console/core/key_filter.h"
#include "console/core/layout_switch.h"
#include "console/keyboard/terminal_key_source.h"
#include "console/terminal/layout_indicator.h"
#include "console/terminal/terminal_display.h"
#include "console/terminal/terminal_session.h"

namespace klaviatura {

class BuiltInLayout {
 public:
  // `asked`: the switch key the command line named, or nothing for the terminal's default.
  explicit BuiltInLayout(std::optional<SwitchKey> asked);

  // For the key source's settings, before it is built.
  KeyFilter& Filter() { return layoutSwitch_; }

  // Once the session has started, before the first key is read and the first screen
  // is drawn. `keys` is the terminal's key source, or null when keys come redirected
  // (then nothing is switched and nothing shown).
  void Start(TerminalSession& session, TerminalDisplay& display, TerminalKeySource* keys);

 private:
  std::optional<SwitchKey> asked_;
  LayoutSwitch layoutSwitch_;
  std::optional<LayoutIndicator> indicator_;
};

}  // namespace klaviatura
