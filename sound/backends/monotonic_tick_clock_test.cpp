#include "sound/backends/monotonic_tick_clock.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "sound/core/stream_time.h"
#include "sound/testing/virtual_clock.h"

namespace klaviatura {
namespace {

TEST(VirtualClock, MovesOnlyWhenAsked) {
  VirtualClock clock;
  EXPECT_EQ(clock.Now(), 0);
  clock.WaitUntil(10);
  clock.WaitUntil(3);
  EXPECT_EQ(clock.Now(), 10);
  clock.Advance(5);
  clock.StartRun();
  EXPECT_EQ(clock.Now(), 15);
  EXPECT_EQ(clock.TimeOf(1193182), MonotonicTime(std::chrono::seconds(2048)));
}

TEST(MonotonicTickClock, NowNeverGoesBackAcrossStartRun) {
  MonotonicTickClock clock;
  Tick previous = clock.Now();
  for (int round = 0; round < 1000; ++round) {
    if (round % 10 == 0) clock.StartRun();
    const Tick now = clock.Now();
    EXPECT_GE(now, previous);
    previous = now;
  }
  // After StartRun the present tick sits at the anchor, one tick before the next.
  clock.StartRun();
  const Tick now = clock.Now();
  EXPECT_EQ(clock.TimeOf(now + 1) - clock.TimeOf(now), Nanoseconds(1716419));
  EXPECT_EQ(clock.TimeOf(now + 1193182) - clock.TimeOf(now), std::chrono::seconds(2048));
  clock.WaitUntil(now - 5);  // a tick in the past returns at once
  EXPECT_GE(clock.Now(), now);
}

// A signal that interrupts the sleep calls the hook, and the wait still ends on its
// tick. Signals are sent only while the waiting thread is asleep, until one has landed
// inside the sleep.
TEST(MonotonicTickClock, InterruptedSleepCallsTheHookAndWaitsOn) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  MonotonicTickClock clock;
  std::atomic<int> hookCalls{0};
  clock.SetInterruptedHook([&] { ++hookCalls; });
  const pthread_t waiter = pthread_self();
  const std::string status = "/proc/self/task/" + std::to_string(gettid()) + "/stat";
  std::atomic<bool> waiting{true};
  std::thread interrupter([&] {
    while (waiting.load() && hookCalls.load() == 0) {
      std::ifstream stat(status);
      std::string pid, name, state;
      stat >> pid >> name >> state;
      if (state == "S") pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const Tick target = clock.Now() + 120;  // about 0.2 s
  clock.WaitUntil(target);
  waiting.store(false);
  interrupter.join();
  EXPECT_GE(clock.Now(), target);
  EXPECT_GE(hookCalls.load(), 1);
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace klaviatura
