// Signals from another process while the trainer waits in an exercise: each way out
// leaves the terminal's settings, cursor and modes as they were and the screen as the
// trainer last drew it; a stop hands the terminal back until the trainer continues.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/faults/fault_session.h"

namespace klaviatura::testing {
namespace {

TEST(SignalFaults, EveryWayOutRestoresTheTerminalAndKeepsTheScreen) {
  struct Case {
    const char* name;
    int signal;
    bool crash;  // ends by the signal itself, after restoring
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false},       {"SIGINT", SIGINT, false},
      {"SIGQUIT", SIGQUIT, false}, {"SIGUSR1", SIGUSR1, false},     {"SIGUSR2", SIGUSR2, false},
      {"SIGALRM", SIGALRM, false}, {"SIGVTALRM", SIGVTALRM, false}, {"SIGPROF", SIGPROF, false},
      {"SIGPWR", SIGPWR, false},   {"SIGSTKFLT", SIGSTKFLT, false}, {"SIGSEGV", SIGSEGV, true},
      {"SIGTRAP", SIGTRAP, true},  {"SIGSYS", SIGSYS, true},        {"SIGXCPU", SIGXCPU, true},
      {"SIGXFSZ", SIGXFSZ, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto process = StartTrainer();
    ASSERT_TRUE(EnterFirstExercise(*process));
    ASSERT_TRUE(process->Write("Шк"));
    ASSERT_TRUE(AwaitTyped(*process, "Шк"));
    process->ReadUntilQuiet(Milliseconds{100});
    const auto before = process->Screen().Snapshot();

    process->Signal(c.signal);
    const auto status = process->WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    if (c.crash) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << "status " << *status;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
    ExpectTerminalRestored(*process);
    EXPECT_TRUE(before == process->Screen().Snapshot()) << process->Screen().ScreenText();
  }
}

// The terminal stops taking output while the trainer writes an update: SIGTERM still
// ends the program, with the terminal's settings put back (the restoring bytes
// themselves cannot reach a terminal that takes nothing).
TEST(SignalFaults, AnEndSignalIsActedOnWhileTheTerminalTakesNoOutput) {
  auto process = StartTrainer();
  ASSERT_TRUE(EnterFirstExercise(*process));
  process->ReadUntilQuiet(Milliseconds{100});
  process->StopOutput();
  ASSERT_TRUE(process->Write("Шк"));
  // The accepted keys' update waits for room in ppoll() (the key wait uses poll()).
  // No output comes to wake a read: look again every few milliseconds.
  const auto deadline = SteadyClock::now() + Milliseconds{10000};
  while (process->MainThreadSystemCall() != SYS_ppoll && SteadyClock::now() < deadline) {
    process->ReadOnce(Milliseconds{5});
  }
  ASSERT_EQ(process->MainThreadSystemCall(), SYS_ppoll)
      << "the update never waited for the terminal";
  process->Signal(SIGTERM);
  const auto status = process->WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running, blocked on its write";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_TRUE(
      SameTerminalSettings(process->InitialTerminalSettings(), process->TerminalSettings()));
  process->ResumeOutput();
}

TEST(SignalFaults, AStopGivesTheTerminalBackAndContinuingResumesTheExercise) {
  auto process = StartTrainer();
  ASSERT_TRUE(EnterFirstExercise(*process));
  ASSERT_TRUE(process->Write("Шк"));
  ASSERT_TRUE(AwaitTyped(*process, "Шк"));
  process->ReadUntilQuiet(Milliseconds{100});

  process->Signal(SIGTSTP);
  ASSERT_TRUE(process->ReadUntil([&] { return process->Stopped(); })) << "did not stop";
  process->ReadUntilQuiet(Milliseconds{100});
  {
    SCOPED_TRACE("while stopped");
    ExpectTerminalRestored(*process);
  }

  process->Signal(SIGCONT);
  ASSERT_TRUE(process->ReadUntil([&] { return !process->Screen().CursorVisible(); }))
      << "not back in its own mode after continuing";
  // Keys typed after the continue go on with the same exercise.
  ASSERT_TRUE(process->Write("ола"));
  ASSERT_TRUE(AwaitTyped(*process, "Школа"));
  EXPECT_EQ(TypedPartLength(process->Screen(), 6), 5);
  ASSERT_TRUE(process->Write("\r"));
  ASSERT_TRUE(process->ReadUntil([&] { return PanelText(process->Screen(), 17) == "Школа"; }));

  ASSERT_TRUE(process->Write("\x1b"));
  const auto status = process->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  ExpectTerminalRestored(*process);
  EXPECT_TRUE(Shows(process->Screen(), 12, "До свидания."));
  EXPECT_EQ(process->Screen().CursorRow(), 13);
  EXPECT_EQ(process->Screen().CursorColumn(), 1);
}

}  // namespace
}  // namespace klaviatura::testing
