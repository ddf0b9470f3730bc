// The conversions between the program's times and the OS's forms.
#include "base/system_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace klaviatura {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(SystemTime, TimespecOfASpan) {
  struct Row {
    const char* name;
    nanoseconds span;
    time_t seconds;
    long fraction;
  };
  // The rows lie on both sides of the carry into seconds; the last would floor to -1 s and
  // 999,999,995 ns without the clamp at zero.
  for (const Row& row : {Row{"zero", nanoseconds(0), 0, 0},
                         Row{"under a second", nanoseconds(999'999'999), 0, 999'999'999},
                         Row{"a second and a bit", nanoseconds(1'000'000'001), 1, 1},
                         Row{"below zero waits not at all", nanoseconds(-5), 0, 0}}) {
    SCOPED_TRACE(row.name);
    const timespec converted = TimespecOf(row.span);
    EXPECT_EQ(converted.tv_sec, row.seconds);
    EXPECT_EQ(converted.tv_nsec, row.fraction);
  }
}

TEST(SystemTime, AReadingOfTheClockIsItsNanoseconds) {
  // The sum, 12,345,678,901, does not fit in 32 bits.
  EXPECT_EQ(MonotonicTimeOf(timespec{12, 345'678'901}).time_since_epoch(),
            nanoseconds(12'345'678'901));
  const MonotonicTime before = MonotonicClock::now();
  // Equal is allowed, since two readings in a row may fall on the same nanosecond.
  EXPECT_LE(before, MonotonicClock::now());
}

TEST(SystemTime, PollMillisecondsOfAWait) {
  EXPECT_EQ(PollMilliseconds(std::nullopt), -1);
  EXPECT_EQ(PollMilliseconds(milliseconds(0)), 0);
  // A negative result would make poll() wait without end, so only an absent span may give one.
  EXPECT_EQ(PollMilliseconds(milliseconds(-3)), 0);
  EXPECT_EQ(PollMilliseconds(milliseconds(1500)), 1500);
  // The 1 is added in milliseconds' wider count; added to the int it would overflow.
  EXPECT_EQ(PollMilliseconds(milliseconds(std::numeric_limits<int>::max()) + milliseconds(1)),
            std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace klaviatura
