// Ways in that the program must survive: standard descriptors closed, no thread for
// the audio device, too little memory, a terminal that cannot draw a full screen.
// Each is started through a shell in the 80 x 25 pseudo-terminal.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/faults/fault_session.h"

namespace klaviatura::testing {
namespace {

constexpr std::string_view kOutOfMemoryReport = "Out of memory in module PROGRAM  at address";

std::unique_ptr<PtyProcess> StartThroughShell(const std::string& command) {
  return std::make_unique<PtyProcess>(PtyOptions{{"/bin/sh", "-c", command}, {}, {}});
}

bool ShowsTitle(PtyProcess& process) { return Shows(process.Screen(), 20, kPausePrompt); }

bool ExitedWithZero(const std::optional<int>& status) {
  return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Title, SPACE, the first exercise, ESC: the keys reach the trainer and it ends well.
void ExpectAWholeShortSession(PtyProcess& process) {
  ASSERT_TRUE(process.ReadUntil([&] { return ShowsTitle(process); }))
      << process.Screen().ScreenText();
  ASSERT_TRUE(EnterFirstExercise(process)) << process.Screen().ScreenText();
  ASSERT_TRUE(process.Write("\x1b"));
  EXPECT_TRUE(ExitedWithZero(process.WaitForExit()));
  ExpectTerminalRestored(process);
  EXPECT_TRUE(Shows(process.Screen(), 12, "До свидания."));
}

TEST(StartFaults, ClosedStandardDescriptorsAreNotTakenForTheProgramsOwn) {
  // A closed standard input is not redirected input: the keys come from the terminal.
  for (const char* redirections : {"0<&-", "1>&-", "2>&-", "0<&- 1>&- 2>&-"}) {
    SCOPED_TRACE(redirections);
    auto process = StartThroughShell(std::string("exec ") + ProgramPath() + " " + redirections);
    ExpectAWholeShortSession(*process);
  }
}

// Six descriptors in all: the keyboard does without its wake-up descriptors, the
// audio device without its own, and nothing a library says reaches the screen.
TEST(StartFaults, WithSixDescriptorsTheTrainerRunsAndTheScreenStaysClean) {
  auto process = StartThroughShell(std::string("ulimit -n 6 && exec ") + ProgramPath());
  ASSERT_TRUE(process->ReadUntil([&] { return ShowsTitle(*process); }))
      << process->Screen().ScreenText();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(process->Screen().RowText(row).find("ALSA"), std::string::npos) << row;
  }
  ExpectAWholeShortSession(*process);
}

bool ShowsAnywhere(const TerminalEmulator& screen, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (Shows(screen, row, text)) return true;
  }
  return false;
}

// The report of a lack the program cannot go on without: "Out of memory", a key, the
// terminal as it was, status 0. A key typed before the report's pause has ended is
// discarded, so keys are typed until the program ends.
void ExpectOutOfMemoryReport(PtyProcess& process) {
  ASSERT_TRUE(process.ReadUntil([&] {
    return !process.Alive() || ShowsAnywhere(process.Screen(), "Hit any key to return to system");
  })) << process.Screen().ScreenText();
  EXPECT_TRUE(ShowsAnywhere(process.Screen(), kOutOfMemoryReport)) << process.Screen().ScreenText();
  std::optional<int> status;
  for (int attempt = 0; attempt < 40 && !status.has_value(); ++attempt) {
    ASSERT_TRUE(process.Write("k"));
    status = process.WaitForExit(Milliseconds{250});
  }
  EXPECT_TRUE(ExitedWithZero(status));
  ExpectTerminalRestored(process);
}

// A user that may run one process only: no thread can be created. The audio device
// would do without one (the trainer silent), but the keyboard cannot: without its
// reader keys typed during a tune would be lost. So the program says "Out of memory"
// before its title, as for any lack of the system's means.
TEST(StartFaults, WithoutAThreadTheProgramIsOutOfMemory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0 || access("/usr/bin/prlimit", X_OK) != 0) {
    GTEST_SKIP() << "needs setpriv and prlimit (util-linux)";
  }
  if (access(ProgramPath(), R_OK | X_OK) != 0) GTEST_SKIP() << "program not reachable";
  // The harness's home is shared with the other tests, whose programs may have made
  // a settings folder there that only root can search; nobody has a home of none.
  auto process = StartThroughShell(
      std::string("HOME=/nonexistent exec /usr/bin/prlimit --nproc=1 -- /usr/bin/setpriv "
                  "--reuid=65534 --regid=65534 --clear-groups -- ") +
      ProgramPath());
  ExpectOutOfMemoryReport(*process);
  EXPECT_FALSE(ShowsTitle(*process)) << "the title came before the report";
}

// Address-space limits from "the loader cannot map the program" to "plenty": at each
// the program either never started (the loader's status 127), or reports "Out of
// memory" as its fatal error and ends with status 0 after a key, or shows its title.
// Never the C++ runtime's abort, never a crash.
TEST(StartFaults, TooLittleMemoryIsTheFatalErrorOutOfMemory) {
  int reports = 0;
  int titles = 0;
  for (int kibibytes = 6000; kibibytes <= 12000 && titles < 3; kibibytes += 200) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kibibytes));
    auto process =
        StartThroughShell("ulimit -v " + std::to_string(kibibytes) + " && exec " + ProgramPath());
    ASSERT_TRUE(process->ReadUntil([&] {
      return !process->Alive() || ShowsTitle(*process) ||
             Shows(process->Screen(), 4, "Hit any key to return to system");
    })) << process->Screen().ScreenText();
    if (ShowsTitle(*process)) {
      ++titles;
      process->Signal(SIGTERM);
      EXPECT_TRUE(ExitedWithZero(process->WaitForExit()));
      continue;
    }
    if (Shows(process->Screen(), 2, kOutOfMemoryReport)) {
      ++reports;
      std::optional<int> status;
      // A key typed before the report's pause has ended is discarded.
      for (int attempt = 0; attempt < 40 && !status.has_value(); ++attempt) {
        ASSERT_TRUE(process->Write("k"));
        status = process->WaitForExit(Milliseconds{250});
      }
      EXPECT_TRUE(ExitedWithZero(status));
      ExpectTerminalRestored(*process);
      continue;
    }
    const auto status = process->WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 127)
        << "status " << *status << "\n"
        << process->Screen().ScreenText();
  }
  EXPECT_GT(reports, 0) << "no limit gave the report";
  EXPECT_GT(titles, 0) << "no limit let the trainer run";
}

TEST(StartFaults, ATerminalWithoutCursorAddressingGetsOneLineAndStatusOne) {
  auto process = StartThroughShell(std::string("TERM=dumb exec ") + ProgramPath());
  const auto status = process->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  EXPECT_EQ(process->Output().find('\x1b'), std::string::npos) << "something was drawn";
  EXPECT_TRUE(Shows(process->Screen(), 1, "needs a full-screen terminal"))
      << process->Screen().ScreenText();
  EXPECT_EQ(process->Screen().RowText(2), "");
}

}  // namespace
}  // namespace klaviatura::testing
