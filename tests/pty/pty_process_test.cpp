// The driver itself, against the shell: what the end-to-end tests rest on.
#include "tests/pty/pty_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

namespace klaviatura {
namespace {

// The size stays at PtySize's default, which the first test expects to be 25 rows by 80 columns.
PtyOptions Shell(const std::string& script) {
  return PtyOptions{{"/bin/bash", "-c", script}, {}, {}};
}

TEST(PtyProcess, RunsInForegroundGroupOfItsOwnTerminal) {
  // The program sees a terminal of the given size, and is the foreground group.
  PtyProcess process(Shell("stty size; ps -o pgid=,tpgid= -p $$; read x"));
  // The final `read x` keeps the shell alive, so its pid and foreground group stay valid while the
  // rows are checked.
  ASSERT_TRUE(process.ReadUntil([&] { return process.Screen().RowText(2).size() > 3; }));
  EXPECT_EQ(process.Screen().RowText(1), "25 80");
  std::istringstream groups(process.Screen().RowText(2));
  int group = 0;
  int foreground = 0;
  groups >> group >> foreground;
  // RunSessionLeader makes the program the leader of its group, so the group's number equals its
  // pid.
  EXPECT_EQ(group, process.Pid());
  EXPECT_EQ(foreground, process.Pid());
  // The terminal's default input settings turn this carriage return into the newline that `read`
  // waits for.
  ASSERT_TRUE(process.Write("\r"));
  const auto status = process.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(PtyProcess, TracksModesPenCursorAndSettings) {
  // `read x` holds the script between the two printf calls, so the first set of checks sees the
  // modes on and the second sees them off again.
  PtyProcess process(
      Shell("s=$(stty -g); stty raw -echo; printf '\\033[?25l\\033[?7;2004h\\033[31mred'; read x; "
            "printf '\\033[?25h\\033[?7;2004l\\033[0m'; stty \"$s\""));
  // The settings taken before the fork: a read now might already see the shell's raw
  // mode on a loaded machine.
  const termios before = process.InitialTerminalSettings();
  ASSERT_TRUE(process.ReadUntil([&] { return process.Screen().RowText(1) == "red"; }));
  EXPECT_FALSE(SameTerminalSettings(before, process.TerminalSettings())) << "raw mode not seen";
  EXPECT_FALSE(process.Screen().CursorVisible());
  EXPECT_TRUE(process.Screen().PrivateModes().at(2004));
  EXPECT_FALSE(process.Screen().PenIsDefault());
  // Only the red byte counts: the mask leaves 0xE00000, whatever green and blue are.
  EXPECT_EQ(process.Screen().Cell(1, 1).foreground & 0xFF0000u, 0xE00000u & 0xFF0000u);
  // In raw mode a carriage return is no longer translated, so the newline itself is sent.
  ASSERT_TRUE(process.Write("\n"));
  ASSERT_TRUE(process.WaitForExit().has_value());
  // Still readable after the exit because the parent keeps its own slave descriptor open.
  EXPECT_TRUE(SameTerminalSettings(before, process.TerminalSettings()));
  EXPECT_TRUE(process.Screen().CursorVisible());
  EXPECT_FALSE(process.Screen().PrivateModes().at(2004));
  EXPECT_FALSE(process.Screen().PrivateModes().at(7));
  EXPECT_TRUE(process.Screen().PenIsDefault());
}

TEST(PtyProcess, StopSignalStopsTheProgramAndResizeReachesIt) {
  // The shell runs a trap only after the current foreground command ends, so short sleeps keep the
  // answer to a resize quick.
  PtyProcess process(Shell("trap 'stty size' WINCH; echo ready; while :; do sleep 0.05; done"));
  ASSERT_TRUE(process.ReadUntil([&] { return process.Screen().RowText(1) == "ready"; }));
  process.Signal(SIGTSTP);
  ASSERT_TRUE(process.ReadUntil([&] { return process.Stopped(); }, Milliseconds{5000}));
  process.Signal(SIGCONT);
  // The program has to run again before the resize, as a stopped shell cannot run its trap.
  ASSERT_TRUE(process.ReadUntil([&] { return !process.Stopped(); }, Milliseconds{5000}));
  process.Resize({20, 60});
  ASSERT_TRUE(process.ReadUntil([&] { return process.Screen().RowText(2) == "20 60"; }))
      << process.Screen().ScreenText();
  // The script loops for ever, so the test ends it and checks that the leader passes on a death by
  // signal.
  process.Signal(SIGKILL);
  const auto status = process.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

}  // namespace
}  // namespace klaviatura
