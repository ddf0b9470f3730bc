// The stall probe against a stall made on purpose: the whole process stopped with
// SIGSTOP for a known time by a child, as a machine that stands still would stop it.
#include "tests/audio/stall_probe.h"

#include <gtest/gtest.h>

#include "base/monotonic_time.h"
#include "tests/audio/process_stop.h"
#include "tests/audio/server_processes.h"

namespace klaviatura {
namespace {

constexpr std::int64_t kStopNanoseconds = 40'000'000;

TEST(StallProbe, SeesAStopOfTheWholeProcessWithItsLength) {
  StallProbe probe;
  ASSERT_TRUE(WaitFor([&] { return probe.Watching(); }, std::chrono::milliseconds(1000)));
  const std::int64_t before = MonotonicNanoseconds();
  StopThisProcessFor(kStopNanoseconds);
  const std::int64_t after = MonotonicNanoseconds();
  // The stall is noted once the probe wakes after it. On a busy machine without the
  // real-time class the probe is held up at other times too; the stop is the stall
  // that spans it, whatever else was seen.
  const auto seen = [&] {
    return probe.LongestStallBetween(before, after) >= kStopNanoseconds - 2'000'000;
  };
  EXPECT_TRUE(WaitFor(seen, std::chrono::milliseconds(2000)))
      << "longest stall " << probe.LongestStallBetween(before, after) << " ns";
}

}  // namespace
}  // namespace klaviatura
