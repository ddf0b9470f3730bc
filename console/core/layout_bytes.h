// The bytes that show the built-in layout's state beside the 80 x 25 screen and that
// set and put back the terminal modes the layout switch needs (see layout_indicator.h
// for when each goes out). Pure: strings in, strings out.
#pragma once

#include <memory>
#include <string>

#include "console/core/glyph_bytes.h"
#include "console/core/layout_switch.h"
#include "console/core/screen_model.h"
#include "console/core/switch_key.h"

namespace klaviatura {

// Disambiguate (1), event types (2, for Right Ctrl's release), alternate keys (4, the
// base-layout key), all keys as escape codes (8, so plain letters carry their place
// and Right Ctrl alone is reported), the associated text (16).
inline constexpr int kKeyboardProtocolFlags = 1 | 2 | 4 | 8 | 16;

struct LayoutIndicatorSetting {
  bool keyboardProtocol = false;  // the terminal answered the protocol's query
  bool linuxConsole = false;      // a virtual console of Linux: the LED, no title
  SwitchKey switchKey = kFunctionSwitchKey;
  // The terminal's glyphs when its character set is not UTF-8 (TerminalTraits::glyphs);
  // the title and row 26 are written with them.
  std::shared_ptr<const GlyphTable> glyphs;
  // The terminal keeps a title stack (title_stack.h): only then is the title set,
  // saved at start and put back at the end.
  bool titleStack = true;
};

// At start and on every continue.
std::string LayoutEnterBytes(const LayoutIndicatorSetting& setting);
// At every end and stop; `rowBelowShown`: row 26 holds the state and is cleared.
std::string LayoutLeaveBytes(const LayoutIndicatorSetting& setting, bool rowBelowShown);
// What shows `layout` on a terminal of `rows` x `columns`.
std::string LayoutStateBytes(const LayoutIndicatorSetting& setting, Layout layout, int rows,
                             int columns);
// Whether a terminal of `rows` x `columns` shows row 26.
bool ShowsRowBelowScreen(int rows, int columns);
// The window title for `layout`: "klaviatura — РУС" or "klaviatura — LAT" (UTF-8).
std::string LayoutTitle(Layout layout);
// What row 26 says: the state and the switch key (UTF-8).
std::string LayoutCaption(Layout layout, const SwitchKey& switchKey);

}  // namespace klaviatura
