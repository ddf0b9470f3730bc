// A whole session of the trainer on a teacher's list of two groups: the group end, the
// menu, the list's implied end and its restart with the credit codes first.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/cp866_literal.h"
#include "exercises/exercise_list.h"
#include "exercises/teacher_list.h"
#include "trainer/program_flow.h"
#include "trainer/session_log.h"
#include "trainer/testing/screen_pictures.h"
#include "trainer/testing/scripted_session.h"

namespace klaviatura {
namespace {

using testing::FreshWorkspace;
using testing::Glyphs;
using testing::ScriptedSession;
using testing::SessionEnd;

constexpr int kEnter = 13;
constexpr int kSpace = 32;

// Types the text right and confirms it, then SPACE at the pause prompt.
void TypeExercise(ScriptedSession& session, std::string_view cp866Text) {
  session.Type(cp866Text);
  session.Press(kEnter);
  session.Press(kSpace);
}

TEST(TeacherListSession, TwoGroupsThroughGroupEndMenuAndTheListsRestart) {
  TeacherListReading reading = ReadTeacherList("# class 5\nab\nЁж\nQ\n\ncd\n");
  ASSERT_TRUE(reading.list.has_value());
  const TeacherList list = std::move(*reading.list);

  ScriptedSession session;
  session.Press(kSpace);  // the title
  TypeExercise(session, "ab");
  TypeExercise(session, "Ёж"_cp866.View());
  const std::size_t remarkSpace = session.Press(kSpace);
  const std::size_t groupEndAnswer = session.Press('1');
  TypeExercise(session, "cd");
  const std::size_t listEndAnswer = session.Press('1');
  const std::size_t firstCredit = session.Type(ExerciseList()[0]);
  session.Press(kEnter);
  session.Press(kSpace);
  for (std::size_t i = 1; i < 13; ++i) TypeExercise(session, ExerciseList()[i]);
  for (const std::size_t key : {remarkSpace, groupEndAnswer, listEndAnswer, firstCredit}) {
    session.CaptureBeforeKey(key);
  }

  SessionLog log([&session] { return session.Clock().NanosecondsOf(session.Clock().Now()); });
  std::optional<ProgramFlow> flow;
  EXPECT_EQ(session.Run([&](Console& console, TunePlayer& player) {
    flow.emplace(console, player, list.Items(), log);
    flow->Run();
  }),
            SessionEnd::InputExhausted);

  // The group end: the remark and its pause prompt, then the menu.
  EXPECT_EQ(session.ScreenBeforeKey(remarkSpace).glyphs[12].substr(15, 37),
            U"Господи,как же медленно Вы печатаете.");
  const ScreenDump& menu = session.ScreenBeforeKey(groupEndAnswer);
  EXPECT_EQ(menu.glyphs[9].substr(26, 22), U"Продолжим тренировку ?");
  // The file's end: the menu at once, with no remark and no pause prompt.
  EXPECT_EQ(session.ScreenBeforeKey(listEndAnswer), menu);
  // The list starts again with the credit codes served as texts, then the teacher's.
  EXPECT_EQ(session.ScreenBeforeKey(firstCredit), FreshWorkspace(Cp866Text(ExerciseList()[0]), 14));
  EXPECT_EQ(session.Screen(), FreshWorkspace(Cp866Text("ab"), 14));

  std::vector<std::u32string> started;
  for (const ExerciseRecord& record : log.Exercises()) started.push_back(Glyphs(record.text));
  std::vector<std::u32string> expected = {U"ab", U"Ёж", U"cd"};
  for (std::size_t i = 0; i < 13; ++i) expected.push_back(Glyphs(ExerciseList()[i]));
  expected.push_back(U"ab");
  EXPECT_EQ(started, expected);
  EXPECT_TRUE(log.Exercises()[2].completed);
  EXPECT_FALSE(log.Exercises().back().completed) << "polled when the keys ran out";
}

}  // namespace
}  // namespace klaviatura
