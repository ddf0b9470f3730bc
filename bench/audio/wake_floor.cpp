// What a thread costs here that does nothing but sleep and wake: each wake-up is
// timed out of ppoll, as the audio thread's are, at the lowest real-time priority
// the audio thread asks for. The figure is the floor under any audio path that
// wakes as often: through the pulse plugin, every period of the stream wakes the
// process four times (the speaker's write, and in the sound library's thread the
// server's request, its release of the written block, and the hand-over of the
// write).
//
//   wake_floor [wake-ups a second, default 200] [threads, default 1] [seconds, default 5]
#include <poll.h>
#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Sleeps `wakeUps` times for `period` nanoseconds; returns the processor time it took.
double SleepAndWake(long period, long wakeUps) {
  sched_param parameters{};
  parameters.sched_priority = sched_get_priority_min(SCHED_RR);
  pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
  const double start = ThreadCpuSeconds();
  const timespec timeout{0, period};
  for (long i = 0; i < wakeUps; ++i) ppoll(nullptr, 0, &timeout, nullptr);
  return ThreadCpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const long perSecond = argc > 1 ? std::atol(argv[1]) : 200;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 1;
  const long seconds = argc > 3 ? std::atol(argv[3]) : 5;
  if (perSecond <= 0 || threads <= 0 || seconds <= 0) return 1;
  std::vector<double> cpu(static_cast<std::size_t>(threads));
  std::vector<std::thread> running;
  for (std::size_t i = 0; i < cpu.size(); ++i) {
    running.emplace_back([&cpu, i, perSecond, seconds] {
      cpu[i] = SleepAndWake(1'000'000'000 / perSecond, perSecond * seconds);
    });
  }
  double total = 0.0;
  for (std::size_t i = 0; i < cpu.size(); ++i) {
    running[i].join();
    total += cpu[i];
  }
  const double wakeUps = static_cast<double>(perSecond * seconds) * threads;
  std::printf("%d thread(s), %ld wake-ups a second each: %.3f %% of a core, %.1f us a wake-up\n",
              threads, perSecond, total / static_cast<double>(seconds) * 100.0,
              total / wakeUps * 1e6);
  return 0;
}
