// Real-server scenarios judged with the machine's stalls in view: a recording that
// is off while the machine itself stood still for longer than the stream can ride
// out says nothing about the program, and the scenario is run again; one that is
// off without such a stall fails at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/audio/server_processes.h"

namespace klaviatura {

// A hold-up of the machine longer than this can leave a sound server without the
// program's samples, whatever the program does. The speaker keeps 720 frames in the
// stream, written 240 at a time, so at least 480 (10 ms) are ahead of the server
// between writes; the probe, waking every millisecond, sees a hold-up up to 1 ms
// short, and after it the server's own thread needs its turn before it takes the
// samples. Shorter hold-ups (3-6 ms are common on this kind of machine) the stream
// must ride out, and a fault seen with only those fails the test.
constexpr std::int64_t kStreamMarginNanoseconds = 8'000'000;
// Attempts of a scenario that the machine spoiled, before its failure counts.
constexpr int kAttempts = 3;

// One run of a scenario: what was wrong with what it recorded, and when it recorded
// (monotonic nanoseconds, from the first sample at `origin` to `end`).
struct Judgement {
  std::vector<std::string> mismatches;
  std::int64_t origin = 0;
  std::int64_t end = 0;
};

// When the recorder's first sample was taken: now, less what it holds already.
std::int64_t RecordingOrigin(const MonitorRecorder& recorder);

// Runs `scenario` with a stall probe beside it and fails the test with the
// scenario's mismatches, unless the machine stalled for longer than
// kStreamMarginNanoseconds while it recorded: then the scenario is run again, up to
// kAttempts in all, and each spoiled attempt is printed with its stalls and
// mismatches. A fatal failure inside `scenario` ends the test as usual.
void ExpectNoMismatches(const std::function<void(Judgement&)>& scenario);

}  // namespace klaviatura
