// What the command line answers with, apart from the trainer: text that a terminal
// shows as it is, and writes whose failure is told.
#pragma once

#include <string>
#include <string_view>

namespace klaviatura {

// `text` with every byte that a terminal could take as a control (C0, DEL, C1 in
// UTF-8 or alone) or that is not UTF-8 written as \xNN, and a backslash as \\, so
// that an argument quoted in a message cannot act on the terminal.
std::string EscapeControlCharacters(std::string_view text);

// Writes `text` to standard output and flushes it. False when any of it could not be
// written (a full disk, /dev/full, a closed pipe); then a line saying so goes to
// standard error, naming `what` was being written: a message of its own, marked with
// N_() and translated here ("help", "version", "summary").
bool WriteStandardOutput(std::string_view text, std::string_view what);

}  // namespace klaviatura
