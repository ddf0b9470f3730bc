// The speaker's engine against a simulated device in virtual time, driven through the
// program's own audio loop: tunes become the speaker's events at the times the player
// hands them in, the device behaves as its script says (the ways sound servers were
// seen to misbehave), and what reaches it is looked at note by note, each edge on its
// exact sample relative to its run's first note. Shared by the tables of the
// engine's jobs (the device's supervisor, the stream's feeder) and of its end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/monotonic_time.h"
#include "sound/core/stream_time.h"
#include "sound/core/tick_clock.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/simulated_audio_device.h"

namespace klaviatura::engine_simulation {

constexpr Nanoseconds kMillisecond = std::chrono::milliseconds(1);
constexpr Nanoseconds kSecond = std::chrono::seconds(1);

// The instant `sinceStart` into a simulation, whose virtual time starts at the clock's
// epoch.
constexpr MonotonicTime At(Nanoseconds sinceStart) { return MonotonicTime(sinceStart); }

// The trainer's tunes, as the tables play them.
constexpr const char* kIntro = "O4L13EFGA.GA.";
constexpr const char* kClick = "L15N6N3";
constexpr const char* kWarning = "o4l11FFFGFECCCGGABA";
constexpr const char* kPremature = "O3l5C.EG.ED.G.CEFG.FC.";
constexpr const char* kRepeat = "o3l10aeaeag#g#";
constexpr const char* kFarewell = "o4l9a.ga.ga.agf.egaP1";

// A tune played from an idle player, `after` the one before it fell silent (or from
// the start, for the first).
struct Tune {
  const char* music;
  Nanoseconds after;
  // The program ends with this tune, as it does with the farewell: StopTunes as soon
  // as its call returns, and the loop is stopped a moment later.
  bool last = false;
  // Played as soon as the call of the tune before returns, as the error click follows
  // the premature Enter's tune: it joins that tune's run, its entries handed in then.
  bool behind = false;
};

// The speaker's events, each with the time it reaches the engine, and the notes that
// are to be heard, tune by tune (`runs`: a tune played behind another is heard on its
// run, but is judged on its own).
struct Note {
  Tick start;
  Tick duration;
  std::uint16_t hz;
};
struct Plan {
  struct Event {
    MonotonicTime at;
    RecordedEvent event;
  };
  std::vector<Event> events;
  std::vector<std::vector<Note>> runs;
  // The longest entry, note or silence, of any run.
  Tick longestEntry = 0;
  MonotonicTime end{};
};

Plan MakePlan(const std::vector<Tune>& tunes);

struct Outcome {
  std::vector<std::int16_t> written;
  // When each written sample was taken for playing.
  std::vector<MonotonicTime> takenAt;
  int underruns = 0;
  int pauses = 0;
  // The device clock's rate as last fitted.
  double partsPerMillion = 0.0;
  int opensBegun = 0;
  int opensAbandoned = 0;
  int workerCallsOutOfTurn = 0;
  std::vector<SimulatedAudioDevice::PlayPoint> played;
  int statusReads = 0;
  // When the program stopped the loop, and when the loop returned (min(): never).
  MonotonicTime stoppedAt = MonotonicTime::min();
  MonotonicTime endedAt = MonotonicTime::min();
};

// Runs the engine through the program's own audio loop, in virtual time, until the
// plan's end and the ending after it are over; the thread is held up from `heldFrom`
// to `heldUntil` (kNeverTime: never).
Outcome Simulate(const Plan& plan, const SimulatedDeviceScript& script,
                 MonotonicTime heldFrom = kNeverTime, MonotonicTime heldUntil = kNeverTime);

// The length of `ticks` in samples.
double SamplesOf(Tick ticks);
// The monotonic time at which written sample `sample` was heard, between the two
// looks at the device around it, in nanoseconds from the epoch, for measurements; -1
// if never.
double HeardAt(const std::vector<SimulatedAudioDevice::PlayPoint>& played, double sample);

constexpr std::size_t kNoRun = std::numeric_limits<std::size_t>::max();
// 5 ms, in nanoseconds.
constexpr double kUsualDelaySlack = 5e6;

// A row of a table of server behaviours: the tunes, the server's script, and what
// must hold of the notes heard.
struct Row {
  const char* name;
  std::vector<Tune> tunes;
  SimulatedDeviceScript script;
  // The first run that must be heard whole (those before it may be lost with the
  // device).
  std::size_t firstWholeRun = 0;
  // How far drift may move a silence, in samples.
  double driftSlack = 0.0;
  MonotonicTime heldFrom = kNeverTime;
  MonotonicTime heldUntil = kNeverTime;
  bool expectUnderrun = false;
  // Notes of the runs before firstWholeRun that must have been skipped whole.
  bool expectSkipped = false;
  // Nothing may reach the device at all.
  bool expectSilence = false;
  // How many opens the engine may ask for (0: any number).
  int mostOpens = 0;
  // From this run on, every run is heard as long after its first tick as on the same
  // server without its trouble, within kUsualDelaySlack (kNoRun: not checked).
  std::size_t usualDelayFrom = kNoRun;
  // This run's first tick fell in the server's freeze, and it was queued behind the
  // tune sounding: it is heard within the usual delay, and the silence kept in front
  // of a tune placed afresh, of the thaw (kNoRun: not checked; only with
  // usualDelayFrom).
  std::size_t dueInTheFreeze = kNoRun;
};

SimulatedDeviceScript Script(void (*change)(SimulatedDeviceScript&));

// Plays the row's tunes against its server and checks every note of the runs that
// must be heard whole: pitch, length and onset to the sample (drift aside), what
// was skipped, and the delay of the runs after the trouble against the same server
// without it.
void ExpectEveryNoteInPlace(const Row& row);

}  // namespace klaviatura::engine_simulation
