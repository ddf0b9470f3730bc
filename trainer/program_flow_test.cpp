// The program's flow on scripted keys: the title screen, the pause prompt, the
// group-end remark, the continue menu, the farewell, the walk through the whole list
// and its restart, and the run's counters across all of them.
#include "trainer/program_flow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/cp866_literal.h"
#include "console/core/key_string.h"
#include "exercises/credits.h"
#include "exercises/exercise_list.h"
#include "exercises/list_cursor.h"
#include "trainer/testing/screen_pictures.h"
#include "trainer/testing/scripted_session.h"

namespace klaviatura {
namespace {

using testing::FreshWorkspace;
using testing::Glyphs;
using testing::NoteFrequencies;
using testing::ScriptedSession;
using testing::SessionEnd;

constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kSpace = 32;

const std::vector<int> kIntroNotes = {1319, 1397, 1568, 1760, 1568, 1760};
const std::vector<int> kFarewellNotes = {1760, 1568, 1760, 1568, 1760, 1760,
                                         1568, 1397, 1319, 1568, 1760};

// The pupil's side of a run: a cursor of its own walks the list in step with the
// program's, so the script can answer every item.
class Pupil {
 public:
  explicit Pupil(ScriptedSession& session) : session_(session) {
    for (int i = 0; i < 13; ++i) list_.readNextNumber();
  }

  // The next item as the program will read it; the list end puts it back to the start.
  Cp866Text NextItem() {
    Cp866Text item = list_.readNextText();
    if (item == Cp866Text(kListEndMarker)) list_.restart();
    return item;
  }

  // Types the next item, which must be an exercise text, and confirms it; returns it.
  Cp866Text TypeNextExercise(Tick at = 0) {
    Cp866Text text = NextItem();
    EXPECT_NE(text, Cp866Text(kGroupEndMarker));
    EXPECT_NE(text, Cp866Text(kListEndMarker));
    session_.Type(text, at);
    session_.Press(kEnter, at);
    return text;
  }

  // From the title up to the group-end remark after the first group: SPACE at the
  // title, each of the 45 texts typed right with SPACE after it. The remark's pause
  // prompt is next.
  void ThroughTheFirstGroup() {
    session_.Press(kSpace);
    for (int i = 0; i < 45; ++i) {
      TypeNextExercise();
      session_.Press(kSpace);
    }
    EXPECT_EQ(NextItem(), Cp866Text(kGroupEndMarker));
  }

