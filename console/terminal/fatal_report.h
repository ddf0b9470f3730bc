// The fatal error report, as the program's entry writes it before it ends:
//
//   <line break>
//   Illegal function call in module CONSOLE  at address 0003:0042
//   <line break>
//
// and, only when neither standard input nor standard output is redirected: a line
// break, "Hit any key to return to system", a short pause, the discarding of every
// key typed so far, a wait for one key (not echoed: the terminal is still raw) and a
// line break. When standard output is the terminal the report is written through the
// Console, from its cursor, so the screen and the model agree; otherwise it goes to
// standard output as plain bytes ("\n" line breaks). The caller then stops the tunes,
// restores the terminal and ends with exit status 0.
#pragma once

#include <chrono>
#include <string>

#include "base/fatal_error.h"

namespace klaviatura {

class Console;
class TerminalSession;

inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

// Where the report goes, spelled out so that the tests can point it anywhere.
struct FatalReportTarget {
  Console* console = nullptr;  // used when standard output is the terminal
  int standardOutput = 1;      // the plain-bytes report's descriptor
  int keyInput = 0;            // where the one key is read
  bool standardInputIsTerminal = false;
  bool standardOutputIsTerminal = false;
  std::chrono::milliseconds pause{500};
  // Written before the wait for the key when the report goes out plainly to the
  // terminal (before the Console existed): the terminal's cursor, shown, so that the
  // wait does not look like a hung screen. Empty for none.
  std::string showCursor;
};

void WriteFatalReport(const FatalError& error, const FatalReportTarget& target);

// The report for this process: the session says what is redirected. `console` may be
// null when the error came before the Console existed.
void ReportFatalError(const FatalError& error, Console* console, const TerminalSession& session);

}  // namespace klaviatura
