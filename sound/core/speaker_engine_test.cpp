// The speaker's engine against a simulated device in virtual time, for every way a
// sound server was seen to misbehave: the samples that reach the device are looked
// at note by note, each edge on its exact sample relative to its run's first note.
#include "sound/core/speaker_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "sound/backends/audio_loop.h"
#include "sound/core/tick_time.h"
#include "sound/core/tune_player.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/signal_analysis.h"
#include "sound/testing/simulated_audio_device.h"
#include "sound/testing/simulated_device_worker.h"
#include "sound/testing/virtual_clock.h"

namespace klaviatura {
namespace {

constexpr std::int64_t kMillisecond = 1'000'000;
constexpr std::int64_t kSecond = 1'000 * kMillisecond;

// A tune played from an idle player, `afterNanoseconds` after the one before it fell
// silent (or from the start, for the first).
struct Tune {
  const char* music;
  std::int64_t afterNanoseconds;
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
    std::int64_t at;
    RecordedEvent event;
  };
  std::vector<Event> events;
  std::vector<std::vector<Note>> runs;
  // The longest entry, note or silence, of any run.
  Tick longestEntry = 0;
  std::int64_t end = 0;
};

Plan MakePlan(const std::vector<Tune>& tunes) {
  VirtualClock clock;
  RecordingSpeaker speaker;
  TunePlayer player(clock, speaker);
  // Where each tune played behind another begins among the events, and the tick of
  // its call.
  std::vector<std::pair<std::size_t, Tick>> behind;
  for (std::size_t i = 0; i < tunes.size(); ++i) {
    const Tune& tune = tunes[i];
    clock.Advance(TicksOfNanoseconds(tune.afterNanoseconds));
    if (tune.behind) behind.emplace_back(speaker.Events().size(), clock.Now());
    player.PlayTune(tune.music);
    if (tune.last) {
      player.StopTunes();
      break;
    }
    if (i + 1 == tunes.size() || !tunes[i + 1].behind) player.WaitTuneIdle();
  }
  Plan plan;
  std::int64_t runStart = 0;
  std::size_t nextBehind = 0;
  for (std::size_t i = 0; i < speaker.Events().size(); ++i) {
    const RecordedEvent& event = speaker.Events()[i];
    if (nextBehind < behind.size() && behind[nextBehind].first == i) {
      // Its entries reach the engine as the call queues them.
      runStart = NanosecondsOfTicksRounded(behind[nextBehind++].second);
      plan.runs.emplace_back();
    }
    if (event.kind == RecordedEventKind::BeginRun) {
      // The player tells of a run one tick ahead, and of its entries as it queues
      // them: a moment later, so that the engine sees them in separate steps.
      runStart = NanosecondsOfTicksRounded(event.tick - 1);
      plan.events.push_back({runStart, event});
      plan.runs.emplace_back();
    } else {
      plan.events.push_back({runStart + kMillisecond, event});
      if (event.kind == RecordedEventKind::Sound) {
        plan.longestEntry = std::max(plan.longestEntry, event.duration);
      }
      if (event.kind == RecordedEventKind::Sound && event.hz != 0) {
        plan.runs.back().push_back({event.tick, event.duration, event.hz});
      }
    }
  }
  const bool endsWithLast = !tunes.empty() && tunes.back().last;
  plan.end = NanosecondsOfTicksRounded(clock.Now()) + (endsWithLast ? kMillisecond : 3 * kSecond);
  return plan;
}

struct Outcome {
  std::vector<std::int16_t> written;
  // When each written sample was taken for playing.
  std::vector<std::int64_t> takenAt;
  int underruns = 0;
  int pauses = 0;
  // The device clock's rate as last fitted.
  double partsPerMillion = 0.0;
  int opensBegun = 0;
  int opensAbandoned = 0;
  int workerCallsOutOfTurn = 0;
  std::vector<SimulatedAudioDevice::PlayPoint> played;
  int statusReads = 0;
  // When the program stopped the loop, and when the loop returned.
  std::int64_t stoppedAt = -1;
  std::int64_t endedAt = -1;
};

// The audio loop's waiter in virtual time: each sleep moves the present on to the
// wake the engine asked for, the next event of the plan (handed to the queue as the
// speaker would), the worker's return from a call (as its wake would), or the
// device's next room when the engine awaits it; never into the window in which the
// thread is held up. At the plan's end the program stops, and the loop goes through
// the engine's ending on the same clock.
class VirtualWaiter final : public AudioLoopWaiter {
 public:
  VirtualWaiter(std::int64_t& now, const Plan& plan, SpeakerEventQueue& queue,
                SimulatedAudioDevice& device, SimulatedDeviceWorker& worker,
                std::atomic<bool>& stopping, std::int64_t heldFrom, std::int64_t heldUntil)
      : now_(now),
        plan_(plan),
        queue_(queue),
        device_(device),
        worker_(worker),
        stopping_(stopping),
        heldFrom_(heldFrom),
        heldUntil_(heldUntil) {}

