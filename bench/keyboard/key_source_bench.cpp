// What the keyboard costs the trainer:
//   - waiting: a loop polling TerminalKeySource on a silent pipe, as the trainer waits
//     for a key: processor time per second of waiting and wake-ups (polls) per second;
//   - latency: from writing a key's bytes to NextKey returning the key (median, max);
//   - decoding: KeyDecoder's speed on a mix of keys, sequences and answers.
//
//   key_source_bench [seconds of waiting]     (default 5)
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard/key_decoder.h"
#include "console/keyboard/terminal_key_source.h"

namespace klaviatura {
namespace {

double NowSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](timeval time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Waiting(double seconds) {
  int ends[2];
  if (pipe(ends) != 0) std::exit(1);
  TerminalKeySource source(ends[0]);
  double start = NowSeconds();
  double processorStart = ProcessorSeconds();
  long polls = 0;
  while (NowSeconds() - start < seconds) {
    source.NextKey();
    ++polls;
  }
  double elapsed = NowSeconds() - start;
  std::printf("waiting: %.4f %% of a core, %.2f wake-ups a second (%.1f s)\n",
              100.0 * (ProcessorSeconds() - processorStart) / elapsed, static_cast<double>(polls) / elapsed, elapsed);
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
  std::printf("latency: median %.1f us, max %.1f us (%zu keys written to a pipe)\n", delays[delays.size() / 2] * 1e6,
              delays.back() * 1e6, delays.size());
  close(ends[0]);
  close(ends[1]);
}

void Decoding() {
  std::string sample = "typing ab\r\x7f\x1b[A\x1bOP\x1b[1;5C\x1b[24;3~русский ЁЁ\x1b[12;40R\x1b]11;rgb:0/0/0\x07";
  std::string stream;
  while (stream.size() < (16u << 20)) stream += sample;
  KeyDecoder decoder;
  double start = NowSeconds();
  std::size_t keys = 0;
  for (std::size_t at = 0; at < stream.size(); at += 4096) {
    keys += decoder.Feed(std::string_view(stream).substr(at, 4096), 0).size();
  }
  double elapsed = NowSeconds() - start;
  std::printf("decoding: %.0f MB/s, %.1f million keys/s\n", static_cast<double>(stream.size()) / elapsed / 1e6,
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
