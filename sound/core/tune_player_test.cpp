#include "sound/core/tune_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/virtual_clock.h"

namespace klaviatura {
namespace {

// Records what the player tells the speaker and, for each Sound, the clock's present
// at the moment it was told: that shows when PlayTune waited for room.
class ClockedSpeaker final : public Speaker {
 public:
  explicit ClockedSpeaker(VirtualClock& clock) : clock_(clock) {}
  void BeginRun(Tick firstTick) override { record.BeginRun(firstTick); }
  void Sound(Tick start, Tick duration, std::uint16_t hz) override {
    toldAt.push_back(clock_.Now());
    record.Sound(start, duration, hz);
  }
  void Cut(Tick tick) override { record.Cut(tick); }

  RecordingSpeaker record;
  std::vector<Tick> toldAt;

 private:
  VirtualClock& clock_;
};

// 20 notes of 46 units, each a sounding entry of 60 ticks and a gap of 7: 40 entries.
std::string TwentyNotes() {
  std::string tune = "T32L64";
  tune.append(20, 'C');
  return tune;
}

class TunePlayerTest : public testing::Test {
 protected:
  // Every span follows the one before it without a break.
  void ExpectContiguous() {
    const std::vector<SoundSpan>& spans = speaker_.record.Spans();
    for (std::size_t index = 1; index < spans.size(); ++index) {
      SCOPED_TRACE(index);
      EXPECT_EQ(spans[index].start, spans[index - 1].start + spans[index - 1].duration);
    }
  }
  std::size_t Runs() const {
    std::size_t runs = 0;
    for (const RecordedEvent& event : speaker_.record.Events()) {
      if (event.kind == RecordedEventKind::BeginRun) ++runs;
    }
    return runs;
  }