  std::int64_t Now() override { return now_; }

  bool Sleep(std::int64_t wake, AudioDevice* device) override {
    EXPECT_GT(wake, now_) << "at " << now_;
    if (device != nullptr) {
      // As the real loop's poll does: the device's descriptors, then their answer.
      device->WakeDescriptors(nullptr, 0);
      device->TakeWake(nullptr, 0);
      wake = std::min(wake, std::max(device_.NextRoomAt(), now_ + 1));
    }
    std::int64_t until = wake;
    if (!stopping_.load()) until = std::min(until, plan_.end);
    if (next_ < plan_.events.size()) until = std::min(until, plan_.events[next_].at);
    const std::int64_t back = worker_.NextReturnAt();
    if (back != SimulatedDeviceWorker::kNever && worker_.CallsBegun() != wokenForCall_ &&
        std::max(back, now_ + 1) <= until) {
      until = std::max(back, now_ + 1);
      wokenForCall_ = worker_.CallsBegun();
    }
    // A held-up thread wakes only once it is let go.
    if (until >= heldFrom_ && until < heldUntil_) until = heldUntil_;
    // A silent engine still looks at the present now and then, as a sleeping
    // thread's clock moves on (the back-off of a closed device).
    now_ = std::max(until, now_ + 1);
    EXPECT_LT(now_, plan_.end + kEndLimit) << "the ending never ends";
    if (now_ >= plan_.end + kEndLimit) stopping_.store(true);
    bool woken = false;
    while (next_ < plan_.events.size() && plan_.events[next_].at <= now_) {
      const RecordedEvent& event = plan_.events[next_].event;
      switch (event.kind) {
        case RecordedEventKind::BeginRun:
          queue_.Push({SpeakerEvent::Kind::BeginRun, event.tick, 0, 0,
                       NanosecondsOfTicksRounded(event.tick)});
          break;
        case RecordedEventKind::Sound:
          queue_.Push({SpeakerEvent::Kind::Sound, event.tick, event.duration, event.hz, 0});
          break;
        case RecordedEventKind::Cut:
          queue_.Push({SpeakerEvent::Kind::Cut, event.tick, 0, 0, 0});
          break;
      }
      ++next_;
      woken = true;
    }
    if (!stopping_.load() && now_ >= plan_.end) {
      stopping_.store(true);
      stoppedAt_ = now_;
      woken = true;
    }
    return woken;
  }

  std::int64_t StoppedAt() const { return stoppedAt_; }

 private:
  // Far beyond any bound of the ending.
  static constexpr std::int64_t kEndLimit = 60 * kSecond;

