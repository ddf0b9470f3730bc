// A whole session of the trainer on a teacher's list of two groups: the group end, the
// menu, the list's implied end and its restart with the teacher's first text; and a
// "Q" on the last line, which brings the menu once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/cp866_literal.h"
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
  const std::size_t firstAgain = session.Type("ab");
  for (const std::size_t key : {remarkSpace, groupEndAnswer, listEndAnswer, firstAgain}) {
    session.CaptureBeforeKey(key);
  }

  SessionLog log([&session] { return session.Clock().TimeOf(session.Clock().Now()); });
  std::optional<ProgramFlow> flow;
  EXPECT_EQ(session.Run([&](Console& console, TunePlayer& player) {
    flow.emplace(console, player, list.Items(), log, TeacherList::RestartPosition());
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
  // The list starts again with the teacher's first text: no credit code comes first.
  EXPECT_EQ(session.ScreenBeforeKey(firstAgain), FreshWorkspace(Cp866Text("ab"), 14));

  std::vector<std::u32string> started;
  for (const ExerciseRecord& record : log.Exercises()) started.push_back(Glyphs(record.text));
  EXPECT_EQ(started, (std::vector<std::u32string>{U"ab", U"Ёж", U"cd", U"ab"}));
  EXPECT_TRUE(log.Exercises()[2].completed);
  EXPECT_FALSE(log.Exercises().back().completed) << "polled when the keys ran out";
}

TEST(TeacherListSession, AGroupEndOnTheLastLineBringsTheMenuOnce) {
  TeacherListReading reading = ReadTeacherList("ab\nQ\n");
  ASSERT_TRUE(reading.list.has_value());
  const TeacherList list = std::move(*reading.list);

  ScriptedSession session;
  session.Press(kSpace);  // the title
  session.Type("ab");
  session.Press(kEnter);
  session.Press(kSpace);
  const std::size_t menuAnswer = session.Press('1');
  const std::size_t firstAgain = session.Type("a");
  for (const std::size_t key : {menuAnswer, firstAgain}) session.CaptureBeforeKey(key);

  SessionLog log([&session] { return session.Clock().TimeOf(session.Clock().Now()); });
  std::optional<ProgramFlow> flow;
  EXPECT_EQ(session.Run([&](Console& console, TunePlayer& player) {
    flow.emplace(console, player, list.Items(), log, TeacherList::RestartPosition());
    flow->Run();
  }),
            SessionEnd::InputExhausted);

  // After the pause prompt the menu at once, with no group-end remark before it.
  EXPECT_EQ(session.ScreenBeforeKey(menuAnswer).glyphs[9].substr(26, 22),
            U"Продолжим тренировку ?");
  // Answered, the list starts again: the menu does not come a second time.
  EXPECT_EQ(session.ScreenBeforeKey(firstAgain), FreshWorkspace(Cp866Text("ab"), 14));
  ASSERT_EQ(log.Exercises().size(), 2U);
  EXPECT_EQ(Glyphs(log.Exercises()[1].text), U"ab");
}

}  // namespace
}  // namespace klaviatura
