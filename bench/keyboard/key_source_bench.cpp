// What the keyboard costs the trainer:
//   - waiting: the trainer's loop over NextKey on a silent pipe, for the given seconds
//     (then WakeKeyWait ends it): processor time, how often NextKey came back, and the
//     process's voluntary context switches (every thread's wake-ups) per second;
//   - latency: from writing a key's bytes to NextKey returning the key (median, max);
//   - decoding: KeyDecoder's speed on a mix of keys, sequences and answers.
//
//   key_source_bench [seconds of waiting]     (default 5)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/monotonic_time.h"
#include "console/core/key_decoder.h"
#include "console/keyboard/key_wait_wake.h"
#include "console/keyboard/terminal_key_source.h"

namespace klaviatura {
namespace {

double NowSeconds() { return static_cast<double>(MonotonicNanoseconds()) * 1e-9; }

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](timeval time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

void Waiting(double seconds) {
  int ends[2];
  if (pipe(ends) != 0) std::exit(1);
  TerminalKeySource source(ends[0]);
  std::atomic<bool> over = false;
  double start = NowSeconds();
  double processorStart = ProcessorSeconds();
  long switchesStart = ContextSwitches();
  std::thread alarm([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    over = true;
    WakeKeyWait();
  });
  long returns = 0;
  while (!over) {
    source.NextKey();
    ++returns;
  }
  alarm.join();
  double elapsed = NowSeconds() - start;
  std::printf(
      "waiting: %.4f %% of a core, NextKey came back %ld times, %.2f context switches a second "
      "(%.1f s)\n",
      100.0 * (ProcessorSeconds() - processorStart) / elapsed, returns,
      static_cast<double>(ContextSwitches() - switchesStart) / elapsed, elapsed);
  close(ends[0]);
  close(ends[1]);
}

void Latency() {
  int ends[2];
  if (pipe(ends) != 0) std::exit(1);
  TerminalKeySource source(ends[0]);
  std::vector<double> delays;
  const std::string keys[] = {"a", "\x1b[A", "\xd1\x80"};
  for (int i = 0; i < 300; ++i) {
    const std::string& bytes = keys[i % 3];
    double writtenAt = 0;
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      writtenAt = NowSeconds();
      if (write(ends[1], bytes.data(), bytes.size()) < 0) std::exit(1);
    });
    while (source.NextKey().Empty()) {
    }
    double returnedAt = NowSeconds();
    writer.join();
    delays.push_back(returnedAt - writtenAt);
  }
  std::sort(delays.begin(), delays.end());
  std::printf("latency: median %.1f us, max %.1f us (%zu keys written to a pipe)\n",
              delays[delays.size() / 2] * 1e6, delays.back() * 1e6, delays.size());
  close(ends[0]);
  close(ends[1]);
}

void Decoding() {
  std::string sample =
      "typing ab\r\x7f\x1b[A\x1bOP\x1b[1;5C\x1b[24;3~русский ЁЁ\x1b[12;40R\x1b]11;rgb:0/0/0\x07";
  std::string stream;
  while (stream.size() < (16u << 20)) stream += sample;
  KeyDecoder decoder;
  double start = NowSeconds();
  std::size_t keys = 0;
  for (std::size_t at = 0; at < stream.size(); at += 4096) {
    keys += decoder.Feed(std::string_view(stream).substr(at, 4096), KeyTime{}).size();
  }
  double elapsed = NowSeconds() - start;
  std::printf("decoding: %.0f MB/s, %.1f million keys/s\n",
              static_cast<double>(stream.size()) / elapsed / 1e6,
              static_cast<double>(keys) / elapsed / 1e6);
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  klaviatura::Decoding();
  klaviatura::Latency();
  klaviatura::Waiting(seconds);
  return 0;
}