  std::int64_t& now_;
  const Plan& plan_;
  SpeakerEventQueue& queue_;
  SimulatedAudioDevice& device_;
  SimulatedDeviceWorker& worker_;
  std::atomic<bool>& stopping_;
  const std::int64_t heldFrom_;
  const std::int64_t heldUntil_;
  std::size_t next_ = 0;
  int wokenForCall_ = 0;
  std::int64_t stoppedAt_ = -1;
};

// Runs the engine through the program's own audio loop, in virtual time, until the
// plan's end and the ending after it are over.
Outcome Simulate(const Plan& plan, const SimulatedDeviceScript& script, std::int64_t heldFrom,
                 std::int64_t heldUntil) {
  std::int64_t now = 0;
  SimulatedAudioDevice device(now, script);
  SimulatedDeviceWorker worker(now, device);
  SpeakerEngine engine(device, worker, Volume(), now);
  SpeakerEventQueue queue;
  std::atomic<bool> stopping{false};
  VirtualWaiter waiter(now, plan, queue, device, worker, stopping, heldFrom, heldUntil);
  double rate = 0.0;
  RunAudioLoop({queue, engine, device, waiter, stopping, [&rate](const SpeakerEngine& stepped) {
                  if (stepped.Model().RatePartsPerMillion() != 0.0) {
                    rate = stepped.Model().RatePartsPerMillion();
                  }
                }});
  // Neither the engine nor its loop may touch the device while the worker opens or
  // closes it: in a sound server's plugin that frees what the other call still uses.
  EXPECT_EQ(device.CallsWhileAway(), 0) << "calls into the device while it was not the engine's";
  Outcome outcome{device.Written(),
                  {},
                  device.Underruns(),
                  device.Pauses(),
                  rate,
                  worker.OpensBegun(),
                  worker.Abandoned(),
                  worker.CallsOutOfTurn(),
                  device.Played(),
                  device.StatusReads()};
  for (std::size_t i = 0; i < outcome.written.size(); ++i) {
    outcome.takenAt.push_back(device.TakenAt(i));
  }
  outcome.stoppedAt = waiter.StoppedAt();
  outcome.endedAt = now;
  return outcome;
}

double SamplesOf(Tick ticks) { return static_cast<double>(ticks) * 98304000.0 / 1193182.0; }

constexpr std::size_t kNoRun = std::numeric_limits<std::size_t>::max();
// 5 ms.
constexpr double kUsualDelaySlack = 5.0 * kMillisecond;

struct Row {
  const char* name;
  std::vector<Tune> tunes;
  SimulatedDeviceScript script;
  // The first run that must be heard whole (those before it may be lost with the
  // device).
  std::size_t firstWholeRun = 0;
  // How far drift may move a silence, in samples.
  double driftSlack = 0.0;
  std::int64_t heldFrom = -1;
  std::int64_t heldUntil = -1;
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
};

double HeardAt(const std::vector<SimulatedAudioDevice::PlayPoint>& played, double sample);

// The same server without its trouble: no start stall, freeze, absence or move.
SimulatedDeviceScript Untroubled(SimulatedDeviceScript script) {
  script.startStallNanoseconds = 0;
  script.zeroDelayNanoseconds = 0;
  script.freezeFrom = script.freezeUntil = -1;
  script.goneFrom = script.goneUntil = -1;
  script.movedAt = -1;
  return script;
}

// How long after its first tick each run's first note was heard, by the device's
// own looks at where it was; runs from `firstRun` on, their notes found from
// `firstTone` on.
std::vector<double> RunDelays(const Plan& plan, const Outcome& outcome,
                              const std::vector<FoundTone>& tones, std::size_t firstRun,
                              std::size_t firstTone) {
  std::vector<double> delays;
  std::size_t tone = firstTone;
  for (std::size_t run = firstRun; run < plan.runs.size() && tone < tones.size(); ++run) {
    delays.push_back(HeardAt(outcome.played, tones[tone].onset) -
                     static_cast<double>(NanosecondsOfTicksRounded(plan.runs[run].front().start)));
    tone += plan.runs[run].size();
  }
  return delays;
}

SimulatedDeviceScript Script(void (*change)(SimulatedDeviceScript&)) {
  SimulatedDeviceScript script;
  change(script);
  return script;
}

TEST(SpeakerEngine, EveryNoteOnItsSampleWhateverTheServerDoes) {
  const char* intro = "O4L13EFGA.GA.";
  const char* click = "L15N6N3";
  const char* warning = "o4l11FFFGFECCCGGABA";
  const char* premature = "O3l5C.EG.ED.G.CEFG.FC.";
  const char* repeat = "o3l10aeaeag#g#";
  const Row rows[] = {
      {"a device that starts at once", {{intro, 10 * kMillisecond}, {warning, 2 * kSecond}}, {}},
      {"runs close together on a stream that is not paused between them",
       {{click, 10 * kMillisecond}, {warning, 40 * kMillisecond}, {click, 100 * kMillisecond}},
       {}},
      {"a fresh server's start stall with delay 0, the next tune typed ahead",
       {{intro, 10 * kMillisecond}, {click, 5 * kMillisecond}, {warning, 300 * kMillisecond}},
       Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 1400 * kMillisecond;
         s.zeroDelayNanoseconds = 1300 * kMillisecond;
         s.serverLatencyFrames = 300;
       })},
      {"a start stall, the next tune after four seconds",
       {{intro, 10 * kMillisecond}, {warning, 4 * kSecond}},
       Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 600 * kMillisecond;
         s.zeroDelayNanoseconds = 1500 * kMillisecond;
       })},
      {"a start stall, then a delay that grows by 8 ms over six seconds",
       {{intro, 10 * kMillisecond},
        {click, 5 * kMillisecond},
        {warning, 300 * kMillisecond},
        {warning, 0}},
       Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 800 * kMillisecond;
         s.zeroDelayNanoseconds = 200 * kMillisecond;
         s.serverLatencyFrames = 300;
         s.settlingDelayFrames = 400;
         s.settlingNanoseconds = 6 * kSecond;
       })},
      {"a delay that jitters by 5 ms",
       {{premature, 10 * kMillisecond},
        {premature, 20 * kMillisecond},
        {warning, 30 * kMillisecond}},
       Script([](SimulatedDeviceScript& s) {
         s.jitterFrames = 240;
         s.serverLatencyFrames = 480;
       })},
      {"a slow drift of 100 ppm over a long run",
       {{premature, 10 * kMillisecond},
        {premature, 0},
        {premature, 0},
        {premature, 0},
        {premature, 0}},
       Script([](SimulatedDeviceScript& s) { s.partsPerMillion = 100.0; }),
       0,
       static_cast<double>(RunScheduler::kMostAdjustmentPerSilence)},
      {"an underrun in the middle of a tune",
       {{warning, 10 * kMillisecond}},
       {},
       0,
       0.0,
       700 * kMillisecond,
       760 * kMillisecond,
       true},
      {"a server that freezes for three seconds",
       {{warning, 10 * kMillisecond}, {intro, 4 * kSecond}},
       Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 500 * kMillisecond;
         s.freezeUntil = 3500 * kMillisecond;
       }),
       1},
      {"a server that disappears and comes back",
       {{warning, 10 * kMillisecond}, {intro, 3 * kSecond}},
       Script([](SimulatedDeviceScript& s) {
         s.goneFrom = 500 * kMillisecond;
         s.goneUntil = 1500 * kMillisecond;
       }),
       1},
      {"a server that takes whole cycles of 256 frames",
       {{premature, 10 * kMillisecond}, {warning, 20 * kMillisecond}, {intro, kSecond}},
       Script([](SimulatedDeviceScript& s) { s.quantumFrames = 256; })},
      {"a device that cannot pause",
       {{click, 10 * kMillisecond}, {intro, kSecond}},
       Script([](SimulatedDeviceScript& s) { s.canPause = false; })},
      {"a stall so long that the next run would come seconds late",
       {{premature, 10 * kMillisecond}, {click, 0}},
       Script([](SimulatedDeviceScript& s) { s.startStallNanoseconds = 3200 * kMillisecond; }),
       1,
       0.0,
       -1,
       -1,
       false,
       true},

      // Opening happens on the worker; the engine goes on meanwhile.
      {.name = "a slow open: the first tune waits for it and is heard whole",
       .tunes = {{intro, 10 * kMillisecond}, {warning, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) { s.openNanoseconds = 300 * kMillisecond; }),
       .mostOpens = 1},
      {.name = "an open that never comes back: one worker waits, nothing else is tried",
       .tunes = {{intro, 10 * kMillisecond}, {warning, 3 * kSecond}, {click, 3 * kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 0;
         s.freezeUntil = std::numeric_limits<std::int64_t>::max();
       }),
       .firstWholeRun = 3,
       .expectSilence = true,
       .mostOpens = 1},
      {.name = "an open that comes back after three seconds: the tune held meanwhile loses "
               "only its hopelessly late start",
       .tunes = {{premature, 10 * kMillisecond}, {warning, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 0;
         s.freezeUntil = 3 * kSecond;
       }),
       .firstWholeRun = 1,
       .expectSkipped = true,
       .mostOpens = 2},
      {.name = "a tune played while the server is frozen is heard whole after the thaw",
       .tunes = {{click, 10 * kMillisecond}, {intro, 1500 * kMillisecond}, {warning, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 500 * kMillisecond;
         s.freezeUntil = 3500 * kMillisecond;
       })},

      // Hopelessly late in the middle of a run, with no new run to notice it.
      {.name = "a start stall of three seconds under one long tune",
       .tunes = {{premature, 10 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) { s.startStallNanoseconds = 3 * kSecond; }),
       .firstWholeRun = 1,
       .expectSkipped = true},
      {.name = "the thread held up for 3.2 s in the middle of a long tune",
       .tunes = {{premature, 10 * kMillisecond}, {click, 500 * kMillisecond}},
       .script = {},
       .firstWholeRun = 1,
       .heldFrom = kSecond,
       .heldUntil = 4200 * kMillisecond,
       .expectUnderrun = true,
       .expectSkipped = true},

      // A stall is a one-off: once the stream moves again and what came before has
      // been heard, the next runs come at the server's usual delay.
      {.name = "a start stall, a run begun while the first still waits, then the usual delay",
       .tunes = {{intro, 10 * kMillisecond},
                 {click, 5 * kMillisecond},
                 {warning, 4 * kSecond},
                 {click, 300 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 1400 * kMillisecond;
         s.zeroDelayNanoseconds = 1300 * kMillisecond;
         s.serverLatencyFrames = 300;
       }),
       .usualDelayFrom = 2},
      {.name = "a sink suspended for half a second in the middle of a tune",
       .tunes = {{warning, 10 * kMillisecond}, {intro, 2 * kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 600 * kMillisecond;
         s.freezeUntil = 1100 * kMillisecond;
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a server restarted in the middle of a tune",
       .tunes = {{warning, 10 * kMillisecond}, {intro, 3 * kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.goneFrom = 500 * kMillisecond;
         s.goneUntil = 800 * kMillisecond;
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a server frozen for three seconds in the middle of a tune",
       .tunes = {{warning, 10 * kMillisecond}, {intro, 2 * kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 500 * kMillisecond;
         s.freezeUntil = 3500 * kMillisecond;
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a server frozen for ten seconds in the middle of a tune",
       .tunes = {{warning, 10 * kMillisecond}, {intro, 10 * kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 500 * kMillisecond;
         s.freezeUntil = 10500 * kMillisecond;
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a freeze of half a second between runs close together, the next run just "
               "after the late one was heard",
       .tunes = {{click, 10 * kMillisecond},
                 {click, 100 * kMillisecond},
                 {click, 100 * kMillisecond},
                 {intro, 550 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 450 * kMillisecond;
         s.freezeUntil = 950 * kMillisecond;
       }),
       .usualDelayFrom = 3},
      {.name = "a stream moved to a sink that holds 50 ms more",
       .tunes = {{premature, 10 * kMillisecond}, {intro, kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.serverLatencyFrames = 240;
         s.movedAt = 2 * kSecond;
         s.movedLatencyFrames = 2640;
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},

      // Trouble in a long tune that the next tunes are queued behind, on its run, after
      // the stream was given up: they sound at their ticks once the stream is back.
      {.name = "a server frozen for three seconds in a long tune, the click and the repeat "
               "tune queued behind it",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, 0, false, true},
                 {repeat, 0, false, true},
                 {click, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 1500 * kMillisecond;
         s.freezeUntil = 4500 * kMillisecond;
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a server restarted in a long tune, the click and the repeat tune queued behind it",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, 0, false, true},
                 {repeat, 0, false, true},
                 {click, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.goneFrom = 1500 * kMillisecond;
         s.goneUntil = 1540 * kMillisecond;
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a server frozen in a long tune until after the click queued behind it was due",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, 0, false, true},
                 {repeat, 0, false, true},
                 {click, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 1500 * kMillisecond;
         s.freezeUntil = 6800 * kMillisecond;
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Plan plan = MakePlan(row.tunes);
    const Outcome outcome = Simulate(plan, row.script, row.heldFrom, row.heldUntil);
    EXPECT_EQ(outcome.underruns > 0, row.expectUnderrun);
    EXPECT_EQ(outcome.workerCallsOutOfTurn, 0);
    if (row.mostOpens > 0) {
      EXPECT_LE(outcome.opensBegun, row.mostOpens);
    }
    if (row.expectSilence) {
      EXPECT_TRUE(std::all_of(outcome.written.begin(), outcome.written.end(),
                              [](std::int16_t sample) { return sample == 0; }));
    }

    // The notes heard, and the notes of the runs that must be heard whole, last.
    const std::vector<FoundTone> tones = FindTones(outcome.written, kToneAmplitude, 200);
    std::vector<Note> wanted;
    std::vector<std::size_t> runOf;
    for (std::size_t run = row.firstWholeRun; run < plan.runs.size(); ++run) {
      for (const Note& note : plan.runs[run]) {
        wanted.push_back(note);
        runOf.push_back(run);
      }
    }
    ASSERT_GE(tones.size(), wanted.size()) << "notes lost";
    const std::size_t skip = tones.size() - wanted.size();
    std::size_t before = 0;
    for (std::size_t run = 0; run < row.firstWholeRun; ++run) before += plan.runs[run].size();
    if (row.expectSkipped) {
      EXPECT_LT(skip, before) << "nothing was skipped";
      // What was kept of the earlier runs kept its lengths.
      for (std::size_t i = 0; i < skip; ++i) {
        bool known = false;
        for (std::size_t run = 0; run < row.firstWholeRun; ++run) {
          for (const Note& note : plan.runs[run]) {
            known =
                known || std::fabs(tones[i].end - tones[i].onset - SamplesOf(note.duration)) <= 0.5;
          }
        }
        EXPECT_TRUE(known) << "note " << i + 1 << " was cut";
      }
      // The rest of them comes as late as may be, and no later: the last one is heard
      // within kHopelesslyLate of its tick, less at most the longest entry skipped.
      ASSERT_GT(skip, 0u);
      const Note& last = plan.runs[row.firstWholeRun - 1].back();
      const double heard =
          static_cast<double>(outcome.takenAt[static_cast<std::size_t>(tones[skip - 1].onset)]);
      const double late = heard - static_cast<double>(NanosecondsOfTicksRounded(last.start));
      const double hopeless = static_cast<double>(SpeakerEngine::kHopelesslyLate) * 1e9 / 48000.0;
      EXPECT_LE(late, hopeless + 30.0 * kMillisecond);
      EXPECT_GE(late, hopeless - static_cast<double>(NanosecondsOfTicksRounded(plan.longestEntry)));
    }
    double firstOnset = 0.0;
    double lastMoved = 0.0;
    double lastOffset = 0.0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i + 1) + " of run " + std::to_string(runOf[i] + 1));
      const FoundTone& tone = tones[skip + i];
      const Note& note = wanted[i];
      EXPECT_NEAR(tone.hz * 48000.0, note.hz, 1.0);
      EXPECT_NEAR(tone.end - tone.onset, SamplesOf(note.duration), 0.5);
      const bool firstOfRun = i == 0 || runOf[i - 1] != runOf[i];
      if (firstOfRun) {
        firstOnset = tone.onset;
        continue;
      }
      const std::vector<Note>& run = plan.runs[runOf[i]];
      const double expected = firstOnset + SamplesOf(note.start - run.front().start);
      // Drift is taken up in silences, each by at most the slack, so the k-th note of a
      // run may have moved by k slacks; elsewhere every onset is exact.
      std::size_t index = 0;
      while (run[index].start != note.start) ++index;
      const double tolerance = 0.5 + row.driftSlack * static_cast<double>(index);
      EXPECT_NEAR(tone.onset, expected, tolerance);
      lastMoved = tone.onset - expected;
      lastOffset = tone.onset - firstOnset;
    }
    if (row.usualDelayFrom != kNoRun) {
      const Outcome usual = Simulate(plan, Untroubled(row.script), -1, -1);
      const auto usualTones = FindTones(usual.written, kToneAmplitude, 200);
      std::size_t firstTone = 0;
      for (std::size_t run = 0; run < row.usualDelayFrom; ++run) {
        firstTone += plan.runs[run].size();
      }
      const std::vector<double> delays = RunDelays(plan, outcome, tones, row.usualDelayFrom,
                                                   skip + firstTone - std::min(firstTone, before));
      const std::vector<double> usualDelays =
          RunDelays(plan, usual, usualTones, row.usualDelayFrom, firstTone);
      ASSERT_EQ(delays.size(), plan.runs.size() - row.usualDelayFrom);
      ASSERT_EQ(usualDelays.size(), delays.size());
      for (std::size_t i = 0; i < delays.size(); ++i) {
        EXPECT_NEAR(delays[i], usualDelays[i], kUsualDelaySlack)
            << "run " << row.usualDelayFrom + i + 1 << " heard " << delays[i] / 1e6
            << " ms after its tick, " << usualDelays[i] / 1e6 << " ms without the trouble";
      }
    }
    if (row.script.partsPerMillion != 0.0) {
      EXPECT_NEAR(outcome.partsPerMillion, row.script.partsPerMillion, 20.0);
      // The drift was taken up: the last note moved with the device's clock, to
      // within what is left for the next silences.
      const double drift = lastOffset * row.script.partsPerMillion * 1e-6;
      EXPECT_NEAR(lastMoved, drift,
                  static_cast<double>(SpeakerEngine::kDriftDeadband +
                                      RunScheduler::kMostAdjustmentPerSilence));
      EXPECT_GT(std::fabs(lastMoved), 0.0);
    }
  }
}

// The program's end: the farewell's call returns, StopTunes cuts what is left of it,
// and the loop is stopped a moment later. The engine lets what was written and what
// its timeline still holds be heard, every note of it, and then ends; when the sound
// is still not heard kEndGrace past the last entry's end by its tick it gives up, and
// when the stream was given up (a server frozen for good) it ends at once. The close
// is waited for kCloseWait at most.
TEST(SpeakerEngine, TheEndWaitsForTheLastTuneToBeHeardAndGivesUpAtItsBound) {
  const char* intro = "O4L13EFGA.GA.";
  const char* farewell = "o4l9a.ga.ga.agf.egaP1";
  enum class End { Heard, AtTheBound, AtOnce };
  struct Case {
    const char* name;
    std::vector<Tune> tunes;
    SimulatedDeviceScript script;
    End end;
  };
  const Case cases[] = {
      {"an untroubled server",
       {{intro, 10 * kMillisecond}, {farewell, 300 * kMillisecond, true}},
       {},
       End::Heard},
      {"a fresh server's hold of 2.1 s (its next two-second mark and the set-up), the farewell "
       "typed ahead behind the intro",
       {{intro, 10 * kMillisecond}, {farewell, 0, true}},
       Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 2100 * kMillisecond;
         s.zeroDelayNanoseconds = 1300 * kMillisecond;
         s.serverLatencyFrames = 480;
       }),
       End::Heard},
      {"the same hold, its plugin saying meanwhile that the stream plays",
       {{intro, 10 * kMillisecond}, {farewell, 0, true}},
       Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 2100 * kMillisecond;
         s.stallDelayShrinks = true;
         s.serverLatencyFrames = 480;
       }),
       End::Heard},
      {"a stream moved in the farewell to a sink that holds 3.5 s",
       {{intro, 10 * kMillisecond}, {farewell, 300 * kMillisecond, true}},
       Script([](SimulatedDeviceScript& s) {
         s.movedAt = 3 * kSecond;
         s.movedLatencyFrames = 168'000;
       }),
       End::AtTheBound},
      // The stream waits for room to the end, and is handed to the worker to be
      // closed while it does: nothing may look at it while the close takes its time.
      {"a server that holds a new stream for longer than the session",
       {{intro, 10 * kMillisecond, true}},
       Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 20 * kSecond;
         s.closeNanoseconds = 20 * kMillisecond;
       }),
       End::AtOnce},
      {"a server frozen for good in the farewell",
       {{intro, 10 * kMillisecond}, {farewell, 300 * kMillisecond, true}},
       Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 2500 * kMillisecond;
         s.freezeUntil = std::numeric_limits<std::int64_t>::max();
       }),
       End::AtOnce},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Plan plan = MakePlan(test.tunes);
    const Outcome outcome = Simulate(plan, test.script, -1, -1);
    // The cut of StopTunes, a tick after the farewell's call returned.
    const std::int64_t lastEntryEnd = plan.end - kMillisecond;
    const std::int64_t bound = lastEntryEnd + SpeakerEngine::kEndGrace;
    const std::int64_t closing = SpeakerEngine::kCloseWait + 2 * SpeakerEngine::kEndLook;
    ASSERT_GE(outcome.endedAt, 0);
    ASSERT_GE(outcome.stoppedAt, 0);
    if (test.end == End::AtTheBound) {
      EXPECT_GE(outcome.endedAt, bound);
      EXPECT_LE(outcome.endedAt, bound + closing);
      continue;
    }
    if (test.end == End::AtOnce) {
      EXPECT_LE(outcome.endedAt, outcome.stoppedAt + SpeakerEngine::kEndLinger + closing);
      continue;
    }
    const std::vector<FoundTone> tones = FindTones(outcome.written, kToneAmplitude, 200);
    std::size_t notes = 0;
    for (const std::vector<Note>& run : plan.runs) notes += run.size();
    ASSERT_EQ(tones.size(), notes) << "notes lost";
    for (std::size_t i = 0; i + 1 < tones.size(); ++i) {
      std::size_t run = 0;
      std::size_t index = i;
      while (index >= plan.runs[run].size()) index -= plan.runs[run++].size();
      EXPECT_NEAR(tones[i].end - tones[i].onset, SamplesOf(plan.runs[run][index].duration), 0.5)
          << "note " << i + 1;
    }
    // The farewell's last A loses the tick that StopTunes cuts, no more.
    EXPECT_NEAR(tones.back().end - tones.back().onset, SamplesOf(plan.runs.back().back().duration),
                SamplesOf(1) + 0.5);
    const double heardEnd = HeardAt(outcome.played, tones.back().end);
    ASSERT_GT(heardEnd, 0.0) << "the last note was never heard";
    EXPECT_GE(static_cast<double>(outcome.endedAt), heardEnd);
    // Once heard, the end waits only for the renderer's output to come to rest (the
    // tail of its last step, a quarter of a second) and for the close.
    EXPECT_LE(static_cast<double>(outcome.endedAt),
              heardEnd + static_cast<double>(300 * kMillisecond + closing));
    EXPECT_LT(outcome.endedAt, bound);
  }
}

