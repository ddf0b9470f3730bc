#include "sound/core/run_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/testing/signal_analysis.h"

namespace klaviatura {
namespace {

struct Entry {
  Tick start;
  Tick duration;
  std::uint16_t hz;
};

// The intro tune's entries from tick 1 on.
std::vector<Entry> IntroEntries(Tick first) {
  const std::pair<std::uint16_t, std::pair<Tick, Tick>> notes[] = {
      {1319, {79, 10}},  {1397, {79, 10}}, {1568, {79, 10}},
      {1760, {118, 16}}, {1568, {79, 10}}, {1760, {118, 16}}};
  std::vector<Entry> entries;
  Tick tick = first;
  for (const auto& [hz, parts] : notes) {
    entries.push_back({tick, parts.first, hz});
    tick += parts.first;
    entries.push_back({tick, parts.second, 0});
    tick += parts.second;
  }
  return entries;
}

std::vector<std::int16_t> Render(RunScheduler& scheduler, std::size_t length, std::size_t block) {
  std::vector<std::int16_t> samples(length);
  for (std::size_t done = 0; done < length; done += block) {
    scheduler.Render(std::span(samples).subspan(done, std::min(block, length - done)));
  }
  return samples;
}

double At(Tick tick, Tick anchorTick, std::int64_t anchorSample) {
  return SampleOfTick(tick, anchorTick, Frames(anchorSample)).Value();
}

TEST(RunScheduler, EntriesFallOnTheSamplesOfTheirTicks) {
  constexpr std::size_t kLength = 60000;
  std::vector<std::int16_t> expected;
  for (const std::size_t block : {4096u, 1u, 7u, 64u}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    RunScheduler scheduler;
    scheduler.BeginRun(1, Frames(500));
    for (const Entry& entry : IntroEntries(1))
      scheduler.Sound(entry.start, entry.duration, entry.hz);
    const auto samples = Render(scheduler, kLength, block);
    if (expected.empty()) expected = samples;
    EXPECT_EQ(samples, expected);
  }
  const auto tones = FindTones(expected, kToneAmplitude, Frames(400));
  const auto entries = IntroEntries(1);
  ASSERT_EQ(tones.size(), 6u);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    SCOPED_TRACE("note " + std::to_string(i));
    const Entry& note = entries[2 * i];
    EXPECT_NEAR(tones[i].onset, At(note.start, 1, 500), 0.5);
    EXPECT_NEAR(tones[i].end, At(note.start + note.duration, 1, 500), 0.5);
    EXPECT_NEAR(tones[i].hz * 48000.0, note.hz, 0.5);
  }
}

TEST(RunScheduler, ALongRunEndsExactlyWhereTheArithmeticSays) {
  // Six hours of silent entries, past the point where tick-to-time arithmetic in 64
  // bits would overflow, then one note; only the samples around the note are made.
  constexpr Tick kLongest = 65535;
  constexpr std::int64_t kSilences = 200;
  const Tick noteTick = 7 + kSilences * kLongest;
  const long double exactStart =
      static_cast<long double>((noteTick - 7).Count()) * 98304000.0L / 1193182.0L + 123;
  const long double exactEnd =
      static_cast<long double>((noteTick + 300 - 7).Count()) * 98304000.0L / 1193182.0L + 123;
  const auto firstSample = static_cast<std::int64_t>(exactStart) - 2000;

  RunScheduler scheduler{Frames(firstSample)};
  scheduler.BeginRun(7, Frames(123));
  for (std::int64_t i = 0; i < kSilences; ++i) scheduler.Sound(7 + i * kLongest, kLongest, 0);
  scheduler.Sound(noteTick, 300, 440);
  const auto samples = Render(scheduler, 30000, 4096);
  const auto tones = FindTones(samples, kToneAmplitude, Frames(400));
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].onset + static_cast<double>(firstSample), static_cast<double>(exactStart),
              0.5);
  EXPECT_NEAR(tones[0].end + static_cast<double>(firstSample), static_cast<double>(exactEnd), 0.5);
}

TEST(RunScheduler, DriftIsTakenUpInSilencesOnly) {
  struct Row {
    const char* name;
    std::int64_t adjustment;
    // How much later than planned each tone begins, in samples.
    std::int64_t shifts[6];
  };
  // Each silence takes up at most half a millisecond (24 samples); the rest waits
  // for the next one.
  const Row rows[] = {
      {"later", 300, {0, 24, 48, 72, 96, 120}},
      {"earlier", -60, {0, -24, -48, -60, -60, -60}},
      {"a little", 5, {0, 5, 5, 5, 5, 5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunScheduler scheduler;
    scheduler.BeginRun(1, Frames(2000));
    for (const Entry& entry : IntroEntries(1))
      scheduler.Sound(entry.start, entry.duration, entry.hz);
    scheduler.AdjustAnchor(Frames(row.adjustment));
    const auto tones = FindTones(Render(scheduler, 60000, 333), kToneAmplitude, Frames(200));
    const auto entries = IntroEntries(1);
    ASSERT_EQ(tones.size(), 6u);
    for (std::size_t i = 0; i < tones.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i));
      const Entry& note = entries[2 * i];
      const double shift = static_cast<double>(row.shifts[i]);
      EXPECT_NEAR(tones[i].onset, At(note.start, 1, 2000) + shift, 0.5);
      // The tone itself keeps its length.
      EXPECT_NEAR(tones[i].end - tones[i].onset,
                  At(note.start + note.duration, 1, 2000) - At(note.start, 1, 2000), 0.5);
    }
  }
}

