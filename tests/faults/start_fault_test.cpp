// Ways in that the program must survive: standard descriptors closed, no thread for
// the audio device, too little memory, a terminal that cannot draw a full screen.
// Each is started through a shell in the 80 x 25 pseudo-terminal.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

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

// What a start under an address-space limit came to. Going up from a limit the
// loader cannot map the program in, the limits bring these one after the other.
enum class LimitedStart { NotLoaded, SilentFault, OutOfMemory, Title, Other };

const char* NameOf(LimitedStart start) {
  switch (start) {
    case LimitedStart::NotLoaded:
      return "not loaded";
    case LimitedStart::SilentFault:
      return "a fault with nothing written";
    case LimitedStart::OutOfMemory:
      return "Out of memory";
    case LimitedStart::Title:
      return "title";
    case LimitedStart::Other:
      break;
  }
  return "something else";
}

// Starts the program under `ulimit -v kibibytes` and checks the outcome as it is: the
// loader's status 127; or "Out of memory" as the fatal error, ended with status 0
// after a key, the terminal as it was; or the title, and status 0 after SIGTERM.
// Anything else (the C++ runtime's abort, a crash) fails the test.
LimitedStart StartUnder(int kibibytes) {
  SCOPED_TRACE("ulimit -v " + std::to_string(kibibytes));
  auto process =
      StartThroughShell("ulimit -v " + std::to_string(kibibytes) + " && exec " + ProgramPath());
  const bool settled = process->ReadUntil([&] {
    return !process->Alive() || ShowsTitle(*process) ||
           Shows(process->Screen(), 4, "Hit any key to return to system");
  });
  EXPECT_TRUE(settled) << process->Screen().ScreenText();
  if (!settled) return LimitedStart::Other;
  if (ShowsTitle(*process)) {
    process->Signal(SIGTERM);
    const bool ended = ExitedWithZero(process->WaitForExit());
    EXPECT_TRUE(ended);
    return ended ? LimitedStart::Title : LimitedStart::Other;
  }
  if (Shows(process->Screen(), 2, kOutOfMemoryReport)) {
    std::optional<int> status;
    // A key typed before the report's pause has ended is discarded.
    for (int attempt = 0; attempt < 40 && !status.has_value(); ++attempt) {
      if (!process->Write("k")) break;
      status = process->WaitForExit(Milliseconds{250});
    }
    const int failuresBefore =
        ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    EXPECT_TRUE(ExitedWithZero(status));
    ExpectTerminalRestored(*process);
    const bool whole =
        ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() ==
        failuresBefore;
    return whole ? LimitedStart::OutOfMemory : LimitedStart::Other;
  }
  const auto status = process->WaitForExit();
  const bool notLoaded = status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 127;
  // At the very edge the loader maps the program but not its thread-local storage, and
  // faults in its own start (glibc's init_tls) before the program's first instruction:
  // a fault with nothing written, which the caller takes for "not loaded" only below
  // the first limit that gives the report.
  const bool loaderFault = status.has_value() && WIFSIGNALED(*status) &&
                           (WTERMSIG(*status) == SIGSEGV || WTERMSIG(*status) == SIGBUS) &&
                           process->Output().empty();
  if (loaderFault) return LimitedStart::SilentFault;
  EXPECT_TRUE(notLoaded) << "status " << status.value_or(-1) << "\n"
                         << process->Screen().ScreenText();
  return notLoaded ? LimitedStart::NotLoaded : LimitedStart::Other;
}

