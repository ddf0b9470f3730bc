#include "console/terminal/fatal_report.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "console/core/console.h"
#include "console/terminal/terminal_session.h"
#include "console/terminal/write_all.h"

namespace klaviatura {

namespace {

// One keystroke: the first byte, and with it the rest of its sequence (a terminal
// sends a key's bytes together), so that no half of a key is left for the shell.
void WaitForOneKey(int fd) {
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int result = poll(&ready, 1, -1);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0 || (ready.revents & (POLLERR | POLLNVAL)) != 0) return;
    char bytes[64];
    const ssize_t count = read(fd, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    return;  // a key, the end of the input or a failure: none is worth waiting on
  }
}

void WritePlain(int fd, const std::string& text) { WriteAll(fd, text.data(), text.size()); }

}  // namespace

void WriteFatalReport(const FatalError& error, const FatalReportTarget& target) {
  const std::string line = error.ReportLine();
  const bool throughConsole = target.standardOutputIsTerminal && target.console != nullptr;
  if (throughConsole) {
    target.console->PrintLine(Cp866Text());
    target.console->PrintLine(Cp866Text(line));
  } else {
    WritePlain(target.standardOutput, "\n" + line + "\n");
  }
  if (!target.standardInputIsTerminal || !target.standardOutputIsTerminal) return;
  if (throughConsole) {
    target.console->PrintLine(Cp866Text());
    target.console->PrintText(Cp866Text(kHitAnyKey));
    target.console->Present();
  } else {
    WritePlain(target.standardOutput, "\n" + std::string(kHitAnyKey) + target.showCursor);
  }
  std::this_thread::sleep_for(target.pause);
  tcflush(target.keyInput, TCIFLUSH);
  WaitForOneKey(target.keyInput);
  if (throughConsole) {
    target.console->PrintLine(Cp866Text());
    target.console->Present();
  } else {
    WritePlain(target.standardOutput, "\n");
  }
}

void ReportFatalError(const FatalError& error, Console* console, const TerminalSession& session) {
  FatalReportTarget target;
  target.console = console;
  target.keyInput = session.InputFd();
  target.standardInputIsTerminal = session.StandardInputIsTerminal();
  target.standardOutputIsTerminal = session.StandardOutputIsTerminal();
  if (console == nullptr && target.standardOutputIsTerminal)
    target.showCursor = session.Traits().showCursor;
  WriteFatalReport(error, target);
}

}  // namespace klaviatura
