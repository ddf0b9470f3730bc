// The bytes with which the terminal session takes the terminal and gives it back,
// apart from the session so that they can be checked on an emulator.
#pragma once

#include <optional>
#include <string>

#include "console/core/terminal_renderer.h"
#include "console/core/terminal_traits.h"

namespace klaviatura {

// What Start() writes after raw mode: autowrap off, cursor hidden, bracketed paste and
// metaSendsEscape on.
std::string SessionEnterBytes(const TerminalTraits& traits);
// What Restore() writes before the termios: synchronized output ended, bracketed paste
// off, metaSendsEscape as the terminal had it (off unless it said it was on), SGR 0,
// the cursor at `place` (left where it is when nothing was drawn) and shown, autowrap
// on.
std::string SessionRestoreBytes(const TerminalTraits& traits, std::optional<TerminalPosition> place,
                                bool metaSendsEscapeWasSet = false);

}  // namespace klaviatura
