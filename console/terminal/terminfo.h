// The terminal's description from the terminfo database (no curses screen handling),
// and the traits of the terminal this process runs on.
#pragma once

#include <string>

#include "console/core/terminal_traits.h"

namespace klaviatura {

// Looks TERM up in the terminfo database (setupterm, tigetstr).
TerminfoEntry LookUpTerminfo(const std::string& term);

// DecideTerminalTraits for this process's TERM and COLORTERM.
TerminalTraits DetectTerminalTraits();

}  // namespace klaviatura
