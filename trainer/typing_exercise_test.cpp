// The typing exercise run on scripted keys: the workspace, accepted keys, the hints,
// the premature Enter, the restart after five errors, ESC, and completion.
#include "trainer/typing_exercise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866_literal.h"
#include "console/core/key_string.h"
#include "trainer/testing/screen_pictures.h"
#include "trainer/testing/scripted_session.h"

namespace klaviatura {
namespace {

using testing::FreshWorkspace;
using testing::NoteFrequencies;
using testing::ScriptedSession;
using testing::TypedWorkspace;

constexpr int kEnter = 13;
constexpr int kEscape = 27;

// The first notes of the tunes, enough to tell from the log which tune played.
const std::vector<int> kWarningNotes = {1397, 1397, 1397, 1568, 1397, 1319, 1047,
                                        1047, 1047, 1568, 1568, 1760, 1976, 1760};
// Every counted error ends with this pair, so its place in the log shows that a hint or message
// tune came before the click, and how many errors were counted.
const std::vector<int> kClickNotes = {87, 73};
const std::vector<int> kRepeatNotes = {880, 659, 880, 659, 880, 831, 831};
const std::vector<int> kPrematureEnterNotes = {523, 659, 784, 659, 587, 784,
                                               523, 659, 699, 784, 699, 523};

// Takes `first` by value, so the note constants stay unchanged while calls nest: Then(kClickNotes,
// kClickNotes) gives {87, 73, 87, 73}. The tests compare the result with the whole log, so one
// missing or extra note fails them.
std::vector<int> Then(std::vector<int> first, const std::vector<int>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// ESC is the first key taken, so the picture captured just before it holds what Start drew and
// nothing else.
TEST(TypingExercise, DrawsTheWorkspaceBeforeTheFirstKey) {
  ScriptedSession session;
  const std::size_t first = session.Press(kEscape);
  session.CaptureBeforeKey(first);
  EXPECT_EQ(session.RunExercise("Школа"_cp866), ExerciseResult::Quit);
  EXPECT_EQ(session.ScreenBeforeKey(first), FreshWorkspace(Cp866Text("Школа"_cp866)));
}

TEST(TypingExercise, RightKeysMoveFromTheTargetLineIntoTheCommandBuffer) {
  ScriptedSession session;
  session.Type("Шк"_cp866);
  const std::size_t escape = session.Press(kEscape);
  session.CaptureBeforeKey(escape);
  session.RunExercise("Школа"_cp866);

  // Blanks go down before the text, in the order Accept prints them, or they would wipe it out.
  // Two accepted letters put the untyped rest at column 10 + 2 = 12, and the line end after the
  // command buffer on row 11 leaves the cursor at row 12, column 1.
  ScreenDump expected = FreshWorkspace(Cp866Text("Школа"_cp866));
  expected.Put(6, 10, std::u32string(60, U' '), 15).Put(11, 10, std::u32string(60, U' '), 15);
  expected.Put(6, 10, U"Шк", 8).Put(6, 12, U"ола", 15).Put(11, 10, U"Шк", 15).Cursor(12, 1);
  EXPECT_EQ(session.ScreenBeforeKey(escape), expected);
  // Ties the shared helper to the picture spelled out by hand above; the later tests build on
  // TypedWorkspace without repeating that check.
  EXPECT_EQ(expected, TypedWorkspace(Cp866Text("Школа"_cp866), 2));
  EXPECT_TRUE(session.Speaker().Spans().empty());
  EXPECT_EQ(session.Counters().errorCount, 0);
}

TEST(TypingExercise, EnterAfterTheWholeTextStoresItInTheMemoryPanel) {
  ScriptedSession session;
  session.Type("key"_cp866);
  session.Press(kEnter);
  // Starts above zero so that the final check shows the confirming Enter resets the count, not
  // merely that it stayed at zero.
  session.Counters().extraKeyCount = 2;
  EXPECT_EQ(session.RunExercise("key"_cp866), ExerciseResult::Completed);

  ScreenDump expected = TypedWorkspace(Cp866Text("key"_cp866), 3);
  expected.Put(11, 10, std::u32string(60, U' '), 15).Put(17, 10, U"key", 15).Cursor(18, 1);
  EXPECT_EQ(session.Screen(), expected) << "row 11 emptied, row 17 filled, nothing else";
  // Three letters and the Enter make four keys.
  EXPECT_EQ(session.Keys().Taken().size(), 4u) << "returns at once, polls no further";
  EXPECT_EQ(session.Counters().extraKeyCount, 0);
  EXPECT_TRUE(session.Speaker().Spans().empty());
}

TEST(TypingExercise, EscapeQuitsAtOnceAndLeavesTheScreenAsItIs) {
  struct Case {
    const char* name;
    std::string typedBefore;  // code page 866 bytes
  };
  // Run looks for ESC before any other branch. The cases put it at each state that could otherwise
  // matter: nothing typed, part typed, an error just judged, and no text remaining.
  const Case cases[] = {
      {"before any key", ""},
      {"midway", std::string("Шк"_cp866)},
      {"after a wrong key", "x"},
      {"after the whole text", std::string("Школа"_cp866)},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ScriptedSession session;
    session.Type(row.typedBefore);
    // Press returns the key's place in the script, counted from 0. After "Шк" that is 2, so three
    // keys have been taken when the exercise quits; a poll past ESC would take the 'a' as well.
    const std::size_t escape = session.Press(kEscape);
    session.Press('a');  // never taken
    session.CaptureBeforeKey(escape);
    EXPECT_EQ(session.RunExercise("Школа"_cp866), ExerciseResult::Quit);
    EXPECT_EQ(session.Screen(), session.ScreenBeforeKey(escape));
    EXPECT_EQ(session.Keys().Taken().size(), escape + 1);
  }
}

// Which hint (if any) a wrong key brings, seen on the screen while the warning tune
// plays and heard in the sound log.
TEST(TypingExercise, WrongKeysAreCountedWithTheirHints) {
  enum class Hint { None, WrongAlphabet, MissingSpace };
  struct Case {
    const char* name;
    std::string target;  // code page 866 bytes
    KeyString key;
    Hint hint;
  };
  // Neighbouring cases mark the edges of the rules: for ж a semicolon brings no hint but a Latin f
  // does, and for k a vertical bar does but a left brace does not. An extended key has first code
  // 0, so it brings no alphabet hint, yet where a blank is expected it still counts as a missing
  // space.
  const Case cases[] = {
      {"right letter in the wrong case", std::string("Школа"_cp866), Cp866Text("ш"_cp866),
       Hint::None},
      {"ж expected, semicolon typed", std::string("ж"_cp866), Cp866Text(";"), Hint::None},
      {"ж expected, Latin f typed", std::string("ж"_cp866), Cp866Text("f"), Hint::WrongAlphabet},
      {"k expected, vertical bar typed", "k", Cp866Text("|"), Hint::WrongAlphabet},
      {"k expected, left brace typed", "k", Cp866Text("{"), Hint::None},
      {"k expected, Russian л typed", "k", Cp866Text("л"_cp866), Hint::WrongAlphabet},
      {"blank expected, extended key typed", " x", ExtendedKey(72), Hint::MissingSpace},
      {"blank expected, letter typed", " x", Cp866Text("x"), Hint::MissingSpace},
      {"blank expected, Ctrl+C typed", " x", Cp866Text::FromCode(3), Hint::MissingSpace},
      {"letter expected, extended key typed", "k", ExtendedKey(59), Hint::None},
      {"Russian letter expected, extended key typed", std::string("ж"_cp866), ExtendedKey(75),
       Hint::None},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ScriptedSession session;
    session.Press(row.key);
    // The second argument is the tick at which the key is typed, late enough here for the hint and
    // its tune to be over.
    session.Press(kEscape, 10'000);
    // Falls about halfway through the warning tune, whose call begins at tick 1 and returns 1377
    // ticks later, so a hint is still on the screen.
    constexpr Tick kDuringWarning = 700;
    session.CaptureAtTick(kDuringWarning);
    session.RunExercise(row.target);

    EXPECT_EQ(session.Counters().errorCount, 1);
    ScreenDump expected = FreshWorkspace(Cp866Text(row.target));
    ScreenDump duringWarning = expected;
    switch (row.hint) {
      case Hint::None:
        // With no hint the warning tune must be absent and the screen untouched, since a wrong key
        // draws nothing itself.
        EXPECT_EQ(NoteFrequencies(session.Speaker()), kClickNotes);
        break;
      case Hint::WrongAlphabet:
        duringWarning.Put(19, 17, U"А алфавит за Вас тётя будет переключать ?!!", 15).Cursor(20, 1);
        EXPECT_EQ(NoteFrequencies(session.Speaker()), Then(kWarningNotes, kClickNotes));
        break;
      case Hint::MissingSpace:
        duringWarning.Put(19, 21, U"Вы забыли ввести символ \" ПРОБЕЛ \"", 15).Cursor(20, 1);
        EXPECT_EQ(NoteFrequencies(session.Speaker()), Then(kWarningNotes, kClickNotes));
        break;
    }
    // The blanks are written without a line end: 71 of them from column 1 leave the cursor at
    // column 72 of the same row.
    if (row.hint != Hint::None) {
      EXPECT_EQ(session.ScreenAtTick(kDuringWarning), duringWarning);
      // Blanked: 71 spaces in colour 15 from row 19, column 1.
      expected.Put(19, 1, std::u32string(71, U' '), 15).Cursor(19, 72);
    }
    EXPECT_EQ(session.Screen(), expected) << "nothing typed, the hint blanked";
  }
}

TEST(TypingExercise, KeysAfterTheWholeTextBringTheEnterHints) {
  ScriptedSession session;
  session.Type("key"_cp866);
  // Three extra keys, each typed long after the hint before it has finished.
  const std::size_t firstExtra = session.Press('x', 10'000);
  session.Press('y', 20'000);
  session.Press(ExtendedKey(59), 30'000);
  session.Press(kEnter, 40'000);
  // Each capture comes 500 ticks after its extra key, while that key's hint is still showing.
  for (const Tick tick : {10'500, 20'500, 30'500}) session.CaptureAtTick(tick);
  EXPECT_EQ(session.RunExercise("key"_cp866), ExerciseResult::Completed);

  const ScreenDump typed = TypedWorkspace(Cp866Text("key"_cp866), 3);
  ScreenDump weak = typed;
  weak.Put(19, 9, U"Напечатать информацию и ввести информацию - это две разные вещи", 3)
      .Cursor(20, 1);
  // The strong hint is written without a line end, so the cursor stays on row 19.
  ScreenDump strong = typed;
  // The blanking uses the colour still current, which the earlier hint left at 3. The text has 41
  // characters from column 21, hence the cursor at column 62.
  strong.Put(19, 1, std::u32string(71, U' '), 3);
  strong.Put(19, 21, U"Да, нажмите клавишу \" Enter \" пора казать", 3).Cursor(19, 62);
  EXPECT_EQ(session.ScreenAtTick(10'500), weak);
  // The second extra key repeats the weak hint. Glyph rows count from 0, so index 18 is screen row
  // 19; colours and cursor are not compared here.
  EXPECT_EQ(session.ScreenAtTick(20'500).glyphs[18], weak.glyphs[18]);
  EXPECT_EQ(session.ScreenAtTick(30'500), strong) << "row 19 blanked in colour 3 before it";

  EXPECT_EQ(session.Counters().errorCount, 0) << "extra keys are no errors";
  EXPECT_EQ(session.Counters().extraKeyCount, 0) << "Enter resets it";
  EXPECT_EQ(NoteFrequencies(session.Speaker()),
            Then(Then(kWarningNotes, kWarningNotes), kWarningNotes))
      << "three warning tunes and no click";
  // Three letters come before `firstExtra`, so it is 3, and with three extra keys and the Enter
  // the total is seven.
  EXPECT_EQ(session.Keys().Taken().size(), firstExtra + 4);
}

TEST(TypingExercise, EnterTooEarlyIsAnErrorThatLosesNothing) {
  // With 0 the Enter comes before any letter; with 2 it comes after "ke", and a lone "y" must then
  // be enough to finish.
  for (const int typedBefore : {0, 2}) {
    SCOPED_TRACE(typedBefore);
    const Cp866Text target("key");
    ScriptedSession session;
    session.Counters().extraKeyCount = 1;
    session.Type(target.Left(typedBefore));
    session.Press(kEnter);
    constexpr Tick kDuringTune = 3000;
    session.CaptureAtTick(kDuringTune);
    // The rest is typed after the tune is over. Had the typed part been dropped, "y" would be
    // judged against "k" and the last Enter would be premature too.
    session.Type(target.Right(target.Length() - typedBefore), 10'000);
    session.Press(kEnter, 10'000);
    EXPECT_EQ(session.RunExercise(target), ExerciseResult::Completed) << "the typed part was kept";

    ScreenDump duringTune = TypedWorkspace(target, typedBefore);
    duringTune.Put(20, 7, U"Тру - тру - тру - у.. Не так быстро залётные. Ещё не всё ввели.", 15)
        .Cursor(21, 1);
    EXPECT_EQ(session.ScreenAtTick(kDuringTune), duringTune);
    EXPECT_EQ(session.Counters().errorCount, 1);
    EXPECT_EQ(session.Counters().extraKeyCount, 0);
    EXPECT_EQ(NoteFrequencies(session.Speaker()), Then(kPrematureEnterNotes, kClickNotes));
    // The message row blanked: 64 spaces in colour 15 from column 7.
    EXPECT_EQ(session.Screen().glyphs[19], std::u32string(80, U' '));
    // String positions count from 0, so 6 is column 7; 'f' is colour 15 written as a hexadecimal
    // digit.
    EXPECT_EQ(session.Screen().colours[19].substr(6, 64), std::string(64, 'f'));
  }
}

TEST(TypingExercise, TheFifthErrorStartsTheExerciseOver) {
  ScriptedSession session;
  // Two wrong keys are now enough: "ш" where "о" is expected makes four, and the extended key
  // makes five. Neither brings a hint, which keeps the warning tune out of the log.
  session.Counters().errorCount = 3;
  session.Counters().extraKeyCount = 2;  // untouched by the restart
  session.Type("Шк"_cp866);
  session.Type("ш"_cp866);         // fourth error, no hint
  session.Press(ExtendedKey(80));  // the fifth
  const std::size_t afterRestart = session.Press(kEscape, 100'000);
  session.CaptureBeforeKey(afterRestart);
  EXPECT_EQ(session.RunExercise("Школа"_cp866), ExerciseResult::Quit);

  // Cleared in colour 15 (the repeat message's), then drawn afresh: the typed part gone.
  EXPECT_EQ(session.ScreenBeforeKey(afterRestart), FreshWorkspace(Cp866Text("Школа"_cp866), 15));
  EXPECT_EQ(session.Counters().errorCount, 0);
  EXPECT_EQ(session.Counters().extraKeyCount, 2);
  // The fifth error clicks like the others, because CheckCount plays the click before it compares
  // the count with the limit; the repeat tune follows.
  EXPECT_EQ(NoteFrequencies(session.Speaker()), Then(Then(kClickNotes, kClickNotes), kRepeatNotes));
}

TEST(TypingExercise, ErrorsLeftOverFromOneExerciseCountInTheNext) {
  ScriptedSession session;
  // None of these four keys matches "k", so they leave the count at 4, one below the limit, and
  // completing the exercise does not clear it.
  session.Type("ab"_cp866);  // four errors in the first exercise
  session.Type("xx"_cp866);
  session.Type("k"_cp866);
  session.Press(kEnter);
  const std::size_t secondStart = session.Type("Z"_cp866);  // the second one's first error
  const std::size_t afterError = session.Press(kEscape, 100'000);
  session.CaptureBeforeKey(afterError);
  std::vector<ExerciseResult> results;
  // Both exercises share one console, player and set of counters, which is what lets the errors
  // carry over. The first returns on its Enter without polling further, so "Z" is left for the
  // second.
  session.Run([&](Console& console, TunePlayer& player) {
    results.push_back(TypingExercise(console, player, session.Counters(), Cp866Text("k")));
    // TypingExercise expects a cleared screen, and the first one leaves its picture standing.
    console.ClearScreen();
    results.push_back(TypingExercise(console, player, session.Counters(), Cp866Text("Байт"_cp866)));
  });
  EXPECT_EQ(results, (std::vector{ExerciseResult::Completed, ExerciseResult::Quit}));
  EXPECT_GT(afterError, secondStart);
  EXPECT_EQ(session.ScreenBeforeKey(afterError), FreshWorkspace(Cp866Text("Байт"_cp866), 15))
      << "restarted at its first error";
  // The carried 4 and the one new error make 5, which triggers the restart, and the restart sets
  // the count back to zero.
  EXPECT_EQ(session.Counters().errorCount, 0);
}

}  // namespace
}  // namespace klaviatura
