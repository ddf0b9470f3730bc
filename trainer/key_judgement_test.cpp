// The wrong-alphabet test over the edges of its code ranges, run through a whole
// exercise: each expected code against each typed key, judged by what the pupil sees
// and hears (nothing, the click alone, or the hint with the warning tune and click).
#include "trainer/key_judgement.h"

#include <gtest/gtest.h>

#include <string>

#include "console/core/key_string.h"
#include "trainer/testing/screen_pictures.h"
#include "trainer/testing/scripted_session.h"

namespace klaviatura {
namespace {

using testing::NoteFrequencies;
using testing::ScriptedSession;

TEST(KeyJudgement, WrongAlphabetAtTheEdgesOfItsRanges) {
  // Columns: the typed keys. In each row's outcomes, one letter per column:
  //   '=' accepted (the key is the expected character), '.' a plain error (click),
  //   'h' the wrong-alphabet hint (warning tune, then click).
  const KeyString typed[] = {Cp866Text::FromCode(64),  Cp866Text::FromCode(65),
                             Cp866Text::FromCode(122), Cp866Text::FromCode(123),
                             Cp866Text::FromCode(124), Cp866Text::FromCode(243),
                             Cp866Text::FromCode(244), ExtendedKey(65)};
  struct Row {
    int expectedCode;
    std::string outcomes;
  };
  const Row rows[] = {
      {64, "=......."},   // @ belongs to neither range
      {65, ".=..hh.."},   // A: 124..243 typed is the other alphabet
      {126, "....hh.."},  // ~: the last code of the Latin range
      {127, "........"},  // 127 belongs to neither range
      {128, ".hh....."},  // А: Latin 65..122 typed is the other alphabet
      {243, ".hh..=.."},  // the last code of the Russian range
      {244, "......=."},  // above it
  };
  for (const Row& row : rows) {
    for (std::size_t column = 0; column < std::size(typed); ++column) {
      const KeyString& key = typed[column];
      SCOPED_TRACE(
          "expected " + std::to_string(row.expectedCode) + ", typed " +
          (key.Length() == 2 ? std::string("an extended key") : std::to_string(key.FirstCode())));
      const char outcome = row.outcomes[column];
      EXPECT_EQ(IsWrongAlphabet(row.expectedCode, key.FirstCode()), outcome == 'h');

      const Cp866Text target = Cp866Text::FromCode(row.expectedCode) + Cp866Text("x");
      ScriptedSession session;
      session.Press(key);
      constexpr Tick kDuringWarning = 100;
      session.CaptureAtTick(kDuringWarning);
      session.RunExercise(target);

      EXPECT_EQ(session.Counters().errorCount, outcome == '=' ? 0 : 1);
      const std::u32string hintRow = session.ScreenAtTick(kDuringWarning).glyphs[18];
      const std::u32string hint = U"А алфавит за Вас тётя будет переключать ?!!";
      EXPECT_EQ(hintRow.substr(16, hint.size()) == hint, outcome == 'h');
      const std::size_t notes = NoteFrequencies(session.Speaker()).size();
      EXPECT_EQ(notes, outcome == '=' ? 0u : outcome == '.' ? 2u : 16u);
    }
  }
}

}  // namespace
}  // namespace klaviatura