// The monotonic time at which written sample `sample` was heard, between the two
// looks at the device around it.
double HeardAt(const std::vector<SimulatedAudioDevice::PlayPoint>& played, double sample) {
  for (std::size_t i = 1; i < played.size(); ++i) {
    const auto& before = played[i - 1];
    const auto& after = played[i];
    if (static_cast<double>(after.sample) < sample || after.sample == before.sample) continue;
    const double share = (sample - static_cast<double>(before.sample)) /
                         static_cast<double>(after.sample - before.sample);
    return static_cast<double>(before.nanoseconds) +
           share * static_cast<double>(after.nanoseconds - before.nanoseconds);
  }
  return -1.0;
}

// On a stream that keeps running, every run after the first is heard the same time
// after its first tick, however the ticks fall on the stream's periods: each is
// placed behind the stream's usual fill, never where the writing happens to be.
TEST(SpeakerEngine, RunsOnARunningStreamAllComeTheSameTimeAfterTheirTicks) {
  const Plan plan = MakePlan({{"L15N6N3", 10 * kMillisecond},
                              {"o4l11FFFG", 43 * kMillisecond},
                              {"L15N6N3", 101 * kMillisecond},
                              {"o4l11FGF", 67 * kMillisecond},
                              {"L15N6N3", 89 * kMillisecond}});
  const Outcome outcome = Simulate(plan, {}, -1, -1);
  // Only after the last run: the stream never stopped between them.
  ASSERT_EQ(outcome.pauses, 1);
  const std::vector<FoundTone> tones = FindTones(outcome.written, kToneAmplitude, 200);
  std::size_t first = 0;
  std::vector<double> latencies;
  for (const std::vector<Note>& run : plan.runs) {
    ASSERT_LT(first, tones.size());
    latencies.push_back(HeardAt(outcome.played, tones[first].onset) -
                        static_cast<double>(NanosecondsOfTicksRounded(run.front().start)));
    first += run.size();
  }
  for (std::size_t run = 2; run < latencies.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    EXPECT_NEAR(latencies[run], latencies[1], 2e9 / 48000.0);
  }
}

// Each status read costs a sound server's plugin locks and system calls: once the
// stream is seen moving, the engine reads it a few times a second, not every period.
TEST(SpeakerEngine, ReadsTheDeviceStatusAFewTimesASecondOnceTheStreamMoves) {
  const char* premature = "O3l5C.EG.ED.G.CEFG.FC.";
  const Plan plan = MakePlan({{premature, 10 * kMillisecond}, {premature, 0}, {premature, 0}});
  const Outcome outcome = Simulate(plan, {}, -1, -1);
  const double seconds = static_cast<double>(plan.end) / 1e9;
  // What it takes to see the stream move, then one read per kObserveInterval.
  const double allowed =
      40.0 + seconds * 1e9 / static_cast<double>(SpeakerEngine::kObserveInterval);
  EXPECT_LE(outcome.statusReads, allowed);
  EXPECT_GT(outcome.statusReads, 0);
}

}  // namespace
}  // namespace klaviatura
