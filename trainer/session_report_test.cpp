/*
 * Checks the exercise log and the report made from it, each on its own. The first test plays
 * scripted keys through a real TypingExercise and looks at the one record that the SessionLog then
 * holds. The report tests skip the typing: HandLog feeds a SessionLog directly and moves its clock
 * by hand, so durations are exact seconds and the whole text can be compared. Every case builds a
 * fresh session or log, so no count carries over to the next.
 */
#include "trainer/session_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866_literal.h"
#include "trainer/session_log.h"
#include "trainer/testing/scripted_session.h"
#include "trainer/typing_exercise.h"

namespace klaviatura {
namespace {

using testing::ScriptedSession;

constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr std::int64_t kSecond = 1'000'000'000;

// What the typing exercise tells the recorder, for scripts of keys.
struct RecordedExercise {
  const char* name;
  Cp866Text text;
  std::vector<int> keys;
  std::array<int, kErrorKindCount> errors;  // wrong alphabet, missing space, Enter, other
  int restarts;
  bool completed;
};

// The cast keeps codes in 0..255. Where char is signed, the byte 0x98 for Ш would otherwise become
// -104 instead of 152.
std::vector<int> Codes(std::string_view cp866) {
  std::vector<int> codes;
  for (const char byte : cp866) codes.push_back(static_cast<unsigned char>(byte));
  return codes;
}

// Both lists are taken by value, so calls can be nested to build one script from left to right
// without changing their arguments.
std::vector<int> Then(std::vector<int> keys, std::vector<int> more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

TEST(SessionLog, TheExerciseReportsEveryErrorByItsKind) {
  const Cp866Text school("Школа"_cp866);
  const Cp866Text words("ab cd");
  // In "a1b cdxx" the 1 typed where b is due is the single error, and the two x after the full
  // text add nothing. In the case of five errors, the digits 1 to 5 bring one restart, and the
  // record still holds all five errors after "ab cd" is typed right.
  const RecordedExercise cases[] = {
      {"typed right", school, Then(Codes("Школа"_cp866.View()), {kEnter}), {0, 0, 0, 0}, 0, true},
      {"a Latin letter for a Russian one",
       school,
       Then(Codes("W"), Then(Codes("Школа"_cp866.View()), {kEnter})),
       {1, 0, 0, 0},
       0,
       true},
      {"a letter where the blank is due",
       words,
       Then(Codes("abc cd"), {kEnter}),
       {0, 1, 0, 0},
       0,
       true},
      {"Enter before the whole text",
       words,
       Then(Codes("ab"), Then({kEnter}, Then(Codes(" cd"), {kEnter}))),
       {0, 0, 1, 0},
       0,
       true},
      {"a digit for a letter, keys after the text are no errors",
       words,
       Then(Codes("a1b cdxx"), {kEnter}),
       {0, 0, 0, 1},
       0,
       true},
      {"five errors start the exercise over",
       words,
       Then(Codes("1234"
                  "5ab cd"),
            {kEnter}),
       {0, 0, 0, 5},
       1,
       true},
      {"left with ESC", words, Then(Codes("a1"), {kEscape}), {0, 0, 0, 1}, 0, false},
  };
  for (const RecordedExercise& exercise : cases) {
    SCOPED_TRACE(exercise.name);
    ScriptedSession session;
    // The whole script is queued at tick 0 before the run, so no key has to be waited for.
    for (const int key : exercise.keys) session.Press(key);
    // The log reads the session's virtual clock, so its times can be compared exactly with the
    // ticks at which keys were taken. It refers to the session and is therefore declared after it.
    SessionLog log([&session] { return session.Clock().NanosecondsOf(session.Clock().Now()); });
    session.Run([&](Console& console, TunePlayer& player) {
      TypingExercise(console, player, session.Counters(), exercise.text, log);
    });
    ASSERT_EQ(log.Exercises().size(), 1U);
    const ExerciseRecord& record = log.Exercises().front();
    EXPECT_EQ(record.text, exercise.text);
    EXPECT_EQ(record.errors, exercise.errors);
    EXPECT_EQ(record.restarts, exercise.restarts);
    EXPECT_EQ(record.completed, exercise.completed);
    // Only a completed exercise has its end time checked. Its last taken key is the final Enter,
    // whose tick is converted by the same clock.
    if (exercise.completed) {
      EXPECT_EQ(record.endNanoseconds,
                session.Clock().NanosecondsOf(session.Keys().Taken().back().taken))
          << "completed when the Enter was taken";
    }
  }
}

// A log driven by hand on a clock that a test sets.
class HandLog {
 public:
  std::int64_t now = 0;  // before the log, which reads it when made
  // The lambda reads this object's own counter, so a HandLog must stay where it was made; the
  // cases get it by reference.
  SessionLog log{[this] { return now; }};

  // Errors and restarts are logged at the starting moment. The clock moves before completion is
  // logged, which makes the record last exactly the given seconds; an unfinished exercise moves
  // the clock too.
  void Exercise(std::string_view cp866, std::int64_t seconds, const std::vector<ErrorKind>& errors,
                int restarts, bool completed) {
    log.ExerciseStarted(Cp866Text(cp866));
    for (const ErrorKind kind : errors) log.ErrorCounted(kind);
    for (int i = 0; i < restarts; ++i) log.ExerciseRestarted();
    now += seconds * kSecond;
    if (completed) log.ExerciseCompleted();
  }
};

// The one-digit hour, minute and second show that the headline pads them with zeros: 09:05:07.
constexpr CalendarTime kMorning{2026, 12, 22, 9, 5, 7};

struct ReportCase {
  const char* name;
  void (*fill)(HandLog&);
  // Sets the end of the session by itself, whatever time the exercises took: 4000 s gives 1 ч 06
  // мин 40 с although they add up to 3811 s.
  std::int64_t sessionSeconds;
  ProgramEnd end;
  std::string report;
};

TEST(SessionReport, TellsTheSessionAtAGlance) {
  using enum ErrorKind;
  const ReportCase cases[] = {
      {"nothing done", [](HandLog&) {}, 4, ProgramEnd::Farewell,
       "=== Сеанс 22.12.2026 09:05:07, длительность 4 с, конец: прощание ===\n"
       "Выполнено упражнений: 0\n"
       "Итого: ошибок нет; повторов 0\n\n"},
      {"exercises, one unfinished, the costliest named",
       [](HandLog& hand) {
         hand.Exercise("Школа"_cp866.View(), 14, {WrongAlphabet, WrongAlphabet, OtherWrongKey}, 0,
                       true);
         hand.Exercise("звоНок"_cp866.View(), 62, {}, 0, true);
         // 3725 s is 3600 + 2 * 60 + 5, which covers the form with hours. All four error kinds
         // occur here, so the order of their names is checked as well.
         hand.Exercise("ab cd", 3725,
                       {MissingSpace, PrematureEnter, OtherWrongKey, OtherWrongKey, OtherWrongKey,
                        OtherWrongKey},
                       1, true);
         hand.Exercise("English", 5, {OtherWrongKey}, 0, false);
         // Unfinished texts count in the totals and in the ranking: 3 + 0 + 6 + 1 + 5 = 15 errors.
         // The ranking is 6, 5, 3, and "English" with 1 falls outside the three places of
         // kCostliestTexts.
         hand.Exercise("key", 5,
                       {OtherWrongKey, OtherWrongKey, OtherWrongKey, OtherWrongKey, OtherWrongKey},
                       1, false);
       },
       4000, ProgramEnd::InputEnded,
       "=== Сеанс 22.12.2026 09:05:07, длительность 1 ч 06 мин 40 с, конец: конец ввода ===\n"
       "Выполнено упражнений: 3\n"
       "1. «Школа» — 14 с, ошибок 3: не тот алфавит 2, другие клавиши 1; повторов 0\n"
       "2. «звоНок» — 1 мин 02 с, ошибок нет; повторов 0\n"
       "3. «ab cd» — 1 ч 02 мин 05 с, ошибок 6: пропущен пробел 1, Enter раньше времени 1, "
       "другие клавиши 4; повторов 1\n"
       "Не закончено: «English» — ошибок 1: другие клавиши 1; повторов 0\n"
       "Не закончено: «key» — ошибок 5: другие клавиши 5; повторов 1\n"
       "Итого: ошибок 15: не тот алфавит 2, пропущен пробел 1, Enter раньше времени 1, "
       "другие клавиши 11; повторов 2\n"
       "Больше всего ошибок: «ab cd» 6, «key» 5, «Школа» 3\n\n"},
  };
  for (const ReportCase& row : cases) {
    SCOPED_TRACE(row.name);
    HandLog hand;
    row.fill(hand);
    const ReportFrame frame{kMorning, row.sessionSeconds * kSecond, row.end};
    EXPECT_EQ(FormatSessionReport(hand.log, frame), row.report);
  }
}

TEST(SessionReport, NamesEveryKindOfEnd) {
  const std::pair<ProgramEnd, std::string_view> ends[] = {
      {ProgramEnd::Farewell, "прощание"},
      {ProgramEnd::InputEnded, "конец ввода"},
      {ProgramEnd::Signal, "сигнал"},
      {ProgramEnd::FatalError, "фатальная ошибка"}};
  for (const auto& [end, name] : ends) {
    HandLog hand;
    const std::string report = FormatSessionReport(hand.log, {kMorning, 0, end});
    // The closing marks are part of the searched text, so the name must match to its end and stand
    // last in the headline.
    EXPECT_NE(report.find("конец: " + std::string(name) + " ==="), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace klaviatura
