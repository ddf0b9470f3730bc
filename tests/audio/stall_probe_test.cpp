// The stall probe against a stall made on purpose: the whole process stopped with
// SIGSTOP for a known time by a child, as a machine that stands still would stop it.
#include "tests/audio/stall_probe.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/monotonic_time.h"
#include "tests/audio/server_processes.h"

namespace klaviatura {
namespace {

constexpr std::int64_t kStopNanoseconds = 40'000'000;

// Stops this process for kStopNanoseconds from a child; returns when it has been
// continued again.
void StopThisProcessForAWhile() {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    kill(parent, SIGSTOP);
    const timespec pause{0, kStopNanoseconds};
    nanosleep(&pause, nullptr);
    kill(parent, SIGCONT);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
}

TEST(StallProbe, SeesAStopOfTheWholeProcessWithItsLength) {
  StallProbe probe;
  ASSERT_TRUE(WaitFor([&] { return probe.Watching(); }, std::chrono::milliseconds(1000)));
  const std::int64_t before = MonotonicNanoseconds();
  StopThisProcessForAWhile();
  const std::int64_t after = MonotonicNanoseconds();
  ASSERT_TRUE(WaitFor([&] { return probe.LongestStallBetween(before, after) > 0; },
                      std::chrono::milliseconds(1000)));
  const auto stalls = probe.StallsLongerThan(kStopNanoseconds / 2);
  ASSERT_EQ(stalls.size(), 1U);
  EXPECT_GE(stalls[0].lengthNanoseconds, kStopNanoseconds - 2'000'000);
  EXPECT_LE(stalls[0].startNanoseconds, after);
  EXPECT_GE(stalls[0].startNanoseconds + stalls[0].lengthNanoseconds, before);
}

}  // namespace
}  // namespace klaviatura
