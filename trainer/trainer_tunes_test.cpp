// The six tunes the trainer plays (the constants it passes to PlayTune), each from an
// idle player on the virtual clock: every entry's pitch and ticks, the length of the
// whole tune, the tick on which PlayTune returns (counted from the tune's first tick
// as 0) and what is left to sound then.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "sound/core/tune_player.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/virtual_clock.h"
#include "trainer/exercise_tunes.h"
#include "trainer/program_texts.h"

namespace klaviatura {
namespace {

struct NoteFigure {
  std::uint16_t hz;  // 0 for a rest
  Tick sounding;     // the note entry
  Tick silent;       // the gap entry; 0 when there is none
};

struct TuneFigures {
  const char* name;
  std::string_view tune;
  std::vector<NoteFigure> notes;
  Tick wholeTune;
  Tick returnTick;
  Tick stillToSound;
};

std::vector<NoteFigure> Repeated(const std::vector<std::uint16_t>& tones, Tick sounding,
                                 Tick silent) {
  std::vector<NoteFigure> notes;
  for (const std::uint16_t hz : tones) notes.push_back({hz, sounding, silent});
  return notes;
}

const std::vector<TuneFigures>& TrainerTunes() {
  static const std::vector<TuneFigures> tunes = {
      {"intro",
       program_tunes::kIntro,
       {{1319, 79, 10},
        {1397, 79, 10},
        {1568, 79, 10},
        {1760, 118, 16},
        {1568, 79, 10},
        {1760, 118, 16}},
       624,
       479,
       145},
      {"warning", exercise_tunes::kWarning,
       Repeated(
           {1397, 1397, 1397, 1568, 1397, 1319, 1047, 1047, 1047, 1568, 1568, 1760, 1976, 1760}, 94,
           13),
       1498, 1377, 121},
      {"error click", exercise_tunes::kErrorClick, Repeated({87, 73}, 69, 9), 156, 68, 88},
      {"repeat", exercise_tunes::kRepeat, Repeated({880, 659, 880, 659, 880, 831, 831}, 105, 15),
       840, 704, 136},
      {"premature Enter",
       exercise_tunes::kPrematureEnter,
       {{523, 315, 45},
        {659, 210, 30},
        {784, 315, 45},
        {659, 210, 30},
        {587, 315, 45},
        {784, 315, 45},
        {523, 210, 30},
        {659, 210, 30},
        {699, 210, 30},
        {784, 315, 45},
        {699, 210, 30},
        {523, 315, 45}},
       3600,
       3209,
       391},
      {"farewell",
       program_tunes::kFarewell,
       {{1760, 172, 24},
        {1568, 115, 16},
        {1760, 172, 24},
        {1568, 115, 16},
        {1760, 172, 24},
        {1760, 115, 16},
        {1568, 115, 16},
        {1397, 172, 24},
        {1319, 115, 16},
        {1568, 115, 16},
        {1760, 115, 16},
        {0, 1200, 0}},
       2901,
       1684,
       1217},
  };
  return tunes;
}

TEST(TrainerTunes, EveryFigure) {
  for (const TuneFigures& figures : TrainerTunes()) {
    SCOPED_TRACE(figures.name);
    VirtualClock clock;
    clock.Advance(1000);  // an arbitrary present: figures count from the tune's first tick
    RecordingSpeaker speaker;
    TunePlayer player(clock, speaker);
    player.PlayTune(figures.tune);

    ASSERT_FALSE(speaker.Events().empty());
    ASSERT_EQ(speaker.Events().front().kind, RecordedEventKind::BeginRun);
    const Tick first = speaker.Events().front().tick;
    EXPECT_EQ(first, 1001);  // the first tick after the clock starts

    std::vector<SoundSpan> expected;
    Tick at = first;
    for (const NoteFigure& note : figures.notes) {
      expected.push_back({at, note.sounding, note.hz});
      at += note.sounding;
      if (note.silent > 0) {
        expected.push_back({at, note.silent, 0});
        at += note.silent;
      }
    }
    EXPECT_EQ(speaker.Spans(), expected);
    EXPECT_EQ(at - first, figures.wholeTune);

    EXPECT_EQ(clock.Now() - first, figures.returnTick);
    EXPECT_EQ(figures.wholeTune - figures.returnTick, figures.stillToSound);
    EXPECT_TRUE(player.Playing());
    EXPECT_LE(player.PendingNotes(), 1);
    EXPECT_EQ(player.RemainingTicks(), 1);
    // The tick of the return is the last one of the second-to-last note's sound.
    const std::uint16_t nextToLast = figures.notes[figures.notes.size() - 2].hz;
    EXPECT_EQ(speaker.ToneAt(clock.Now()), nextToLast);
    EXPECT_EQ(speaker.ToneAt(clock.Now() + 1), 0);

    player.WaitTuneIdle();
    EXPECT_EQ(clock.Now() - first, figures.wholeTune);
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.RemainingTicks(), 0);
  }
}

TEST(TrainerTunes, FarewellThenStopCutsTheLastTickAndTheRest) {
  VirtualClock clock;
  RecordingSpeaker speaker;
  TunePlayer player(clock, speaker);
  player.PlayTune(program_tunes::kFarewell);
  const Tick returned = clock.Now();
  EXPECT_EQ(speaker.ToneAt(returned), 1760);
  player.StopTunes();
  EXPECT_EQ(speaker.Events().back(), (RecordedEvent{RecordedEventKind::Cut, returned}));
  EXPECT_EQ(speaker.ToneAt(returned), 0);
  EXPECT_EQ(speaker.ToneChanges().back(), (ToneChange{returned, 0}));
  EXPECT_FALSE(player.Playing());
  EXPECT_EQ(player.PendingNotes(), 0);
}

}  // namespace
}  // namespace klaviatura
