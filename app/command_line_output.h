// What the command line answers with, apart from the trainer: text that a terminal
// shows as it is, and writes whose failure is told.
#pragma once

#include <string>
#include <string_view>

#include "base/control_characters.h"

namespace klaviatura {

// Writes `text` to standard output and flushes it. False when any of it could not be
// written (a full disk, /dev/full, a closed pipe); then a line saying so goes to
// standard error, naming `what` was being written: a message of its own, marked with
// N_() and translated here ("help", "version", "summary").
bool WriteStandardOutput(std::string_view text, std::string_view what);

}  // namespace klaviatura