 private:
  ScriptedSession& session_;
  ListCursor list_;
};

// Runs the whole program on the session's script.
SessionEnd RunProgram(ScriptedSession& session, std::optional<ProgramFlow>& flow) {
  return session.Run([&](Console& console, TunePlayer& player) {
    flow.emplace(console, player);
    flow->Run();
  });
}

// Cleared in the colour the screen before it left: 14 after a pause prompt or the
// menu, 12 after an exercise left by ESC before any key was accepted.
ScreenDump FarewellScreen(int clearColour = 14) {
  return BlankScreenDump(clearColour).Put(12, 32, U"До свидания.", 14).Cursor(13, 1);
}

ScreenDump MenuScreen() {
  ScreenDump menu = BlankScreenDump(14);
  menu.Put(10, 27, U"Продолжим тренировку ?", 14)
      .Put(12, 33, U"1. Да", 14)
      .Put(13, 33, U"2. Нет", 14);
  return menu.Put(15, 24, U"нажмите соответствующую ЦИФРУ", 14).Cursor(16, 1);
}

ScreenDump WithPausePrompt(ScreenDump picture) {
  return picture.Put(20, 20, U"Для продолжения нажмите ПРОБЕЛ", 14).Cursor(21, 1);
}

TEST(ProgramFlow, TheTitleScreen) {
  ScriptedSession session;
  const std::size_t space = session.Press(kSpace);
  session.CaptureBeforeKey(space);
  constexpr Tick kDuringIntro = 300;
  session.CaptureAtTick(kDuringIntro);
  std::optional<ProgramFlow> flow;
  EXPECT_EQ(RunProgram(session, flow), SessionEnd::InputExhausted);

  // The author credit is spelt by the list's first 13 items.
  std::string credit;
  for (int i = 0; i < 13; ++i)
    credit +=
        static_cast<char>(std::stoi(std::string(ExerciseList()[static_cast<std::size_t>(i)])));
  EXPECT_EQ(credit, std::string_view(kAuthorCredit));

  ScreenDump title = BlankScreenDump(7);
  title.Put(9, 10, U"Эта программа предназначена для тренировки учащихся по теме :", 7);
  title.Put(11, 19, U"\" К Л А В И А Т У Р А   К О М П Ь Ю Т Е Р А \"", 4);
  title.Put(17, 55, U"автор", 2);
  title.Put(17, 61, Glyphs(std::string_view(kAuthorCredit)), 10);
  title.Put(18, 51, Glyphs(std::string_view(kMakerCredit)), 5);
  EXPECT_EQ(session.ScreenBeforeKey(space), WithPausePrompt(title));

  // Nothing sounds before the SPACE; then the intro, and the first exercise is the
  // first text after the credit codes, drawn while the intro's last note sounds.
  EXPECT_EQ(NoteFrequencies(session.Speaker()), kIntroNotes);
  EXPECT_EQ(session.Speaker().Spans().front().start, 1);
  EXPECT_EQ(session.ScreenAtTick(kDuringIntro), BlankScreenDump(14))
      << "the intro plays on a cleared screen";
  EXPECT_EQ(session.Clock().Now(), 1 + 479) << "polling the first exercise";
  EXPECT_EQ(session.Screen(), FreshWorkspace(Cp866Text("Школа"_cp866), 14));
}

TEST(ProgramFlow, EscapeAtEveryKindOfPausePromptSaysGoodbye) {
  enum class Prompt { AfterTitle, AfterExercise, AfterGroupEnd };
  for (const Prompt prompt : {Prompt::AfterTitle, Prompt::AfterExercise, Prompt::AfterGroupEnd}) {
    SCOPED_TRACE(static_cast<int>(prompt));
    ScriptedSession session;
    Pupil pupil(session);
    if (prompt == Prompt::AfterExercise) {
      session.Press(kSpace);
      pupil.TypeNextExercise();
    }
    if (prompt == Prompt::AfterGroupEnd) pupil.ThroughTheFirstGroup();
    constexpr Tick kEscapeTick = 1'000'000;  // long after every tune has ended
    const std::size_t escape = session.Press(kEscape, kEscapeTick);
    session.Press(kSpace, kEscapeTick);  // never taken
    session.CaptureBeforeKey(escape);
    std::optional<ProgramFlow> flow;
    EXPECT_EQ(RunProgram(session, flow), SessionEnd::Returned);

    const ScreenDump beforeEscape = session.ScreenBeforeKey(escape);
    EXPECT_EQ(beforeEscape.glyphs[19].substr(19, 30), U"Для продолжения нажмите ПРОБЕЛ");
    if (prompt == Prompt::AfterGroupEnd) {
      EXPECT_EQ(beforeEscape.glyphs[12].substr(15, 37), U"Господи,как же медленно Вы печатаете.");
    }
    EXPECT_EQ(session.Keys().Taken().size(), escape + 1);
    EXPECT_EQ(session.Screen(), FarewellScreen());
    // Run returns one tick before the farewell's last A stops; its silent part and the
    // closing rest are left for StopTunes.
    const std::vector<int> notes = NoteFrequencies(session.Speaker());
    EXPECT_EQ(std::vector<int>(notes.end() - 11, notes.end()), kFarewellNotes);
    EXPECT_EQ(session.Clock().Now(), kEscapeTick + 1 + 1684);
    EXPECT_EQ(session.Player().PendingNotes(), 1);
    EXPECT_EQ(session.Speaker().ToneAt(session.Clock().Now()), 1760);
  }
}

TEST(ProgramFlow, ThePausePromptBeepsAtAnyOtherKeyOnceTheTuneHasEnded) {
  ScriptedSession session;
  session.Press(kSpace);
  // The intro plays from tick 1 to 624 and returns at 480, where the first exercise
  // takes the wrong key; its click joins behind the intro at 625 and returns at 693,
  // where the right keys complete the exercise at once.
  session.Type("ж"_cp866);
  session.Type("Школа"_cp866);
  session.Press(kEnter);
  const std::vector<KeyString> others = {Cp866Text("x"), Cp866Text::FromCode(kEnter),
                                         ExtendedKey(59), Cp866Text::FromCode(3), Cp866Text("1")};
  for (const KeyString& key : others) session.Press(key);
  session.Press(kSpace);
  const std::size_t next = session.Press(kEscape);  // in the next exercise
  session.CaptureBeforeKey(next);
  std::optional<ProgramFlow> flow;
  EXPECT_EQ(RunProgram(session, flow), SessionEnd::Returned);

  // The first bell waits for the click's end (625 + 156); the rest follow at once.
  EXPECT_EQ(session.GetDisplay().BellTicks(), std::vector<Tick>(others.size(), 625 + 156));
  EXPECT_EQ(session.ScreenBeforeKey(next), FreshWorkspace(Cp866Text("звоНок"_cp866), 14))
      << "SPACE goes on to the next item";
}

TEST(ProgramFlow, TheMenuTakesOnlyItsTwoAnswers) {
  for (const char answer : {'1', '2'}) {
    SCOPED_TRACE(answer);
    ScriptedSession session;
    Pupil pupil(session);
    pupil.ThroughTheFirstGroup();
    session.Press(kSpace);  // the remark's pause prompt
    // Wrong answers, each long after the one before: every one beeps, ESC included.
    const std::vector<KeyString> wrong = {
        Cp866Text("x"), Cp866Text::FromCode(kEscape), ExtendedKey(72),
        Cp866Text("3"), Cp866Text::FromCode(kEnter),  Cp866Text(" ")};
    std::vector<Tick> wrongTicks;
    for (std::size_t i = 0; i < wrong.size(); ++i) {
      wrongTicks.push_back(Tick(static_cast<std::int64_t>(1'000'000 + 1000 * i)));
      session.Press(wrong[i], wrongTicks.back());
    }
    constexpr Tick kAnswerTick = 2'000'000;
    const std::size_t answerKey = session.Press(Cp866Text(std::string(1, answer)), kAnswerTick);
    session.CaptureBeforeKey(answerKey);
    const Cp866Text next = pupil.NextItem();
    const std::size_t inNext = session.Press(kEscape, 3'000'000);
    session.CaptureBeforeKey(inNext);
    std::optional<ProgramFlow> flow;
    EXPECT_EQ(RunProgram(session, flow), SessionEnd::Returned);

    EXPECT_EQ(session.ScreenBeforeKey(answerKey), MenuScreen());
    EXPECT_EQ(session.GetDisplay().BellTicks(), wrongTicks);
    EXPECT_EQ(session.Screen(), FarewellScreen(answer == '1' ? 12 : 14));
    const std::vector<int> notes = NoteFrequencies(session.Speaker());
    if (answer == '1') {
      // The intro again, then the item after the marker.
      EXPECT_EQ(std::vector<int>(notes.end() - 17, notes.end() - 11), kIntroNotes);
      const auto& spans = session.Speaker().Spans();
      EXPECT_EQ(spans[spans.size() - 23 - 12].start, kAnswerTick + 1) << "the intro starts at once";
      EXPECT_EQ(session.ScreenBeforeKey(inNext), FreshWorkspace(next, 14));
      EXPECT_EQ(session.Keys().Taken().size(), inNext + 1);
    } else {
      EXPECT_EQ(std::vector<int>(notes.end() - 12, notes.end() - 11), std::vector<int>{1760})
          << "straight to the farewell, no intro";
      EXPECT_EQ(session.Keys().Taken().size(), answerKey + 1);
    }
  }
}

ScreenDump RemarkScreen() {
  return WithPausePrompt(
      BlankScreenDump(14).Put(13, 16, U"Господи,как же медленно Вы печатаете.", 13));
}

// A completed exercise under the pause prompt: the target all dark grey, the command
// buffer emptied, the text in the memory panel.
ScreenDump CompletedScreen(const Cp866Text& text) {
  ScreenDump picture = testing::TypedWorkspace(text, text.Length(), 14);
  picture.Put(11, 10, std::u32string(60, U' '), 15).Put(17, 10, Glyphs(text), 15);
  return WithPausePrompt(picture);
}

// Every item of the list in order and on over the start: 102 exercises and five group
// ends, the list end with the menu at once, then the 13 credit codes as digit texts
// and "Школа" again. The screen at every pause prompt and menu is checked in order.
TEST(ProgramFlow, AFullPassOverTheListAndTheStartOfTheNext) {
  ScriptedSession session;
  Pupil pupil(session);
  session.Press(kSpace);
  std::vector<std::size_t> checkedKeys;
  std::vector<ScreenDump> expected;
  auto expectBefore = [&](std::size_t key, ScreenDump picture) {
    session.CaptureBeforeKey(key);
    checkedKeys.push_back(key);
    expected.push_back(std::move(picture));
  };
  std::vector<int> exercisesPerGroup = {0};
  for (bool listEnded = false; !listEnded;) {
    const Cp866Text item = pupil.NextItem();
    if (item == Cp866Text(kGroupEndMarker)) {
      expectBefore(session.Press(kSpace), RemarkScreen());
      expectBefore(session.Press('1'), MenuScreen());
      exercisesPerGroup.push_back(0);
    } else if (item == Cp866Text(kListEndMarker)) {
      expectBefore(session.Press('1'), MenuScreen());  // no remark, no pause prompt
      listEnded = true;
    } else {
      ++exercisesPerGroup.back();
      session.Type(item);
      session.Press(kEnter);
      expectBefore(session.Press(kSpace), CompletedScreen(item));
    }
  }
  EXPECT_EQ(exercisesPerGroup, (std::vector<int>{45, 14, 8, 10, 12, 13}));
  for (int i = 0; i < 13; ++i) {
    const Cp866Text digits = pupil.TypeNextExercise();
    EXPECT_EQ(digits, Cp866Text(ExerciseList()[static_cast<std::size_t>(i)]));
    expectBefore(session.Press(kSpace), CompletedScreen(digits));
  }
  const Cp866Text first = pupil.NextItem();
  EXPECT_EQ(first, Cp866Text("Школа"_cp866));
  expectBefore(session.Press(kEscape), FreshWorkspace(first, 14));
  std::optional<ProgramFlow> flow;
  EXPECT_EQ(RunProgram(session, flow), SessionEnd::Returned);

  ASSERT_EQ(checkedKeys.size(), 102u + 5u * 2u + 1u + 13u + 1u);
  int mismatches = 0;
  for (std::size_t i = 0; i < checkedKeys.size() && mismatches < 3; ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    const bool same = session.ScreenBeforeKey(checkedKeys[i]) == expected[i];
    EXPECT_TRUE(same) << ::testing::PrintToString(session.ScreenBeforeKey(checkedKeys[i]));
    if (!same) ++mismatches;
  }
  EXPECT_EQ(session.Keys().Taken().size(), session.Keys().ScriptLength());
  EXPECT_EQ(session.Screen(), FarewellScreen(12));
  EXPECT_EQ(flow->Counters().errorCount, 0);
  EXPECT_EQ(flow->Cursor().Position(), 15) << "on the item after Школа";
}

// Four errors in the last exercise of group 1 and one in the first of group 2: the
// count survives the group end, the remark, the menu and the intro, and the second
// exercise starts over at its first error.
TEST(ProgramFlow, TheErrorCountRunsOnAcrossTheGroupEndAndTheMenu) {
  ScriptedSession session;
  Pupil pupil(session);
  session.Press(kSpace);
  for (int i = 0; i < 44; ++i) {
    pupil.TypeNextExercise();
    session.Press(kSpace);
  }
  for (int i = 0; i < 4; ++i) session.Press(ExtendedKey(80));  // no hint: a plain error each
  const Cp866Text first = pupil.TypeNextExercise();
  const std::size_t enter = session.Keys().ScriptLength() - 1;
  session.CaptureBeforeKey(enter);
  session.Press(kSpace);
  EXPECT_EQ(pupil.NextItem(), Cp866Text(kGroupEndMarker));
  session.Press(kSpace);
  session.Press('1');
  const Cp866Text second = pupil.NextItem();
  session.Press(ExtendedKey(80));
  const std::size_t afterRestart = session.Press(kEscape, 1'000'000);
  session.CaptureBeforeKey(afterRestart);
  std::optional<ProgramFlow> flow;
  RunProgram(session, flow);

  EXPECT_EQ(
      session.ScreenBeforeKey(enter).glyphs[10].substr(9, static_cast<std::size_t>(first.Length())),
      Glyphs(first))
      << "four errors: no restart in the first";
  EXPECT_EQ(session.ScreenBeforeKey(afterRestart), FreshWorkspace(second, 15)) << "restarted";
  EXPECT_EQ(flow->Counters().errorCount, 0);
}

// A SPACE typed while the intro plays is not lost and not taken for the pause prompt:
// the first exercise judges it, as a wrong key.
TEST(ProgramFlow, ASpaceTypedDuringTheIntroGoesToTheFirstExercise) {
  ScriptedSession session;
  session.Press(kSpace);
  const std::size_t early = session.Press(kSpace, 200);
  std::optional<ProgramFlow> flow;
  EXPECT_EQ(RunProgram(session, flow), SessionEnd::InputExhausted);
  EXPECT_EQ(session.Keys().Taken()[early].taken, 1 + 479) << "taken when the intro returned";
  EXPECT_EQ(flow->Counters().errorCount, 1);
}

}  // namespace
}  // namespace klaviatura
