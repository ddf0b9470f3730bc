// Real-server scenarios judged with the machine's stalls in view. A scenario lists
// what is wrong with what it recorded; the test fails with that list and, beside it,
// every stall of the machine that a probe at the speaker's real-time class saw while
// the recording was made, marking those longer than the stream can ride out. So a
// failure shows at once whether the machine stood still when the sound went wrong.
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
// must ride out.
constexpr std::int64_t kStreamMarginNanoseconds = 8'000'000;

// One run of a scenario: what was wrong with what it recorded, and when it recorded
// (monotonic nanoseconds, from the first sample at `origin` to `end`).
struct Judgement {
  std::vector<std::string> mismatches;
  // Whether every mismatch is a tune heard a little off its usual delay, by no more
  // than the server's own tune-to-tune scatter reaches now and then, with every note
  // whole: a run like that is tried again, as one made while the machine stood still.
  // A delay carried on from a trouble (hundreds of milliseconds) fails every run.
  bool withinServerScatter = false;
  std::int64_t origin = 0;
  std::int64_t end = 0;
};

// When the recorder's first sample was taken: now, less what it holds already.
std::int64_t RecordingOrigin(const MonitorRecorder& recorder);

// Runs `scenario` with a stall probe beside it, prints the machine's longest stall
// while it recorded, and fails the test with the scenario's mismatches and the
// stalls seen. A run that went wrong while the machine stood still longer than
// kStreamMarginNanoseconds proves nothing of the program, nor does one that the
// scenario marks as within the server's scatter: it is reported and the scenario
// runs again, up to three runs in all. Other mismatches fail at once. A fatal
// failure inside `scenario` ends the test as usual.
void ExpectNoMismatches(const std::function<void(Judgement&)>& scenario);

}  // namespace klaviatura