  VirtualClock clock_;
  ClockedSpeaker speaker_{clock_};
  TunePlayer player_{clock_, speaker_};
};

TEST_F(TunePlayerTest, SettingsCarryOverBetweenCalls) {
  player_.PlayTune("O3L8T240MS");
  EXPECT_EQ(player_.State(), (TuneState{240, 8, 3, Articulation::Staccato, PlayMode::Foreground}));
  EXPECT_TRUE(speaker_.record.Events().empty());  // settings alone start nothing
  player_.PlayTune("A");
  // 96000 div (240 * 8) = 50 units: staccato 37 sounding, 12 silent.
  EXPECT_EQ(speaker_.record.Spans(), (std::vector<SoundSpan>{{1, 55, 880}, {56, 18, 0}}));
}

TEST_F(TunePlayerTest, OneNoteReturnsAtOnceAndIsHeardInFull) {
  player_.PlayTune("A");
  EXPECT_EQ(clock_.Now(), 0);
  EXPECT_TRUE(player_.Playing());
  EXPECT_EQ(player_.PendingNotes(), 1);
  EXPECT_EQ(player_.RemainingTicks(), 0);  // the clock has not had its first tick yet
  clock_.Advance(1);
  EXPECT_EQ(player_.PendingNotes(), 0);
  EXPECT_EQ(player_.RemainingTicks(), 262);
  player_.WaitTuneIdle();
  EXPECT_EQ(clock_.Now(), 1 + 262 + 37);
  EXPECT_EQ(speaker_.record.ToneChanges(), (std::vector<ToneChange>{{1, 1760}, {263, 0}}));
}

TEST_F(TunePlayerTest, MoreThan38EntriesWaitForRoomWhileTheFirstSound) {
  player_.PlayTune(TwentyNotes());
  const std::vector<SoundSpan>& spans = speaker_.record.Spans();
  ASSERT_EQ(spans.size(), 40u);
  ExpectContiguous();
  EXPECT_EQ(Runs(), 1u);
  // The first 38 are told when the clock starts at the full queue, before tick 1; the
  // 39th once the clock has taken the first entry, the 40th once it took the second.
  for (std::size_t index = 0; index < 38; ++index) EXPECT_EQ(speaker_.toldAt[index], 0);
  EXPECT_EQ(speaker_.toldAt[38], spans[0].start);
  EXPECT_EQ(speaker_.toldAt[39], spans[1].start);
  // Then the ordinary return: the last tick of the 19th note's sound.
  EXPECT_EQ(clock_.Now(), spans[36].start + spans[36].duration - 1);
}

TEST_F(TunePlayerTest, TwoTunesInARowJoinWithoutAGap) {
  player_.PlayTune("L15N6N3");
  player_.PlayTune("L15N6N3");
  EXPECT_EQ(Runs(), 1u);
  ExpectContiguous();
  EXPECT_EQ(speaker_.record.Spans()[4].start, 1 + 156);
  EXPECT_EQ(clock_.Now(), 1 + 156 + 68);
  // Called after the player fell silent, a tune starts a run of its own.
  player_.WaitTuneIdle();
  clock_.Advance(5);
  player_.PlayTune("L15N6N3");
  EXPECT_EQ(Runs(), 2u);
  EXPECT_EQ(speaker_.record.Spans()[8].start, 1 + 312 + 5 + 1);
}

// The clock takes the next entry on the tick where the last one ends; a call on the
// tick before still joins the run, a call on that tick finds the player stopped.
TEST(TunePlayerJoin, ACallJoinsTheRunUntilItsLastTick) {
  struct Row {
    Tick callBeforeEnd;
    Tick secondStart;
    std::size_t runs;
  };
  const Row rows[] = {{1, 157, 1}, {0, 158, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.callBeforeEnd);
    VirtualClock clock;
    RecordingSpeaker speaker;
    TunePlayer player(clock, speaker);
    player.PlayTune("MBL15N6N3");  // ticks 1..156
    clock.WaitUntil(157 - row.callBeforeEnd);
    player.PlayTune("N6");
    EXPECT_EQ(speaker.Spans()[4].start, row.secondStart);
    std::size_t runs = 0;
    for (const RecordedEvent& event : speaker.Events())
      runs += event.kind == RecordedEventKind::BeginRun;
    EXPECT_EQ(runs, row.runs);
  }
}

TEST_F(TunePlayerTest, StopMidNoteThenPlayFromAnEmptyQueueWithTheSameSettings) {
  player_.PlayTune("O3L8MBCDEFG");
  clock_.Advance(100);
  const TuneState settings = player_.State();
  player_.StopTunes();
  EXPECT_EQ(speaker_.record.Events().back(), (RecordedEvent{RecordedEventKind::Cut, 100}));
  EXPECT_EQ(speaker_.record.ToneAt(99), 523);
  EXPECT_EQ(speaker_.record.ToneAt(100), 0);
  EXPECT_FALSE(player_.Playing());
  EXPECT_EQ(player_.PendingNotes(), 0);
  EXPECT_EQ(player_.RemainingTicks(), 0);
  EXPECT_EQ(player_.State(), settings);

  speaker_.record.Clear();
  player_.PlayTune("A");
  EXPECT_EQ(speaker_.record.Events().front(), (RecordedEvent{RecordedEventKind::BeginRun, 101}));
  EXPECT_EQ(speaker_.record.Spans().front(), (SoundSpan{101, 130, 880}));  // L8 carried over
  // Stopping an idle player tells the speaker nothing.
  player_.WaitTuneIdle();
  const std::size_t events = speaker_.record.Events().size();
  player_.StopTunes();
  EXPECT_EQ(speaker_.record.Events().size(), events);
}

TEST_F(TunePlayerTest, BackgroundModeReturnsOnceQueuedUnlessItNeedsRoom) {
  player_.PlayTune("MBCDE");
  EXPECT_EQ(clock_.Now(), 0);
  EXPECT_EQ(player_.PendingNotes(), 3);
  player_.WaitTuneIdle();
  EXPECT_EQ(clock_.Now(), 1 + 3 * 299);

  speaker_.record.Clear();
  player_.PlayTune(TwentyNotes());  // two takes make room for the last two entries
  const std::vector<SoundSpan>& spans = speaker_.record.Spans();
  ASSERT_EQ(spans.size(), 40u);
  EXPECT_EQ(clock_.Now(), spans[1].start);
  EXPECT_EQ(player_.State().mode, PlayMode::Background);
}

TEST_F(TunePlayerTest, WaitTuneIdleAfterTheWarningTuneWaits121Ticks) {
  player_.PlayTune("o4l11FFFGFECCCGGABA");
  const Tick returned = clock_.Now();
  player_.WaitTuneIdle();
  EXPECT_EQ(clock_.Now() - returned, 121);
  player_.WaitTuneIdle();  // idle already: at once
  EXPECT_EQ(clock_.Now() - returned, 121);
}

TEST_F(TunePlayerTest, EmptyStringReturnsAtOnceWhenIdleAndFollowsTheRuleOtherwise) {
  player_.PlayTune("");
  player_.PlayTune("P0");
  EXPECT_EQ(clock_.Now(), 0);
  EXPECT_TRUE(speaker_.record.Events().empty());
  EXPECT_FALSE(player_.Playing());

  // The rule counts what an earlier call left: one note entry playing, with its
  // sound 262 ticks long, lets an empty call return only on its last sounding tick.
  player_.PlayTune("MBA");
  clock_.Advance(5);
  player_.PlayTune("MF");
  EXPECT_EQ(clock_.Now(), 1 + 262 - 1);
}

TEST_F(TunePlayerTest, RestsAndArticulationsBecomeEntries) {
  struct Row {
    const char* tune;
    std::vector<SoundSpan> spans;
  };
  const Row rows[] = {
      {"MBP4.", {{1, 450, 0}}},
      {"MBN0", {{1, 300, 0}}},
      {"MBMLCD", {{1, 300, 1047}, {301, 300, 1175}}},
      {"MBMSC", {{1, 225, 1047}, {226, 75, 0}}},
      {"MBMNC", {{1, 262, 1047}, {263, 37, 0}}},
      {"MBT255L64C", {{1, 6, 1047}}},  // 5 units: the silent part of 0 is left out
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tune);
    VirtualClock clock;
    RecordingSpeaker speaker;
    TunePlayer player(clock, speaker);
    player.PlayTune(row.tune);
    EXPECT_EQ(speaker.Spans(), row.spans);
  }
}

TEST_F(TunePlayerTest, FaultyStringsKeepWhatTheyQueued) {
  struct Row {
    const char* tune;
    int pending;
    bool playing;
    TuneState state;
  };
  const Row rows[] = {
      {"O3CDX", 2, false, {120, 4, 3, Articulation::Normal, PlayMode::Foreground}},
      {"MBO7", 0, false, {120, 4, 4, Articulation::Normal, PlayMode::Background}},
      // the queue filled up on the 19th note, so the clock runs
      {"T32L64CCCCCCCCCCCCCCCCCCCC-",
       19,
       true,
       {32, 64, 4, Articulation::Normal, PlayMode::Foreground}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tune);
    VirtualClock clock;
    RecordingSpeaker speaker;
    TunePlayer player(clock, speaker);
    try {
      player.PlayTune(row.tune);
      ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.Message(), kIllegalFunctionCall);
      EXPECT_EQ(error.ModuleName(), "SOUND");
    }
    EXPECT_EQ(player.PendingNotes(), row.pending);
    EXPECT_EQ(player.Playing(), row.playing);
    EXPECT_EQ(player.State(), row.state);
  }
}

TEST_F(TunePlayerTest, EntriesLeftByAFaultyStringPlayBeforeTheNextTune) {
  EXPECT_THROW(player_.PlayTune("O3CDX"), FatalError);
  player_.PlayTune("MBE");
  const std::vector<SoundSpan>& spans = speaker_.record.Spans();
  ASSERT_EQ(spans.size(), 6u);
  EXPECT_EQ(spans[0].hz, 523);
  EXPECT_EQ(spans[2].hz, 587);
  EXPECT_EQ(spans[4].hz, 659);
}

TEST_F(TunePlayerTest, CatchingUpCostsNothingForTheTicksThatPassed) {
  player_.PlayTune("MBCDEFGAB");
  clock_.Advance(Tick{std::int64_t{1} << 50});
  EXPECT_FALSE(player_.Playing());
  player_.PlayTune("MFL15N6N3");
  EXPECT_EQ(speaker_.record.Events().back().kind, RecordedEventKind::Sound);
  EXPECT_EQ(clock_.Now(), (Tick{std::int64_t{1} << 50}) + 1 + 68);
}

}  // namespace
}  // namespace klaviatura