// Address-space limits from "the loader cannot map the program" to the first that
// lets the title show: at each the program either never starts (the loader's status
// 127), or reports "Out of memory" as its fatal error and ends with status 0 after a
// key, or shows its title. Never the C++ runtime's abort, never a crash.
// The limit where the loader first maps the program is found by bisection to the
// page; the report's range is walked up in coarse steps to the first title, and the
// title's edge found by bisection inside the last step. Each edge is checked on both
// sides and a little above it: an abort or a crash at the edge of a range (once a
// window of some 80 KiB that ended in "terminate called" between the loader's refusal
// and the report) shows there. Below the report's edge, a fault with nothing written
// is the loader's own (it maps the program, then cannot set up its thread storage).
TEST(StartFaults, TooLittleMemoryIsTheFatalErrorOutOfMemory) {
  constexpr int kLowest = 6000;    // KiB: the loader cannot map the program
  constexpr int kHighest = 12000;  // KiB: the title has shown by here
  constexpr int kPage = 4;
  constexpr int kReportStep = 800;  // narrower than the report's range and the title's
  std::map<int, LimitedStart> seen;
  const auto at = [&](int kibibytes) {
    const auto known = seen.find(kibibytes);
    if (known != seen.end()) return known->second;
    const LimitedStart start = StartUnder(kibibytes);
    seen.emplace(kibibytes, start);
    return start;
  };
  const auto trace = [&] {
    std::string text;
    for (const auto& [kibibytes, start] : seen) {
      text += std::to_string(kibibytes) + " KiB: " + NameOf(start) + "\n";
    }
    return text;
  };
  // The lowest limit in (low, high] whose start is `wanted` or later, where the start
  // at `low` comes before it and the one at `high` does not; stops at anything else.
  const auto firstReaching = [&](LimitedStart wanted, int low, int high) {
    while (high - low > kPage) {
      const int middle = low + (high - low) / 2 / kPage * kPage;
      const LimitedStart start = at(middle);
      // Above the report's edge the program has run: a silent fault there is its own.
      if (start == LimitedStart::Other ||
          (wanted == LimitedStart::Title && start == LimitedStart::SilentFault)) {
        return middle;
      }
      (start >= wanted ? high : low) = middle;
    }
    return high;
  };

  const LimitedStart lowest = at(kLowest);
  ASSERT_TRUE(lowest == LimitedStart::NotLoaded || lowest == LimitedStart::OutOfMemory) << trace();
  int reportFrom = kLowest;
  if (lowest == LimitedStart::NotLoaded) {
    ASSERT_NE(at(kHighest), LimitedStart::NotLoaded) << trace();
    reportFrom = firstReaching(LimitedStart::OutOfMemory, kLowest, kHighest);
  }
  ASSERT_EQ(at(reportFrom), LimitedStart::OutOfMemory) << "no limit gave the report\n" << trace();
  int lastReport = reportFrom;
  int titleAt = reportFrom;
  while (at(titleAt) == LimitedStart::OutOfMemory && titleAt < kHighest) {
    lastReport = titleAt;
    titleAt = std::min(titleAt + kReportStep, kHighest);
  }
  ASSERT_STREQ(NameOf(at(titleAt)), NameOf(LimitedStart::Title)) << "no limit let the trainer run\n"
                                                                 << trace();
  const int titleFrom = firstReaching(LimitedStart::Title, lastReport, titleAt);
  ASSERT_STREQ(NameOf(at(titleFrom)), NameOf(LimitedStart::Title))
      << "at the title's edge, " << titleFrom << " KiB\n"
      << trace();

  // Each side of each edge, and a little above each.
  const std::pair<int, LimitedStart> edges[] = {
      {reportFrom - kPage, LimitedStart::NotLoaded},
      {reportFrom + kPage, LimitedStart::OutOfMemory},
      {reportFrom + 40, LimitedStart::OutOfMemory},
      {reportFrom + 100, LimitedStart::OutOfMemory},
      {titleFrom - kPage, LimitedStart::OutOfMemory},
      {titleFrom + kPage, LimitedStart::Title},
      {titleFrom + 100, LimitedStart::Title},
  };
  for (const auto& [kibibytes, expected] : edges) {
    if (kibibytes < kLowest || (kibibytes < reportFrom && lowest != LimitedStart::NotLoaded)) {
      continue;
    }
    if (kibibytes < reportFrom && at(kibibytes) == LimitedStart::SilentFault) continue;
    // A report's range narrower than the checks above its edge: the title's holds there.
    const LimitedStart wanted = expected == LimitedStart::OutOfMemory && kibibytes >= titleFrom
                                    ? LimitedStart::Title
                                    : expected;
    EXPECT_STREQ(NameOf(at(kibibytes)), NameOf(wanted)) << kibibytes << " KiB\n" << trace();
  }
  RecordProperty("starts", static_cast<int>(seen.size()));
  RecordProperty("limits", trace());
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
