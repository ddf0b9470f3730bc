/*
 * Builds the Russian text of the session report from a SessionRecord. FormatSessionReport walks
 * the exercises once, adding each to the totals and to the short list of texts with the most
 * errors, and writing its line. It then joins head, middle, lines and closing, leaving a gap where
 * the words for the session's end belong. ReportEndText supplies those words, and
 * TextAroundEnd::With puts them in. The helpers at the top each format one piece, such as a
 * duration, a speed or a list of errors.
 */
#include "trainer/session_report.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/control_characters.h"
#include "trainer/session_record.h"

namespace klaviatura {

namespace {

constexpr std::chrono::nanoseconds kTenth = std::chrono::milliseconds(100);

// Indexed by ErrorKind.
constexpr std::array<std::string_view, kErrorKindCount> kErrorKindNames = {
    "не тот алфавит", "пропущен пробел", "Enter раньше времени", "другие клавиши"};

std::string Quoted(const std::string& utf8) { return "«" + utf8 + "»"; }

// Whole seconds: "14 с", "1 мин 02 с", "1 ч 05 мин 09 с".
std::string Duration(std::chrono::nanoseconds duration) {
  // Rounds down, so a session of 59.9 s shows as "59 с"; a negative duration is shown as zero.
  const auto seconds = static_cast<int>(
      std::chrono::floor<std::chrono::seconds>(std::max(duration, std::chrono::nanoseconds::zero()))
          .count());
  const int hours = seconds / 3600;
  // The minutes left after whole hours: 3725 s is 62 minutes, 62 % 60 = 2, giving "1 ч 02 мин 05
  // с".
  const int minutes = seconds / 60 % 60;
  char buffer[64];
  if (hours > 0) {
    std::snprintf(buffer, sizeof buffer, "%d ч %02d мин %02d с", hours, minutes, seconds % 60);
  } else if (minutes > 0) {
    std::snprintf(buffer, sizeof buffer, "%d мин %02d с", minutes, seconds % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d с", seconds);
  }
  return buffer;
}

// To the tenth of a second, rounded, with a decimal comma: "14,2 с", "1 мин 02,0 с".
std::string TenthsDuration(std::chrono::nanoseconds duration) {
  // Adding half a tenth before the integer division rounds to the nearest tenth: 14.16 s becomes
  // 14.21 s and then 142 tenths, shown as "14,2 с". Rounding comes before the split into minutes
  // and seconds, so 59.96 s carries over to "1 мин 00,0 с" and never shows as "60,0 с".
  const std::int64_t tenths =
      (std::max(duration, std::chrono::nanoseconds::zero()) + kTenth / 2) / kTenth;
  const auto seconds = static_cast<int>(tenths / 10);
  const auto tenth = static_cast<int>(tenths % 10);
  const int hours = seconds / 3600;
  const int minutes = seconds / 60 % 60;
  char buffer[64];
  if (hours > 0) {
    std::snprintf(buffer, sizeof buffer, "%d ч %02d мин %02d,%d с", hours, minutes, seconds % 60,
                  tenth);
  } else if (minutes > 0) {
    std::snprintf(buffer, sizeof buffer, "%d мин %02d,%d с", minutes, seconds % 60, tenth);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d,%d с", seconds, tenth);
  }
  return buffer;
}

std::string Errors(const std::array<int, kErrorKindCount>& errors) {
  int total = 0;
  std::string kinds;
  for (std::size_t kind = 0; kind < errors.size(); ++kind) {
    // Kinds without errors are left out, so `kinds` is still empty at the first one shown, and
    // that one gets the colon instead of a comma.
    if (errors[kind] == 0) continue;
    total += errors[kind];
    kinds += (kinds.empty() ? ": " : ", ") + std::string(kErrorKindNames[kind]) + " " +
             std::to_string(errors[kind]);
  }
  if (total == 0) return "ошибок нет";
  return "ошибок " + std::to_string(total) + kinds;
}

// "21 зн/мин", or "— зн/мин" for a time too short to give a speed.
std::string Speed(std::optional<double> charactersPerMinute) {
  // A missing speed shows as a dash, while a speed of 0 is printed as "0 зн/мин".
  if (!charactersPerMinute) return "— зн/мин";
  return std::to_string(std::lround(*charactersPerMinute)) + " зн/мин";
}

std::string Offset(int minutes) {
  char buffer[32];
  // The sign is printed apart from the size, because -30 minutes has a zero hour part that could
  // not carry a minus: it comes out as "UTC-00:30".
  const int size = std::abs(minutes);
  std::snprintf(buffer, sizeof buffer, "UTC%c%02d:%02d", minutes < 0 ? '-' : '+', size / 60,
                size % 60);
  return buffer;
}

std::string Started(const LocalTime& start) {
  const CalendarTime& at = start.time;
  char date[64];
  std::snprintf(date, sizeof date, "%02d.%02d.%04d %02d:%02d:%02d", at.day, at.month, at.year,
                at.hour, at.minute, at.second);
  return std::string(date) + " (" + Offset(start.utcOffsetMinutes) + ")";
}

// The names come from outside the trainer (the list's file name may hold a line end
// or an escape, the password database's full name whatever its administrator put
// there): shown escaped, so that the report stays one block a terminal shows as it is.
std::string Who(const SessionIdentity& identity) {
  std::string pupil = EscapeControlCharacters(identity.pupil);
  // The account is added only when it tells something new. The comparison uses the raw names,
  // before escaping.
  if (!identity.account.empty() && identity.account != identity.pupil)
    pupil += " (" + EscapeControlCharacters(identity.account) + ")";
  const std::string list =
      identity.list == kBuiltInList ? "встроенный" : EscapeControlCharacters(identity.list);
  return "Ученик: " + pupil + "; компьютер: " + EscapeControlCharacters(identity.machine) +
         "; список: " + list + "\n";
}

std::string Figures(const ExerciseFigures& exercise) {
  return " — " + TenthsDuration(exercise.duration) + "; верных знаков " +
         std::to_string(exercise.rightKeys) + ", " + Speed(exercise.CharactersPerMinute()) + "; " +
         Errors(exercise.errors) + "; повторов " + std::to_string(exercise.restarts) + "\n";
}

}  // namespace

std::string ReportEndText(const SessionEnd& end) {
  // The switch names each ProgramEnd and has no default, so a compiler can warn about a new one
  // without words here. The empty string after it is reached only by a value outside the
  // enumerators.
  switch (end.end) {
    case ProgramEnd::Farewell:
      return "прощание";
    case ProgramEnd::InputEnded:
      return "конец ввода";
    case ProgramEnd::Signal:
      if (end.signalNumber == SIGHUP) return "закрыт терминал (SIGHUP)";
      return "сигнал " + SignalName(end.signalNumber);
    case ProgramEnd::FatalError:
      return "фатальная ошибка";
  }
  return "";
}

void AddCostly(std::vector<CostlyText>& costliest, const ExerciseFigures& exercise) {
  const int errors = exercise.ErrorTotal();
  if (errors == 0) return;
  // Steps past entries with as many errors or more, which keeps the earlier exercise first among
  // equals. Exercises with 3, 6, 1 and 5 errors in turn give 3, then 6 3, then 6 3 1, then 6 5 3
  // 1, from which the last is dropped.
  auto at = costliest.begin();
  while (at != costliest.end() && at->errors >= errors) ++at;
  // In a full list, an exercise that ranks below all the entries is turned away before its text is
  // copied.
  if (at - costliest.begin() >= static_cast<std::ptrdiff_t>(kCostliestTexts)) return;
  costliest.insert(at, CostlyText{exercise.text, errors});
  if (costliest.size() > kCostliestTexts) costliest.pop_back();
}

std::string ReportHead(const LocalTime& start, std::chrono::nanoseconds duration) {
  return "=== Сеанс " + Started(start) + ", длительность " + Duration(duration) + ", конец: ";
}

std::string ReportMiddle(const SessionIdentity& identity, int completed) {
  return " ===\n" + Who(identity) + "Выполнено упражнений: " + std::to_string(completed) + "\n";
}

std::string ReportExerciseLine(const ExerciseFigures& exercise, int number) {
  if (number == 0) return "Не закончено: " + Quoted(exercise.text) + Figures(exercise);
  return std::to_string(number) + ". " + Quoted(exercise.text) + Figures(exercise);
}

std::string ReportClosing(const SessionTotals& totals, const std::vector<CostlyText>& costliest) {
  std::string closing = "Итого: верных знаков " + std::to_string(totals.rightKeys) + ", " +
                        Speed(totals.CharactersPerMinute());
  // Accuracy is a fraction, shown as a whole percentage: 21 right keys and 15 errors give 21 / 36,
  // or 58%. With no key judged the phrase is left out.
  if (const auto accuracy = totals.Accuracy())
    closing += ", точность " + std::to_string(std::lround(*accuracy * 100)) + "%";
  closing += "; " + Errors(totals.errors) + "; повторов " + std::to_string(totals.restarts) + "\n";
  if (!costliest.empty()) {
    closing += "Больше всего ошибок:";
    for (std::size_t i = 0; i < costliest.size(); ++i) {
      closing += (i == 0 ? " " : ", ") + Quoted(costliest[i].text) + " " +
                 std::to_string(costliest[i].errors);
    }
    closing += "\n";
  }
  // The extra line end makes the blank line that separates this report from the next one in the
  // same file.
  return closing + "\n";
}

TextAroundEnd FormatSessionReport(const SessionRecord& record) {
  SessionTotals totals;
  std::vector<CostlyText> costliest;
  std::string lines;
  for (const ExerciseFigures& exercise : record.exercises) {
    // Must come before the line is written: totals.completed then already counts this exercise and
    // serves as its number. An unfinished one gets 0 and does not use up a number.
    totals.Add(exercise);
    AddCostly(costliest, exercise);
    lines += ReportExerciseLine(exercise, exercise.completed ? totals.completed : 0);
  }
  // The middle states the final count of completed exercises, so it can only be built after the
  // loop, which is why the lines are gathered separately.
  return {
      ReportHead(record.start, record.duration),
      ReportMiddle(record.identity, totals.completed) + lines + ReportClosing(totals, costliest)};
}

}  // namespace klaviatura
