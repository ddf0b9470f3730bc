/*
 * Checks where the fatal error's line goes when standard output is redirected and when it is the
 * terminal. Both tests hand WriteFatalReport the write end of a pipe as standard output, then
 * drain the pipe to see what was written there directly. Redirected, the pipe holds the whole
 * text; on the terminal it stays empty and the line is looked up in the console's screen model.
 */
#include "console/terminal/fatal_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/core/console.h"
#include "console/core/display.h"
#include "sound/core/speaker.h"
#include "sound/core/tune_player.h"
#include "sound/testing/virtual_clock.h"

namespace klaviatura {
namespace {

class NoKeys final : public KeySource {
 public:
  KeyString NextKey() override { return {}; }
};

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    close(read);
    // TakeAll leaves -1 here, so the descriptor is not closed twice.
    if (write >= 0) close(write);
  }
  // Closes the write end first, since read() reports the end of the pipe only once no writer is
  // left; otherwise the loop would block. Nothing can be written afterwards, so it is called once
  // the report is out.
  std::string TakeAll() {
    close(write);
    write = -1;
    std::string text;
    char buffer[256];
    ssize_t count = 0;
    while ((count = ::read(read, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }
};

const FatalError kError(kIllegalFunctionCall, kConsoleModule, 0x42);

// Standard output redirected: plain bytes, and no wait for a key whatever the input is.
TEST(FatalReport, RedirectedOutputGetsPlainLines) {
  for (const bool inputIsTerminal : {false, true}) {
    SCOPED_TRACE(inputIsTerminal ? "input a terminal" : "input redirected");
    Pipe output;
    FatalReportTarget target;
    target.standardOutput = output.write;
    target.standardInputIsTerminal = inputIsTerminal;
    target.standardOutputIsTerminal = false;
    WriteFatalReport(kError, target);
    EXPECT_EQ(output.TakeAll(),
              "\nIllegal function call in module CONSOLE  at address 0003:0042\n");
  }
}

// Standard output the terminal, input redirected: through the Console, from its
// cursor, and no prompt.
TEST(FatalReport, TerminalOutputGoesThroughTheConsole) {
  NoDisplay display;
  NoKeys keys;
  VirtualClock clock;
  SilentSpeaker speaker;
  TunePlayer player(clock, speaker);
  Console console(display, keys, player);
  // The three letters take columns 5 to 7, so the cursor stands in mid-line and the report has to
  // break the line before its own text.
  console.MoveCursor(13, 5);
  console.PrintText(Cp866Text("bye"));
  Pipe output;
  FatalReportTarget target;
  target.console = &console;
  target.standardOutput = output.write;
  target.standardInputIsTerminal = false;
  target.standardOutputIsTerminal = true;
  WriteFatalReport(kError, target);
  EXPECT_EQ(output.TakeAll(), "") << "the terminal's bytes are the display's";
  const ScreenModel& screen = console.Screen();
  auto rowText = [&screen](int row, int from, std::size_t count) {
    std::string text;
    for (int column = from; column < from + static_cast<int>(count); ++column) {
      text += static_cast<char>(screen.At(row, column).code);
    }
    return text;
  };
  // One line break after "bye", the line, one line break.
  const std::string line = kError.ReportLine();
  EXPECT_EQ(rowText(13, 5, 3), "bye");
  EXPECT_EQ(rowText(14, 1, line.size()), line);
  EXPECT_EQ(screen.CursorRow(), 15);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

}  // namespace
}  // namespace klaviatura