TEST(RunScheduler, CutAndARunThatContinuesTheTimeline) {
  // Cut inside the third note: silence from the cut on, nothing after it.
  RunScheduler cut;
  cut.BeginRun(1, Frames(1000));
  for (const Entry& entry : IntroEntries(1)) cut.Sound(entry.start, entry.duration, entry.hz);
  std::vector<std::int16_t> before(3000);
  cut.Render(before);
  cut.Cut(200);
  const auto afterCut = Render(cut, 60000, 1000);
  auto tones = FindTones(afterCut, kToneAmplitude, Frames(400));
  ASSERT_EQ(tones.size(), 3u);
  // Within a sample: the cut falls next to one of the wave's own edges, and the two
  // steps blur into one.
  EXPECT_NEAR(tones[2].end + 3000, At(200, 1, 1000), 1.0);
  EXPECT_TRUE(cut.Idle());

  // A run begun while the one before still waits goes on on its timeline: nothing
  // of the first is dropped or moved, and the second begins the ticks after it that
  // the player said, whatever anchor it was offered.
  RunScheduler timeline;
  timeline.BeginRun(1, Frames(1000));
  for (const Entry& entry : IntroEntries(1)) timeline.Sound(entry.start, entry.duration, entry.hz);
  before.assign(9000, 0);
  timeline.Render(before);
  ASSERT_TRUE(timeline.Continuing());
  timeline.BeginRun(700, Frames(1200));
  for (const Entry& entry : IntroEntries(700))
    timeline.Sound(entry.start, entry.duration, entry.hz);
  tones = FindTones(Render(timeline, 120000, 1000), kToneAmplitude, Frames(400));
  std::vector<Entry> notes;
  for (const Tick first : {Tick{1}, Tick{700}}) {
    for (const Entry& entry : IntroEntries(first)) {
      if (entry.hz != 0) notes.push_back(entry);
    }
  }
  // The first note had sounded in full when the second run began, and the second
  // was sounding.
  ASSERT_EQ(tones.size() + 1, notes.size());
  for (std::size_t i = 0; i < tones.size(); ++i) {
    SCOPED_TRACE("note " + std::to_string(i + 2));
    const Entry& note = notes[i + 1];
    if (i > 0) {
      EXPECT_NEAR(tones[i].onset + 9000, At(note.start, 1, 1000), 0.5);
    }
    EXPECT_NEAR(tones[i].end + 9000, At(note.start + note.duration, 1, 1000), 0.5);
  }
}

// A tune queued behind another placed afresh, earlier than its ticks put it: the tune
// before it falls silent the silence in front of it before it (the intro's last rest,
// 16 ticks, kept to its bound of 960 samples) and loses what would sound from there
// on; a note sounding there is cut, one not begun is dropped whole. When the output is
// past that point already, the tune before is cut where the output is and the tune
// begins the silence after. The tune behind keeps its own ticks to the sample.
TEST(RunScheduler, ATunePlacedAfreshSilencesTheOneBefore) {
  struct Row {
    const char* name;
    std::size_t renderedFirst;
    std::int64_t placedAt;
    // Notes of the tune before heard; where the last of them ends (-1: whole).
    std::size_t kept;
    double cutAt;
    std::int64_t begins;
  };
  const std::int64_t silence = RunScheduler::kMostSilenceBeforeTuneBehind.Count();
  const Row rows[] = {
      {"in the tune's last note", 30000, 46000, 6, 46000.0 - 960.0, 46000},
      {"with the output past the silence's start", 45000, 44000, 6, 45016.0, 45016 + silence},
      {"in the rest before the tune's last note", 30000, 41760, 5, -1.0, 41760},
  };
  const Tick behindFirst = 625;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunScheduler scheduler;
    scheduler.BeginRun(1, Frames(1000));
    for (const Entry& entry : IntroEntries(1))
      scheduler.Sound(entry.start, entry.duration, entry.hz);
    scheduler.BeginTune();
    for (const Entry& entry : IntroEntries(behindFirst))
      scheduler.Sound(entry.start, entry.duration, entry.hz);
    std::vector<std::int16_t> samples = Render(scheduler, row.renderedFirst, 240);
    ASSERT_TRUE(scheduler.TuneBehindWaiting());
    EXPECT_EQ(scheduler.TuneBehindTick(), behindFirst);
    EXPECT_EQ(scheduler.TuneBehindSample(), SampleOfTick(behindFirst, 1, Frames(1000)).whole);
    scheduler.PlaceTuneBehind(Frames(row.placedAt));
    const std::vector<std::int16_t> rest = Render(scheduler, 80000, 240);
    samples.insert(samples.end(), rest.begin(), rest.end());
    const auto tones = FindTones(samples, kToneAmplitude, Frames(200));
    ASSERT_EQ(tones.size(), row.kept + 6);
    const auto before = IntroEntries(1);
    for (std::size_t i = 0; i < row.kept; ++i) {
      SCOPED_TRACE("note " + std::to_string(i + 1) + " of the tune before");
      const Entry& note = before[2 * i];
      EXPECT_NEAR(tones[i].onset, At(note.start, 1, 1000), 0.5);
      const bool cut = i + 1 == row.kept && row.cutAt >= 0.0;
      EXPECT_NEAR(tones[i].end, cut ? row.cutAt : At(note.start + note.duration, 1, 1000), 1.0);
    }
    const auto behind = IntroEntries(behindFirst);
    for (std::size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE("note " + std::to_string(i + 1) + " of the tune behind");
      const Entry& note = behind[2 * i];
      const FoundTone& tone = tones[row.kept + i];
      EXPECT_NEAR(tone.onset, At(note.start, behindFirst, row.begins), 0.5);
      EXPECT_NEAR(tone.end, At(note.start + note.duration, behindFirst, row.begins), 0.5);
      EXPECT_NEAR(tone.hz * 48000.0, note.hz, 0.5);
    }
  }
}

}  // namespace
}  // namespace klaviatura
