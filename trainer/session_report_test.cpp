/*
 * Tests the way from key presses to the finished report. The first test runs the real
 * TypingExercise on scripted keys and checks what it tells a SessionLog. The others skip the
 * trainer: HandLog makes the recorder calls itself on a clock it sets, so that durations, speeds
 * and totals can be worked out by hand. Its Record() turns the log into a SessionRecord, which is
 * checked directly or formatted and compared with the expected text.
 */
#include "trainer/session_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/cp866_literal.h"
#include "trainer/session_log.h"
#include "trainer/session_record.h"
#include "trainer/testing/scripted_session.h"
#include "trainer/typing_exercise.h"

namespace klaviatura {
namespace {

using testing::ScriptedSession;

constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);

// What the typing exercise tells the recorder, for scripts of keys.
struct RecordedExercise {
  const char* name;
  Cp866Text text;
  std::vector<int> keys;
  int rightKeys;
  std::array<int, kErrorKindCount> errors;  // wrong alphabet, missing space, Enter, other
  int restarts;
  bool completed;
};

// Goes through unsigned char because plain char may be signed, and the Russian letters of code
// page 866 lie above 127 and would become negative key codes.
std::vector<int> Codes(std::string_view cp866) {
  std::vector<int> codes;
  for (const char byte : cp866) codes.push_back(static_cast<unsigned char>(byte));
  return codes;
}

// Both lists are taken by value, so the first can be extended and returned without touching the
// caller's. Calls nest to build longer scripts.
std::vector<int> Then(std::vector<int> keys, std::vector<int> more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

TEST(SessionLog, TheExerciseReportsEveryErrorByItsKind) {
  const Cp866Text school("Школа"_cp866);
  const Cp866Text words("ab cd");
  // The expected figures follow from the keys. In "abc cd" the c stands where the blank is due and
  // counts as one missing space, after which " cd" completes the text with five right keys. In
  // "12345ab cd" the five digits are five errors, so the exercise starts over once and is then
  // typed correctly. Each completed row ends with Enter; the ESC row keeps its one right key and
  // one error but is never completed.
  const RecordedExercise cases[] = {
      {"typed right",
       school,
       Then(Codes("Школа"_cp866.View()), {kEnter}),
       5,
       {0, 0, 0, 0},
       0,
       true},
      {"a Latin letter for a Russian one",
       school,
       Then(Codes("W"), Then(Codes("Школа"_cp866.View()), {kEnter})),
       5,
       {1, 0, 0, 0},
       0,
       true},
      {"a letter where the blank is due",
       words,
       Then(Codes("abc cd"), {kEnter}),
       5,
       {0, 1, 0, 0},
       0,
       true},
      {"Enter before the whole text",
       words,
       Then(Codes("ab"), Then({kEnter}, Then(Codes(" cd"), {kEnter}))),
       5,
       {0, 0, 1, 0},
       0,
       true},
      {"a digit for a letter, keys after the text are no errors",
       words,
       Then(Codes("a1b cdxx"), {kEnter}),
       5,
       {0, 0, 0, 1},
       0,
       true},
      {"five errors start the exercise over",
       words,
       Then(Codes("1234"
                  "5ab cd"),
            {kEnter}),
       5,
       {0, 0, 0, 5},
       1,
       true},
      {"left with ESC", words, Then(Codes("a1"), {kEscape}), 1, {0, 0, 0, 1}, 0, false},
  };
  for (const RecordedExercise& exercise : cases) {
    SCOPED_TRACE(exercise.name);
    ScriptedSession session;
    // The whole script is pressed before Run starts the exercise.
    for (const int key : exercise.keys) session.Press(key);
    // The log reads the session's own clock, so its times can be compared with the times at which
    // keys were taken. The lambda refers to `session`, which therefore has to outlive the log.
    SessionLog log([&session] { return session.Clock().TimeOf(session.Clock().Now()); });
    session.Run([&](Console& console, TunePlayer& player) {
      TypingExercise(console, player, session.Counters(), exercise.text, log);
    });
    // ASSERT rather than EXPECT, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(log.Exercises().size(), 1U);
    const ExerciseRecord& record = log.Exercises().front();
    EXPECT_EQ(record.text, exercise.text);
    EXPECT_EQ(record.rightKeys, exercise.rightKeys) << "right keys, over every start";
    EXPECT_EQ(record.errors, exercise.errors);
    EXPECT_EQ(record.restarts, exercise.restarts);
    EXPECT_EQ(record.completed, exercise.completed);
    // An exercise left with ESC gets no ExerciseCompleted call, so its `ended` keeps the default
    // value and has nothing to compare with.
    if (exercise.completed) {
      EXPECT_EQ(record.ended, session.Clock().TimeOf(session.Keys().Taken().back().taken))
          << "completed when the Enter was taken";
    }
  }
}

// A log driven by hand on a clock that a test sets.
class HandLog {
 public:
  MonotonicTime now{};  // before the log, which reads it when made
  // The lambda holds `this`, so a HandLog must stay where it was made: the log of a copy would go
  // on reading the first object's clock.
  SessionLog log{[this] { return now; }};

  // Makes the calls of one exercise in a fixed order: right keys, errors, restarts. The clock
  // moves only after them, so the whole duration lies between the start and the completion. The
  // counts are taken as given, and a restart is not worked out from the number of errors.
  void Exercise(std::string_view cp866, std::int64_t milliseconds, int rightKeys,
                const std::vector<ErrorKind>& errors, int restarts, bool completed) {
    log.ExerciseStarted(Cp866Text(cp866));
    for (int i = 0; i < rightKeys; ++i) log.KeyAccepted();
    for (const ErrorKind kind : errors) log.ErrorCounted(kind);
    for (int i = 0; i < restarts; ++i) log.ExerciseRestarted();
    now += std::chrono::milliseconds(milliseconds);
    if (completed) log.ExerciseCompleted();
  }
  // A pause between exercises (the pause prompt): not typing time.
  void Pause(std::int64_t seconds) { now += seconds * kSecond; }

  // `sessionSeconds` is a point on the hand clock. That clock starts at zero, when the log is
  // made, so the number is also the session's length. It is independent of `now` and decides how
  // long an unfinished last exercise lasts.
  SessionRecord Record(std::int64_t sessionSeconds, SessionEnd end = {}) const {
    return MakeSessionRecord(log, kIvanov, kMorning, MonotonicTime(sessionSeconds * kSecond), end);
  }

  static inline const SessionIdentity kIvanov{"Иванов Пётр", "ivanov", "pc07", "урок5.txt"};
  // The offset is in minutes: 180 is shown as UTC+03:00.
  static constexpr LocalTime kMorning{{2026, 12, 22, 9, 5, 7}, 180};
};

// Follows three exercises with pauses between them, and checks each one's figures before the
// session's sums.
TEST(SessionRecord, FiguresComeFromTheKeysAndTheExercisesTimes) {
  using enum ErrorKind;
  HandLog hand;
  hand.Exercise("Школа"_cp866.View(), 15'000, 5, {WrongAlphabet, WrongAlphabet, OtherWrongKey}, 0,
                true);
  hand.Pause(30);
  hand.Exercise(
      "ab cd", 45'000, 12,
      {OtherWrongKey, OtherWrongKey, OtherWrongKey, OtherWrongKey, OtherWrongKey, MissingSpace}, 1,
      true);
  hand.Pause(10);
  hand.Exercise("English", 0, 2, {}, 0, false);  // left at once; the session ends 6 s later
  // The clock stands at 15 + 30 + 45 + 10 = 100 s when the last exercise begins, so ending at 106
  // s leaves it 6 s.
  const SessionRecord record = hand.Record(106, {ProgramEnd::Signal, 15});

  ASSERT_EQ(record.exercises.size(), 3U);
  const ExerciseFigures& school = record.exercises[0];
  EXPECT_EQ(school.text, "Школа");
  EXPECT_EQ(school.duration, 15 * kSecond);
  EXPECT_DOUBLE_EQ(school.CharactersPerMinute().value_or(-1), 20.0)
      << "5 right keys in a quarter minute";
  EXPECT_EQ(record.exercises[1].rightKeys, 12) << "the keys before the restart count";
  // 12 right keys in 45 s are 16 a minute.
  EXPECT_DOUBLE_EQ(record.exercises[1].CharactersPerMinute().value_or(-1), 16.0);
  EXPECT_EQ(record.exercises[2].duration, 6 * kSecond) << "unfinished: to the session's end";
  EXPECT_FALSE(record.exercises[2].completed);

  EXPECT_EQ(record.duration, 106 * kSecond);
  EXPECT_EQ(record.Completed(), 2);
  EXPECT_EQ(record.RightKeys(), 19);
  // 15 + 45 + 6 s; the two pauses of 30 s and 10 s make up the rest of the 106 s.
  EXPECT_EQ(record.TypingDuration(), 66 * kSecond) << "the pauses are not typing";
  EXPECT_NEAR(record.CharactersPerMinute().value_or(-1), 19 * 60.0 / 66, 1e-9);
  // In the order of ErrorKind: two of the wrong alphabet and one other key from the first
  // exercise, then one missing space and five other keys from the second.
  EXPECT_EQ(record.Errors(), (std::array<int, kErrorKindCount>{2, 1, 0, 6}));
  ASSERT_TRUE(record.Accuracy().has_value());
  // The nine errors above join the 19 right keys to make 28 judged keys.
  EXPECT_NEAR(*record.Accuracy(), 19.0 / 28, 1e-12) << "right keys over right keys and errors";
  EXPECT_EQ(record.Restarts(), 1);
  EXPECT_EQ(record.identity.pupil, "Иванов Пётр");
}

// A single exercise without a key or any time must give empty optionals, not a zero or a division
// by zero.
TEST(SessionRecord, NothingJudgedHasNoAccuracyAndNoSpeed) {
  HandLog hand;
  hand.Exercise("ab", 0, 0, {}, 0, false);
  const SessionRecord record = hand.Record(0);
  EXPECT_FALSE(record.Accuracy().has_value());
  EXPECT_FALSE(record.exercises[0].CharactersPerMinute().has_value());
  EXPECT_FALSE(record.CharactersPerMinute().has_value());
}

TEST(SessionRecord, AnExerciseTooShortToTimeHasNoSpeedAndStaysOutOfTheSessions) {
  struct Row {
    const char* name;
    std::int64_t milliseconds;
    int rightKeys;
    std::vector<ErrorKind> errors;
    std::optional<double> speed;
  };
  // The rows lie on both sides of the two conditions for a speed. At 99 ms there is none, while at
  // exactly 100 ms one key gives 600 a minute. Without any judged key 20 s give no speed, but one
  // wrong key makes it a speed of 0.
  const Row rows[] = {
      {"keys fed from a file: no time at all", 0, 13, {}, std::nullopt},
      {"just under a tenth of a second", 99, 13, {}, std::nullopt},
      {"a tenth of a second", 100, 1, {}, 600.0},
      {"no key judged", 20'000, 0, {}, std::nullopt},
      {"only wrong keys", 20'000, 0, {ErrorKind::OtherWrongKey}, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HandLog hand;
    // A fixed first exercise of 10 keys in 30 s; the session's speed moves away from its 20 only
    // if the second exercise is counted.
    hand.Exercise("ab", 30'000, 10, {}, 0, true);  // 20 cpm
    hand.Exercise("cd", row.milliseconds, row.rightKeys, row.errors, 0, true);
    const SessionRecord record = hand.Record(100);
    EXPECT_EQ(record.exercises[1].CharactersPerMinute(), row.speed);
    // A row with a speed joins both the keys and the time: the row with only wrong keys gives 10
    // keys in 50 s, or 12 a minute. A row without one leaves the session at 20, even when it had
    // 13 right keys.
    const double session =
        row.speed ? (10.0 + row.rightKeys) * 60'000 / static_cast<double>(30'000 + row.milliseconds)
                  : 20.0;
    EXPECT_NEAR(record.CharactersPerMinute().value_or(-1), session, 1e-9)
        << "only the timed exercises make the session's speed";
    EXPECT_EQ(record.RightKeys(), 10 + row.rightKeys) << "every right key still counts";
  }
}

struct ReportCase {
  const char* name;
  // A plain function pointer is enough, since the lambdas in the table capture nothing.
  void (*fill)(HandLog&);
  std::int64_t sessionSeconds;
  SessionEnd end;
  std::string report;
};

TEST(SessionReport, TellsTheSessionAtAGlance) {
  using enum ErrorKind;
  // Whole reports are compared, so any change to the wording, spacing or rounding shows up here.
  // The end's words come from the same `end` that goes into the record.
  const ReportCase cases[] = {
      {"nothing done",
       [](HandLog&) {},
       4,
       {ProgramEnd::Farewell, 0},
       "=== Сеанс 22.12.2026 09:05:07 (UTC+03:00), длительность 4 с, конец: прощание ===\n"
       "Ученик: Иванов Пётр (ivanov); компьютер: pc07; список: урок5.txt\n"
       "Выполнено упражнений: 0\n"
       "Итого: верных знаков 0, — зн/мин; ошибок нет; повторов 0\n\n"},
      {"keys fed from a file: no time to give a speed",
       [](HandLog& hand) {
         // With no time passing, both exercises show a dash for their speed, and so does the
         // session. Accuracy needs no time: 5 right keys and 1 error give 5 / 6, shown as 83%.
         hand.Exercise("dir", 0, 3, {OtherWrongKey}, 0, true);
         hand.Exercise("ab cd", 0, 2, {}, 0, false);
       },
       0,
       {ProgramEnd::InputEnded, 0},
       "=== Сеанс 22.12.2026 09:05:07 (UTC+03:00), длительность 0 с, конец: конец ввода ===\n"
       "Ученик: Иванов Пётр (ivanov); компьютер: pc07; список: урок5.txt\n"
       "Выполнено упражнений: 1\n"
       "1. «dir» — 0,0 с; верных знаков 3, — зн/мин; ошибок 1: другие клавиши 1; повторов 0\n"
       "Не закончено: «ab cd» — 0,0 с; верных знаков 2, — зн/мин; ошибок нет; повторов 0\n"
       "Итого: верных знаков 5, — зн/мин, точность 83%; ошибок 1: другие клавиши 1; повторов 0\n"
       "Больше всего ошибок: «dir» 1\n\n"},
      {"exercises, one unfinished, the costliest named",
       [](HandLog& hand) {
         // The durations are chosen for their rounding: 14.16 s goes up to 14,2 and the 62.04 s
         // below goes down to 1 мин 02,0 с. 5 keys in 14.16 s are 21.2 a minute, shown as 21.
         hand.Exercise("Школа"_cp866.View(), 14'160, 5,
                       {WrongAlphabet, WrongAlphabet, OtherWrongKey}, 0, true);
         hand.Exercise("звоНок"_cp866.View(), 62'040, 6, {}, 0, true);
         // Just over an hour, to show the hours in a duration. 9 keys in 3725 s round to a speed
         // of 0, which is printed as a number and not as a dash.
         hand.Exercise("ab cd", 3'725'000, 9,
                       {MissingSpace, PrematureEnter, OtherWrongKey, OtherWrongKey, OtherWrongKey,
                        OtherWrongKey},
                       1, true);
         hand.Exercise("English", 5'000, 1, {OtherWrongKey}, 0, false);
         // The 5 s given here do not limit this exercise. It starts after 3806.2 s and, being the
         // last and unfinished, runs to the end at 4000 s: 193.8 s, or 3 мин 13,8 с. Its five
         // errors also push "English", with one, out of the three costliest texts.
         hand.Exercise("key", 5'000, 0,
                       {OtherWrongKey, OtherWrongKey, OtherWrongKey, OtherWrongKey, OtherWrongKey},
                       1, false);
       },
       4000,
       {ProgramEnd::InputEnded, 0},
       "=== Сеанс 22.12.2026 09:05:07 (UTC+03:00), длительность 1 ч 06 мин 40 с, конец: конец "
       "ввода ===\n"
       "Ученик: Иванов Пётр (ivanov); компьютер: pc07; список: урок5.txt\n"
       "Выполнено упражнений: 3\n"
       "1. «Школа» — 14,2 с; верных знаков 5, 21 зн/мин; ошибок 3: не тот алфавит 2, другие "
       "клавиши 1; повторов 0\n"
       "2. «звоНок» — 1 мин 02,0 с; верных знаков 6, 6 зн/мин; ошибок нет; повторов 0\n"
       "3. «ab cd» — 1 ч 02 мин 05,0 с; верных знаков 9, 0 зн/мин; ошибок 6: пропущен пробел 1, "
       "Enter раньше времени 1, другие клавиши 4; повторов 1\n"
       // Left with "English" unfinished, "key" is the last: it runs to the session's end.
       "Не закончено: «English» — 5,0 с; верных знаков 1, 12 зн/мин; ошибок 1: другие клавиши 1; "
       "повторов 0\n"
       "Не закончено: «key» — 3 мин 13,8 с; верных знаков 0, 0 зн/мин; ошибок 5: другие клавиши "
       "5; повторов 1\n"
       "Итого: верных знаков 21, 0 зн/мин, точность 58%; ошибок 15: не тот алфавит 2, пропущен "
       "пробел 1, Enter раньше времени 1, другие клавиши 11; повторов 2\n"
       "Больше всего ошибок: «ab cd» 6, «key» 5, «Школа» 3\n\n"},
  };
  for (const ReportCase& row : cases) {
    SCOPED_TRACE(row.name);
    HandLog hand;
    row.fill(hand);
    const SessionRecord record = hand.Record(row.sessionSeconds, row.end);
    EXPECT_EQ(FormatSessionReport(record).With(ReportEndText(row.end)), row.report);
  }
}

TEST(SessionReport, NamesEveryKindOfEnd) {
  const std::pair<SessionEnd, std::string_view> ends[] = {
      {{ProgramEnd::Farewell, 0}, "прощание"},
      {{ProgramEnd::InputEnded, 0}, "конец ввода"},
      {{ProgramEnd::Signal, 15}, "сигнал SIGTERM"},
      {{ProgramEnd::Signal, 2}, "сигнал SIGINT"},
      {{ProgramEnd::Signal, 1}, "закрыт терминал (SIGHUP)"},
      {{ProgramEnd::FatalError, 0}, "фатальная ошибка"}};
  for (const auto& [end, name] : ends) {
    HandLog hand;
    // FormatSessionReport does not use the record's end, so the words checked below come from With
    // alone.
    const std::string report = FormatSessionReport(hand.Record(0, end)).With(ReportEndText(end));
    // Searching with the text on both sides makes the whole wording match, not just its beginning.
    EXPECT_NE(report.find("конец: " + std::string(name) + " ==="), std::string::npos) << report;
  }
}

TEST(SessionReport, TheBuiltInListAndAPupilWhoIsTheAccount) {
  HandLog hand;
  SessionRecord record = hand.Record(0);
  // Pupil and account are equal, so the name must appear once, without the account in brackets.
  record.identity = {"petrov", "petrov", "pc01", std::string(kBuiltInList)};
  // The line with the names comes after the words for the end, so it is found in `after`.
  EXPECT_NE(FormatSessionReport(record).after.find(
                "\nУченик: petrov; компьютер: pc01; список: встроенный\n"),
            std::string::npos);
}

// A name from outside (the list's file name, the account's full name, the host name)
// cannot act on the terminal of a teacher who reads the report with cat.
TEST(SessionReport, NamesFromOutsideAreShownEscaped) {
  struct Case {
    const char* name;
    SessionIdentity identity;
    std::string_view line;
  };
  // Each control byte must come out as its own \xNN, in whichever name it stands. "pc\xc2\x9b" and
  // "07" are separate literals because a hex escape takes in all the hex digits that follow it,
  // and would swallow the 07.
  const Case cases[] = {
      {"a list's file name with a line end and an escape",
       {"Иванов Пётр", "ivanov", "pc07", "урок\n5\x1b[31m.txt"},
       "Ученик: Иванов Пётр (ivanov); компьютер: pc07; список: урок\\x0A5\\x1B[31m.txt\n"},
      {"a full name that sets the window's title",
       {"Evil\x1b]0;PWNED\x07", "evil\r",
        "pc\xc2\x9b"
        "07",
        "a.txt"},
       "Ученик: Evil\\x1B]0;PWNED\\x07 (evil\\x0D); компьютер: pc\\xC2\\x9B07; список: a.txt\n"},
      {"a name turned round",
       {"\xe2\x80\xae"
        "rtePvonavI",
        "i", "pc", "a.txt"},
       "Ученик: \\xE2\\x80\\xAErtePvonavI (i); компьютер: pc; список: a.txt\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    HandLog hand;
    SessionRecord record = hand.Record(0);
    // The names are replaced only after the record is made, so everything else in the report stays
    // the same from row to row.
    record.identity = row.identity;
    const std::string report = FormatSessionReport(record).With("прощание");
    // The leading line end, together with the one that closes each expected line, makes the search
    // match a complete line: a raw line end let through from a file name would break it in two.
    std::string line = "\n";
    line += row.line;
    EXPECT_NE(report.find(line), std::string::npos) << report;
    // Looks through the whole report, not just the line with the names, for a raw escape or
    // carriage return.
    EXPECT_EQ(report.find('\x1b'), std::string::npos);
    EXPECT_EQ(report.find('\r'), std::string::npos);
  }
}

}  // namespace
}  // namespace klaviatura
