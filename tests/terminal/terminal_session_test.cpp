// The terminal session end to end: the driver program in a pseudo-terminal, ended or
// stopped in every way the program can be, and the terminal checked afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/pty/pty_process.h"

namespace klaviatura {
namespace {

constexpr const char* kDriver = KLAVIATURA_TERMINAL_DRIVER;
const std::string kTitle = "Проверка терминала";

PtyOptions Driver(const std::string& mode = "keys", PtySize size = {}) {
  return PtyOptions{{kDriver, mode}, size, {"COLORTERM=truecolor", "ESCDELAY=10"}};
}

// The settings a new pseudo-terminal starts with, as a program that changes nothing
// sees them: what every way out must leave behind.
termios PristineSettings() {
  PtyProcess idle(PtyOptions{{"/bin/sleep", "30"}, {}, {}});
  return idle.TerminalSettings();
}

bool ShowsTitle(PtyProcess& process) { return process.Screen().RowText(1) == kTitle; }

// What every way out leaves: the settings as before, the cursor shown, autowrap on,
// the modes the session set put back, the pen reset, and the last screen still there.
void ExpectRestored(PtyProcess& process, const termios& pristine, bool metaSendsEscape = false) {
  EXPECT_TRUE(SameTerminalSettings(pristine, process.TerminalSettings()))
      << DescribeTerminalSettings(process.TerminalSettings()) << " instead of "
      << DescribeTerminalSettings(pristine);
  const TerminalEmulator& screen = process.Screen();
  EXPECT_TRUE(screen.CursorVisible());
  const auto& modes = screen.PrivateModes();
  for (const auto& [mode, wanted] : std::array<std::pair<int, bool>, 5>{
           {{7, true}, {25, true}, {2004, false}, {1036, metaSendsEscape}, {2026, false}}}) {
    const auto found = modes.find(mode);
    ASSERT_NE(found, modes.end()) << "mode " << mode << " never set back";
    EXPECT_EQ(found->second, wanted) << "mode " << mode;
  }
  EXPECT_TRUE(screen.PenIsDefault());
  EXPECT_EQ(screen.RowText(1), kTitle) << screen.ScreenText();
  EXPECT_EQ(screen.RowText(25), "Esc - выход" + std::string(68, ' ') + "■");
}

bool ExitedWithZero(const std::optional<int>& status) {
  return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(TerminalSessionEndToEnd, KeysThenEscEndsNormally) {
  const termios pristine = PristineSettings();
  PtyProcess process(Driver());
  ASSERT_TRUE(process.ReadUntil([&] { return ShowsTitle(process); }))
      << process.Screen().ScreenText();
  // Raw mode: the signal and flow-control keys arrive as keys (Ctrl+C 3 shows as its
  // glyph; Ctrl+\ 28 is written as the control code that moves the cursor right).
  EXPECT_FALSE(process.Screen().CursorVisible());
  ASSERT_TRUE(
      process.Write("ab\x03\x1a\x1c\x13\x11"
                    "cd"));
  ASSERT_TRUE(process.ReadUntil([&] { return process.Screen().RowText(11) == "ab♥→ ‼◄cd"; }))
      << process.Screen().RowText(11);
  ASSERT_TRUE(process.Write("\x1b"));
  const auto status = process.WaitForExit();
  EXPECT_TRUE(ExitedWithZero(status));
  ExpectRestored(process, pristine);
  EXPECT_EQ(process.Screen().RowText(12), "До свидания");
  EXPECT_EQ(process.Screen().CursorRow(), 13);
  EXPECT_EQ(process.Screen().CursorColumn(), 1);
}

// Mode 1036 (metaSendsEscape) is on while the program runs and afterwards as the
// terminal said it was; a terminal that does not know the mode gets it off.
TEST(TerminalSessionEndToEnd, MetaSendsEscapeIsPutBackAsTheTerminalHadIt) {
  const termios pristine = PristineSettings();
  struct Case {
    const char* name;
    int answer;  // the terminal's DECRQM state for 1036; -1: the emulator's own (0)
    bool after;
  };
  for (const Case& c : {Case{"was on", 1, true}, Case{"was off", 2, false},
                        Case{"permanently on", 3, true}, Case{"not known", -1, false}}) {
    SCOPED_TRACE(c.name);
    PtyProcess process(Driver());
    if (c.answer >= 0) process.Screen().AnswerModeQuery(1036, c.answer);
    ASSERT_TRUE(process.ReadUntil([&] { return ShowsTitle(process); }));
    EXPECT_TRUE(process.Screen().PrivateModes().at(1036));
    ASSERT_TRUE(process.Write("\x1b"));
    EXPECT_TRUE(ExitedWithZero(process.WaitForExit()));
    ExpectRestored(process, pristine, c.after);
  }
}

TEST(TerminalSessionEndToEnd, EndSignalsRestoreAndExitWithZero) {
  const termios pristine = PristineSettings();
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    PtyProcess process(Driver());
    ASSERT_TRUE(process.ReadUntil([&] { return ShowsTitle(process); }));
    process.Signal(signalNumber);
    EXPECT_TRUE(ExitedWithZero(process.WaitForExit()));
    ExpectRestored(process, pristine);
    // The terminal's answers, if the signal came before the program read them, are
    // not left for the shell to read as typed.
    EXPECT_EQ(process.UnreadInput(), 0U);
  }
}

TEST(TerminalSessionEndToEnd, CrashRestoresThenDiesOfTheSignal) {
  const termios pristine = PristineSettings();
  for (const int signalNumber : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    PtyProcess process(Driver());
    ASSERT_TRUE(process.ReadUntil([&] { return ShowsTitle(process); }));
    process.Signal(signalNumber);
    const auto status = process.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signalNumber);
    ExpectRestored(process, pristine);
  }
}

TEST(TerminalSessionEndToEnd, StopRestoresAndContinueRedraws) {
  const termios pristine = PristineSettings();
  PtyProcess process(Driver());
  ASSERT_TRUE(process.ReadUntil([&] { return ShowsTitle(process); }));
  const termios raw = process.TerminalSettings();
  process.Signal(SIGTSTP);
  ASSERT_TRUE(process.ReadUntil([&] { return process.Stopped(); }));
  process.ReadUntilQuiet(Milliseconds{100});
  ExpectRestored(process, pristine);

  // Something else draws while the program is stopped; the continue brings it all back.
  process.Screen().Feed("\x1b[H\x1b[2Jshell was here");
  const std::size_t before = process.Output().size();
  process.Signal(SIGCONT);
  ASSERT_TRUE(process.ReadUntil([&] {
    return process.Output().find("\x1b[2J", before) != std::string::npos && ShowsTitle(process);
  })) << process.Screen().ScreenText();
  EXPECT_TRUE(SameTerminalSettings(raw, process.TerminalSettings()));
  EXPECT_FALSE(process.Screen().CursorVisible());
  ASSERT_TRUE(process.Write("z\x1b"));
  EXPECT_TRUE(ExitedWithZero(process.WaitForExit()));
  ExpectRestored(process, pristine);
  EXPECT_EQ(process.Screen().RowText(11), "z");
}

TEST(TerminalSessionEndToEnd, SmallWindowShowsNoticeAndLosesNoKey) {
  const termios pristine = PristineSettings();
  PtyProcess process(Driver());
  ASSERT_TRUE(process.ReadUntil([&] { return ShowsTitle(process); }));
  process.Resize({20, 60});
  ASSERT_TRUE(process.ReadUntil([&] {
    return process.Screen().RowText(1).starts_with("Увеличьте");
  })) << process.Screen().ScreenText();
  ASSERT_TRUE(process.Write("q"));  // typed while the window is too small
  process.Resize({25, 80});
  ASSERT_TRUE(process.ReadUntil([&] {
    return ShowsTitle(process) && process.Screen().RowText(11) == "q";
  })) << process.Screen().ScreenText();
  ASSERT_TRUE(process.Write("\x1b"));
  EXPECT_TRUE(ExitedWithZero(process.WaitForExit()));
  ExpectRestored(process, pristine);
}

TEST(TerminalSessionEndToEnd, FatalErrorReportWaitsForAKey) {
  const termios pristine = PristineSettings();
  PtyProcess process(Driver("fatal"));
  ASSERT_TRUE(process.ReadUntil([&] {
    return process.Screen().RowText(14) == "Hit any key to return to system";
  })) << process.Screen().ScreenText();
  EXPECT_EQ(process.Screen().RowText(12).substr(0, 42),
            "Illegal function call in module CONSOLE  a");
  EXPECT_TRUE(process.Alive());
  // A key that comes before the pause has ended is discarded: type until one counts.
  std::optional<int> status;
  for (int attempt = 0; attempt < 40 && !status.has_value(); ++attempt) {
    ASSERT_TRUE(process.Write("k"));
    status = process.WaitForExit(Milliseconds{250});
  }
  EXPECT_TRUE(ExitedWithZero(status));
  ExpectRestored(process, pristine);
  EXPECT_EQ(process.Screen().CursorRow(), 15);
}

// Keys from a file: its end ends the program, which still restores the terminal.
TEST(TerminalSessionEndToEnd, EndOfRedirectedInputRestores) {
  const termios pristine = PristineSettings();
  PtyProcess process(
      PtyOptions{{"/bin/sh", "-c", std::string("printf xy | exec ") + kDriver}, {}, {}});
  const auto status = process.WaitForExit();
  EXPECT_TRUE(ExitedWithZero(status));
  ExpectRestored(process, pristine);
  EXPECT_EQ(process.Screen().RowText(11), "xy");
}

// Standard output redirected: the screen goes to the controlling terminal, the report
// to standard output as plain lines, with no prompt and no wait.
TEST(TerminalSessionEndToEnd, RedirectedOutputGetsThePlainReport) {
  const termios pristine = PristineSettings();
  char reportPath[] = "/tmp/klaviatura-report-XXXXXX";
  const int reportFd = mkstemp(reportPath);
  ASSERT_GE(reportFd, 0);
  close(reportFd);
  PtyProcess process(PtyOptions{
      {"/bin/sh", "-c", std::string("exec ") + kDriver + " fatal > " + reportPath}, {}, {}});
  const auto status = process.WaitForExit();
  EXPECT_TRUE(ExitedWithZero(status));
  ExpectRestored(process, pristine);
  std::string report;
  if (FILE* file = std::fopen(reportPath, "r")) {
    char buffer[256];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) report.append(buffer, count);
    std::fclose(file);
  }
  std::remove(reportPath);
  ASSERT_EQ(report.size(), 63u) << report;  // a line break, 61 characters, a line break
  EXPECT_EQ(report.substr(0, 42), "\nIllegal function call in module CONSOLE  ");
  EXPECT_EQ(report.back(), '\n');
  EXPECT_EQ(process.Screen().RowText(14), "") << "no prompt on the screen";
}

}  // namespace
}  // namespace klaviatura
