// What a flood of input costs, and how long it keeps the trainer from an Esc:
//   - reading: random bytes written into a pipe as fast as the reader thread takes
//     them; the time until all are taken, and the process's resident and peak memory
//     before and after (the type-ahead ring is fixed, no buffer grows);
//   - handing over: how long NextKey takes to give every key the ring kept;
//   - judging: the same kept keys, then Esc, all typed at once into the first
//     exercise, run in virtual time: how long the trainer's tunes and hints would
//     take until it took the Esc if every key were judged in order. That is why an
//     Esc typed after a flood clears the queue ahead of it; the last line shows what
//     the collector then holds.
//
//   flood_bench [bytes]     (default 1000000)
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/cp866_literal.h"
#include "base/monotonic_time.h"
#include "console/core/key_collector.h"
#include "console/keyboard/key_wait_wake.h"
#include "console/keyboard/terminal_key_source.h"
#include "sound/core/stream_time.h"
#include "trainer/testing/scripted_session.h"

namespace klaviatura {
namespace {

double NowSeconds() { return static_cast<double>(MonotonicNanoseconds()) * 1e-9; }

// VmRSS and VmHWM of this process, in KiB.
struct Memory {
  long resident = 0;
  long peak = 0;
};

Memory ReadMemory() {
  Memory memory;
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    if (field == "VmRSS:") status >> memory.resident;
    if (field == "VmHWM:") status >> memory.peak;
  }
  return memory;
}

std::string RandomBytes(std::size_t count) {
  std::mt19937 random(866);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

void Reading(const std::string& flood) {
  int ends[2];
  if (pipe(ends) != 0) std::exit(1);
  TerminalKeySource source(ends[0]);
  int bells = 0;
  source.SetRefusalBell([&bells] { ++bells; });
  if (write(ends[1], "x", 1) != 1) std::exit(1);
  source.NextKey();  // the reader is running
  const Memory before = ReadMemory();
  const double start = NowSeconds();
  std::thread writer([&] {
    for (std::size_t at = 0; at < flood.size();) {
      const ssize_t written = write(ends[1], flood.data() + at, flood.size() - at);
      if (written <= 0) std::exit(1);
      at += static_cast<std::size_t>(written);
    }
  });
  writer.join();
  int left = 1;
  while (left > 0) {
    if (ioctl(ends[0], FIONREAD, &left) != 0) std::exit(1);
    std::this_thread::yield();
  }
  const double read = NowSeconds() - start;
  const Memory after = ReadMemory();
  long handedOver = 0;
  const double handStart = NowSeconds();
  for (;;) {
    WakeKeyWait(source.WakeDescriptor());  // an empty ring then ends the wait at once
    if (source.NextKey().Empty()) break;
    ++handedOver;
  }
  const double handed = NowSeconds() - handStart;
  std::printf(
      "reading: %zu random bytes taken in %.1f ms; memory %ld KiB resident before, %ld after, peak "
      "%ld -> %ld KiB\n",
      flood.size(), read * 1e3, before.resident, after.resident, before.peak, after.peak);
  std::printf("handing over: %ld keys in %.2f ms (%.0f ns a key), refusal bell rung %d times\n",
              handedOver, handed * 1e3,
              handed * 1e9 / static_cast<double>(handedOver > 0 ? handedOver : 1), bells);
  close(ends[0]);
  close(ends[1]);
}

// The flood as the reader hands it over, in reads of 4096 bytes; the keys refused.
std::size_t Collect(KeyCollector& collector, const std::string& flood) {
  std::size_t refused = 0;
  for (std::size_t at = 0; at < flood.size(); at += 4096) {
    collector.Arrive(std::string_view(flood).substr(at, 4096), KeyTime{});
    refused += collector.TakeRefusedCount();
  }
  collector.LetTimePass(KeyTime(std::chrono::seconds(1)));
  return refused + collector.TakeRefusedCount();
}

void Judging(const std::string& flood) {
  KeyCollector collector;
  const std::size_t refused = Collect(collector, flood);
  testing::ScriptedSession session;
  std::size_t kept = 0;
  for (KeyString key = collector.Take(); !key.Empty(); key = collector.Take(), ++kept)
    session.Press(key);
  const std::size_t esc = session.Press(27);
  const double start = NowSeconds();
  session.RunExercise("Школа"_cp866);
  const double computed = NowSeconds() - start;
  const auto& taken = session.Keys().Taken();
  const bool reached = taken.size() > esc;
  const Tick at = reached ? taken[esc].taken : session.Clock().Now();
  KeyCollector leaving;
  Collect(leaving, flood);
  leaving.Arrive("\x1b", KeyTime(std::chrono::seconds(1)));
  leaving.LetTimePass(KeyTime(std::chrono::seconds(2)));
  const KeyString next = leaving.Take();
  std::printf(
      "judging in order: %zu keys kept, %zu refused; the trainer %s after %.1f minutes of its time "
      "(%zu keys judged; "
      "%.1f s to compute)\n",
      kept, refused, reached ? "took the Esc" : "ended",
      static_cast<double>(DurationOfTicks(at).count()) / 6e10, taken.size(), computed);
  std::printf("with an Esc typed after the flood: the next key taken is %s, %zu more wait\n",
              next == Cp866Text::FromCode(27) ? "the Esc" : "not the Esc", leaving.Waiting());
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  const std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1'000'000;
  const std::string flood = klaviatura::RandomBytes(bytes);
  klaviatura::Reading(flood);
  klaviatura::Judging(flood);
  return 0;
}
