// The session report: a short plain UTF-8 text that a teacher reads at a glance, made
// from a SessionRecord when the program ends. One report is one block of lines ending
// with a blank line, so that reports appended to one file stay apart.
//
//   === Сеанс 22.12.2026 10:15:03 (UTC+03:00), длительность 12 мин 05 с, конец: прощание ===
//   Ученик: Иванов Пётр (ivanov); компьютер: pc07; список: урок5.txt
//   Выполнено упражнений: 2
//   1. «Школа» — 14,2 с; верных знаков 5, 21 зн/мин; ошибок 3: не тот алфавит 2, другие клавиши 1;
//   повторов 0
//   2. «звоНок» — 1 мин 02,0 с; верных знаков 6, 6 зн/мин; ошибок нет; повторов 0
//   Не закончено: «English» — 3,5 с; верных знаков 1, 17 зн/мин; ошибок 1: другие клавиши 1;
//   повторов 0 Итого: верных знаков 12, 9 зн/мин, точность 75%; ошибок 4: не тот алфавит 2, другие
//   клавиши 2; повторов 0 Больше всего ошибок: «Школа» 3, «English» 1
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klaviatura {

// How the program ended.
enum class ProgramEnd { Farewell, InputEnded, Signal, FatalError };

struct CalendarTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct SessionRecord;
struct SessionEnd;
struct SessionTotals;
struct SessionIdentity;
struct LocalTime;
struct ExerciseFigures;

// A text with the session's end left out: `before` and `after` go either side of the
// words for the end, so that a text kept ready for an end by a signal needs only the
// signal's words put in.
struct TextAroundEnd {
  std::string before;
  std::string after;
  std::string With(std::string_view endText) const { return before + std::string(endText) + after; }
};

// A text kept ready for an end by a signal, in the order it is written: `head`, the
// words for the end, `middle`, `finished` and `tail`. `finished` holds the lines of the
// exercises that can no longer change and is only ever added to, so that keeping the
// text ready after a key costs the same however long the session has run.
struct ReadyText {
  std::string head;
  std::string middle;
  std::string finished;
  std::string tail;
  std::array<std::string_view, 5> Pieces(std::string_view endText) const {
    return {head, endText, middle, finished, tail};
  }
  std::string With(std::string_view endText) const {
    return head + std::string(endText) + middle + finished + tail;
  }
};

// How many of the texts with the most errors the report names.
inline constexpr std::size_t kCostliestTexts = 3;

// An exercise's text and errors, for the report's texts with the most errors.
struct CostlyText {
  std::string text;
  int errors = 0;
};
// Keeps `costliest` the kCostliestTexts exercises with the most errors, the earlier
// first among equals, with `exercise` added (exercises come in the session's order).
void AddCostly(std::vector<CostlyText>& costliest, const ExerciseFigures& exercise);

TextAroundEnd FormatSessionReport(const SessionRecord& record);
// The report's parts, for keeping it ready one exercise at a time: the text before
// the end's words, the lines after them up to the exercises, an exercise's line (its
// number among the completed ones, 0 for one left unfinished), and what follows the
// exercises. FormatSessionReport is these put together.
std::string ReportHead(const LocalTime& start, std::chrono::nanoseconds duration);
std::string ReportMiddle(const SessionIdentity& identity, int completed);
std::string ReportExerciseLine(const ExerciseFigures& exercise, int number);
std::string ReportClosing(const SessionTotals& totals, const std::vector<CostlyText>& costliest);
// The report's words for an end: "прощание", "сигнал SIGTERM", "закрыт терминал (SIGHUP)".
std::string ReportEndText(const SessionEnd& end);

}  // namespace klaviatura
