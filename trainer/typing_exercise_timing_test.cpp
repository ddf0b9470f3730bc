// The order of sounds and screen changes for a wrong key with a hint, to the tick: the
// hint stays while the warning tune plays, row 19 is blanked just before the tune's
// last note, the error click follows that note with no gap, and polling resumes as
// the click's first tone ends; on the fifth error the repeat message shows while the
// click ends, and the workspace is redrawn while the repeat tune's last note sounds.
// Keys typed meanwhile are judged afterwards, in order.
//
// The session starts at tick 0 with the player idle, and the wrong key is taken at
// tick 0, so the warning tune's first tick is 1.
#include <gtest/gtest.h>

#include "base/cp866_literal.h"
#include "trainer/testing/screen_pictures.h"
#include "trainer/testing/scripted_session.h"
#include "trainer/typing_exercise.h"

namespace klaviatura {
namespace {

using testing::FreshWorkspace;
using testing::ScriptedSession;
using testing::TypedWorkspace;

// The warning tune: 14 notes of 94 sounding and 13 silent ticks from tick 1; PlayTune
// returns 1377 ticks after its first tick.
constexpr Tick kWarningStart = 1;
constexpr Tick kWarningReturn = kWarningStart + 1377;
constexpr Tick kWarningLastNote = kWarningStart + 13 * 107;
constexpr Tick kWarningEnd = kWarningStart + 1498;
// The click: F 87 Hz and D 73 Hz, 69 sounding and 9 silent ticks each; returns 68
// ticks after its first tick.
constexpr Tick kClickStart = kWarningEnd;
constexpr Tick kClickReturn = kClickStart + 68;
constexpr Tick kClickEnd = kClickStart + 156;
// The repeat tune: 7 notes of 105 + 15 ticks; returns 704 ticks after its first tick.
constexpr Tick kRepeatStart = kClickEnd;
constexpr Tick kRepeatReturn = kRepeatStart + 704;
constexpr Tick kRepeatLastNote = kRepeatStart + 6 * 120;
constexpr Tick kRepeatEnd = kRepeatStart + 840;

const auto kTarget = "Школа"_cp866;

ScreenDump WithHint(ScreenDump picture) {
  return picture.Put(19, 17, U"А алфавит за Вас тётя будет переключать ?!!", 15).Cursor(20, 1);
}

ScreenDump HintBlanked(ScreenDump picture) {
  return picture.Put(19, 1, std::u32string(71, U' '), 15).Cursor(19, 72);
}

TEST(TypingExerciseTiming, AWrongKeyWithAHint) {
  ScriptedSession session;
  session.Type("W"_cp866);                                      // wrong alphabet: Ш expected
  const std::size_t typedAhead = session.Type("Ш"_cp866, 500);  // while the tune plays
  for (const Tick tick : {kWarningStart, kWarningReturn - 1, kWarningReturn, kClickReturn - 1}) {
    session.CaptureAtTick(tick);
  }
  session.RunExercise(kTarget);

  const ScreenDump workspace = FreshWorkspace(Cp866Text(kTarget));
  EXPECT_EQ(session.ScreenAtTick(kWarningStart), WithHint(workspace));
  EXPECT_EQ(session.ScreenAtTick(kWarningReturn - 1), WithHint(workspace));
  EXPECT_EQ(session.ScreenAtTick(kWarningReturn), HintBlanked(workspace))
      << "blanked on the tick PlayTune returns, before the last note";
  EXPECT_EQ(session.ScreenAtTick(kClickReturn - 1), HintBlanked(workspace));

  const std::vector<SoundSpan> tail(session.Speaker().Spans().end() - 6,
                                    session.Speaker().Spans().end());
  EXPECT_EQ(tail, (std::vector<SoundSpan>{
                      {kWarningLastNote, 94, 1760},
                      {kWarningLastNote + 94, 13, 0},
                      {kClickStart, 69, 87},  // straight after the warning's last gap
                      {kClickStart + 69, 9, 0},
                      {kClickStart + 78, 69, 73},
                      {kClickStart + 147, 9, 0},
                  }));
  ASSERT_EQ(session.Speaker().Spans().size(), 28u + 4u);
  EXPECT_EQ(session.Speaker().Spans().front(), (SoundSpan{kWarningStart, 94, 1397}));

  // The key typed during the tune waited and was taken as the click's call returned,
  // with the click's first tone in its last tick and its second tone still to come.
  const auto& taken = session.Keys().Taken();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].taken, 0);
  EXPECT_EQ(taken[typedAhead].taken, kClickReturn);
  EXPECT_EQ(session.Speaker().ToneAt(kClickReturn), 87);
  // Judged right. Row 6 was blanked in colour 15, the hint's, not the usual 12.
  ScreenDump typed = HintBlanked(workspace);
  typed.Put(6, 10, std::u32string(60, U' '), 15).Put(6, 10, U"Ш", 8).Put(6, 11, U"кола", 15);
  typed.Put(11, 10, std::u32string(60, U' '), 15).Put(11, 10, U"Ш", 15).Cursor(12, 1);
  EXPECT_EQ(session.Screen(), typed);
  EXPECT_EQ(session.Counters().errorCount, 1);
}

TEST(TypingExerciseTiming, TheFifthErrorWithAHint) {
  ScriptedSession session;
  session.Counters().errorCount = 4;
  session.Type("W"_cp866);
  // Typed while the tunes play: judged after the redraw, in order.
  const std::size_t typedAhead = session.Type("Ш"_cp866, 100);
  session.Type("к"_cp866, kClickReturn + 10);
  session.Type("о"_cp866, kRepeatEnd + 100);
  for (const Tick tick : {kClickReturn - 1, kClickReturn, kRepeatReturn - 1})
    session.CaptureAtTick(tick);
  session.CaptureBeforeKey(typedAhead);
  session.RunExercise(kTarget);

  const ScreenDump workspace = FreshWorkspace(Cp866Text(kTarget));
  EXPECT_EQ(session.ScreenAtTick(kClickReturn - 1), HintBlanked(workspace));
  ScreenDump repeat = HintBlanked(workspace);
  repeat.Put(20, 25, U"Прийдётся повторить", 15).Cursor(21, 1);
  EXPECT_EQ(session.ScreenAtTick(kClickReturn), repeat) << "shown while the click ends";
  EXPECT_EQ(session.ScreenAtTick(kRepeatReturn - 1), repeat) << "and through the repeat tune";
  EXPECT_EQ(session.ScreenBeforeKey(typedAhead), FreshWorkspace(Cp866Text(kTarget), 15))
      << "cleared and redrawn while the last note sounds";
  EXPECT_EQ(session.Speaker().ToneAt(kRepeatReturn), 831);

  const auto& spans = session.Speaker().Spans();
  ASSERT_EQ(spans.size(), 28u + 4u + 14u);
  EXPECT_EQ(spans[32], (SoundSpan{kRepeatStart, 105, 880})) << "straight after the click";
  EXPECT_EQ(spans[44], (SoundSpan{kRepeatLastNote, 105, 831}));
  EXPECT_EQ(spans[45], (SoundSpan{kRepeatLastNote + 105, 15, 0}));

  const auto& taken = session.Keys().Taken();
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[typedAhead].taken, kRepeatReturn);
  EXPECT_EQ(taken[2].taken, kRepeatReturn);
  EXPECT_EQ(taken[3].taken, kRepeatEnd + 100);
  EXPECT_EQ(session.Screen(), TypedWorkspace(Cp866Text(kTarget), 3, 15));
  EXPECT_EQ(session.Counters().errorCount, 0);
}

}  // namespace
}  // namespace klaviatura
