#include "sound/testing/engine_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>

#include "sound/backends/audio_loop.h"
#include "sound/core/speaker_engine.h"
#include "sound/core/stream_time.h"
#include "sound/core/tune_player.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/signal_analysis.h"
#include "sound/testing/simulated_device_worker.h"
#include "sound/testing/virtual_clock.h"

namespace klaviatura::engine_simulation {

Plan MakePlan(const std::vector<Tune>& tunes) {
  VirtualClock clock;
  RecordingSpeaker speaker;
  TunePlayer player(clock, speaker);
  // Where each tune played behind another begins among the events, and the tick of
  // its call.
  std::vector<std::pair<std::size_t, Tick>> behind;
  for (std::size_t i = 0; i < tunes.size(); ++i) {
    const Tune& tune = tunes[i];
    clock.Advance(TicksIn(tune.after));
    if (tune.behind) behind.emplace_back(speaker.Events().size(), clock.Now());
    player.PlayTune(tune.music);
    if (tune.last) {
      player.StopTunes();
      break;
    }
    if (i + 1 == tunes.size() || !tunes[i + 1].behind) player.WaitTuneIdle();
  }
  Plan plan;
  MonotonicTime runStart{};
  std::size_t nextBehind = 0;
  for (std::size_t i = 0; i < speaker.Events().size(); ++i) {
    const RecordedEvent& event = speaker.Events()[i];
    if (nextBehind < behind.size() && behind[nextBehind].first == i) {
      // Its entries reach the engine as the call queues them.
      runStart = clock.TimeOf(behind[nextBehind++].second);
      plan.runs.emplace_back();
    }
    if (event.kind == RecordedEventKind::BeginRun) {
      // The player tells of a run one tick ahead, and of its entries as it queues
      // them: a moment later, so that the engine sees them in separate steps.
      runStart = clock.TimeOf(event.tick - 1);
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
  plan.end = clock.TimeOf(clock.Now()) + (endsWithLast ? kMillisecond : 3 * kSecond);
  return plan;
}

// The audio loop's waiter in virtual time: each sleep moves the present on to the
// wake the engine asked for, the next event of the plan (handed to the queue as the
// speaker would), the worker's return from a call (as its wake would), or the
// device's next room when the engine awaits it; never into the window in which the
// thread is held up. At the plan's end the program stops, and the loop goes through
// the engine's ending on the same clock.
class VirtualWaiter final : public AudioLoopWaiter {
 public:
  VirtualWaiter(MonotonicTime& now, const Plan& plan, SpeakerEventQueue& queue,
                SimulatedAudioDevice& device, SimulatedDeviceWorker& worker,
                std::atomic<bool>& stopping, MonotonicTime heldFrom, MonotonicTime heldUntil)
      : now_(now),
        plan_(plan),
        queue_(queue),
        device_(device),
        worker_(worker),
        stopping_(stopping),
        heldFrom_(heldFrom),
        heldUntil_(heldUntil) {}

  MonotonicTime Now() override { return now_; }

  bool Sleep(MonotonicTime wakeTime, AudioDevice* device) override {
    MonotonicTime wake = wakeTime;
    EXPECT_GT(wake, now_) << "at " << now_;
    if (device != nullptr) {
      // As the real loop's poll does: the device's descriptors, then their answer.
      device->WakeDescriptors(nullptr, 0);
      device->TakeWake(nullptr, 0);
      wake = std::min(wake, std::max(device_.NextRoomAt(), now_ + kInstant));
    }
    MonotonicTime until = wake;
    if (!stopping_.load()) until = std::min(until, plan_.end);
    if (next_ < plan_.events.size()) until = std::min(until, plan_.events[next_].at);
    const MonotonicTime back = worker_.NextReturnAt();
    if (back != SimulatedDeviceWorker::kNever && worker_.CallsBegun() != wokenForCall_ &&
        std::max(back, now_ + kInstant) <= until) {
      until = std::max(back, now_ + kInstant);
      wokenForCall_ = worker_.CallsBegun();
    }
    // A held-up thread wakes only once it is let go.
    if (until >= heldFrom_ && until < heldUntil_) until = heldUntil_;
    // A silent engine still looks at the present now and then, as a sleeping
    // thread's clock moves on (the back-off of a closed device).
    now_ = std::max(until, now_ + kInstant);
    EXPECT_LT(now_, plan_.end + kEndLimit) << "the ending never ends";
    if (now_ >= plan_.end + kEndLimit) stopping_.store(true);
    bool woken = false;
    while (next_ < plan_.events.size() && plan_.events[next_].at <= now_) {
      const RecordedEvent& event = plan_.events[next_].event;
      switch (event.kind) {
        case RecordedEventKind::BeginRun:
          queue_.Push({SpeakerEvent::Kind::BeginRun, event.tick, 0, 0,
                       MonotonicTime(DurationOfTicks(event.tick))});
          break;
        case RecordedEventKind::Sound:
          queue_.Push({SpeakerEvent::Kind::Sound, event.tick, event.duration, event.hz, {}});
          break;
        case RecordedEventKind::Cut:
          queue_.Push({SpeakerEvent::Kind::Cut, event.tick, 0, 0, {}});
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

  MonotonicTime StoppedAt() const { return stoppedAt_; }

 private:
  // Far beyond any bound of the ending.
  static constexpr Nanoseconds kEndLimit = 60 * kSecond;
  // The least step of virtual time.
  static constexpr Nanoseconds kInstant{1};

  MonotonicTime& now_;
  const Plan& plan_;
  SpeakerEventQueue& queue_;
  SimulatedAudioDevice& device_;
  SimulatedDeviceWorker& worker_;
  std::atomic<bool>& stopping_;
  const MonotonicTime heldFrom_;
  const MonotonicTime heldUntil_;
  std::size_t next_ = 0;
  int wokenForCall_ = 0;
  MonotonicTime stoppedAt_ = MonotonicTime::min();
};

// Runs the engine through the program's own audio loop, in virtual time, until the
// plan's end and the ending after it are over.
Outcome Simulate(const Plan& plan, const SimulatedDeviceScript& script, MonotonicTime heldFrom,
                 MonotonicTime heldUntil) {
  MonotonicTime now{};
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

double SamplesOf(Tick ticks) { return static_cast<double>(ticks.Count()) * 98304000.0 / 1193182.0; }

// The same server without its trouble: no start stall, freeze, absence or move.
SimulatedDeviceScript Untroubled(SimulatedDeviceScript script) {
  script.startStall = Nanoseconds(0);
  script.zeroDelayFor = Nanoseconds(0);
  script.freezeFrom = script.freezeUntil = kNeverTime;
  script.goneFrom = script.goneUntil = kNeverTime;
  script.movedAt = kNeverTime;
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
                     static_cast<double>(DurationOfTicks(plan.runs[run].front().start).count()));
    tone += plan.runs[run].size();
  }
  return delays;
}

SimulatedDeviceScript Script(void (*change)(SimulatedDeviceScript&)) {
  SimulatedDeviceScript script;
  change(script);
  return script;
}

// The monotonic time at which written sample `sample` was heard, between the two
// looks at the device around it.
double HeardAt(const std::vector<SimulatedAudioDevice::PlayPoint>& played, double sample) {
  for (std::size_t i = 1; i < played.size(); ++i) {
    const auto& before = played[i - 1];
    const auto& after = played[i];
    if (static_cast<double>(after.sample.Count()) < sample || after.sample == before.sample) {
      continue;
    }
    const double share = (sample - static_cast<double>(before.sample.Count())) /
                         static_cast<double>((after.sample - before.sample).Count());
    return static_cast<double>(NanosecondsOf(before.time)) +
           share * static_cast<double>((after.time - before.time).count());
  }
  return -1.0;
}

void ExpectEveryNoteInPlace(const Row& row) {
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
  const std::vector<FoundTone> tones = FindTones(outcome.written, kToneAmplitude, Frames(200));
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
    const double heard = static_cast<double>(
        NanosecondsOf(outcome.takenAt[static_cast<std::size_t>(tones[skip - 1].onset)]));
    const double late = heard - static_cast<double>(DurationOfTicks(last.start).count());
    const double hopeless =
        static_cast<double>(StreamFeeder::kHopelesslyLate.Count()) * 1e9 / 48000.0;
    EXPECT_LE(late, hopeless + 30.0 * static_cast<double>(kMillisecond.count()));
    EXPECT_GE(late, hopeless - static_cast<double>(DurationOfTicks(plan.longestEntry).count()));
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
    const Outcome usual = Simulate(plan, Untroubled(row.script));
    const auto usualTones = FindTones(usual.written, kToneAmplitude, Frames(200));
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
    if (row.dueInTheFreeze != kNoRun) {
      // It comes as soon as the stream moves again: the usual delay after the thaw, and
      // the silence kept in front of a tune placed afresh.
      std::size_t troubledTone = skip;
      std::size_t usualTone = 0;
      for (std::size_t run = 0; run < row.dueInTheFreeze; ++run) {
        usualTone += plan.runs[run].size();
        if (run >= row.firstWholeRun) troubledTone += plan.runs[run].size();
      }
      const double afterThaw = HeardAt(outcome.played, tones[troubledTone].onset) -
                               static_cast<double>(NanosecondsOf(row.script.freezeUntil));
      const double usualDelay =
          RunDelays(plan, usual, usualTones, row.dueInTheFreeze, usualTone).front();
      const double silence =
          static_cast<double>(RunScheduler::kMostSilenceBeforeTuneBehind.Count()) * 1e9 / 48000.0;
      EXPECT_GE(afterThaw, usualDelay - kUsualDelaySlack);
      EXPECT_LE(afterThaw, usualDelay + silence + kUsualDelaySlack)
          << "run " << row.dueInTheFreeze + 1 << " heard " << afterThaw / 1e6
          << " ms after the thaw, " << usualDelay / 1e6 << " ms after its tick without the trouble";
    }
  }
  if (row.script.partsPerMillion != 0.0) {
    EXPECT_NEAR(outcome.partsPerMillion, row.script.partsPerMillion, 20.0);
    // The drift was taken up: the last note moved with the device's clock, to
    // within what is left for the next silences.
    const double drift = lastOffset * row.script.partsPerMillion * 1e-6;
    EXPECT_NEAR(lastMoved, drift,
                static_cast<double>(StreamFeeder::kDriftDeadband.Count() +
                                    RunScheduler::kMostAdjustmentPerSilence.Count()));
    EXPECT_GT(std::fabs(lastMoved), 0.0);
  }
}

}  // namespace klaviatura::engine_simulation
