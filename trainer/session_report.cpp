/*
 * Formats the session as Russian text in UTF-8: a header, a line for each exercise in the order
 * they were started, the totals and, if there were errors, the texts that cost the most. One pass
 * over the records gathers both the lines and the sums, because the number of completed exercises
 * is printed ahead of the lines it is counted from.
 */
#include "trainer/session_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "base/cp866.h"
#include "base/utf8.h"

namespace klaviatura {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Indexed by ErrorKind.
constexpr std::array<std::string_view, kErrorKindCount> kErrorKindNames = {
    "не тот алфавит", "пропущен пробел", "Enter раньше времени", "другие клавиши"};

constexpr std::string_view EndName(ProgramEnd end) {
  switch (end) {
    case ProgramEnd::Farewell:
      return "прощание";
    case ProgramEnd::InputEnded:
      return "конец ввода";
    case ProgramEnd::Signal:
      return "сигнал";
    case ProgramEnd::FatalError:
      return "фатальная ошибка";
  }
  // Reached only by a value that has no case above; the header then shows an empty end.
  return "";
}

std::string Quoted(const Cp866Text& text) {
  std::string utf8 = "«";
  // Without the cast, bytes from 128 up would be negative where char is signed.
  for (const char byte : text.Bytes())
    AppendUtf8(utf8, Cp866ToUnicode(static_cast<std::uint8_t>(byte)));
  return utf8 + "»";
}

// Whole seconds: "14 с", "1 мин 02 с", "1 ч 05 мин 09 с".
std::string Duration(std::int64_t nanoseconds) {
  // A negative span counts as 0 and fractions are dropped: 14.9 s gives 14.
  const auto seconds =
      static_cast<int>(std::max<std::int64_t>(nanoseconds, 0) / kNanosecondsPerSecond);
  const int hours = seconds / 3600;
  // 3909 s is 65 whole minutes, 5 of them past the hour, so it gives "1 ч 05 мин 09 с".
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

// Kinds without errors are left out: {2, 0, 1, 0} gives "ошибок 3: не тот алфавит 2, Enter раньше
// времени 1".
std::string Errors(const std::array<int, kErrorKindCount>& errors) {
  int total = 0;
  std::string kinds;
  for (std::size_t kind = 0; kind < errors.size(); ++kind) {
    if (errors[kind] == 0) continue;
    total += errors[kind];
    kinds += (kinds.empty() ? ": " : ", ") + std::string(kErrorKindNames[kind]) + " " +
             std::to_string(errors[kind]);
  }
  if (total == 0) return "ошибок нет";
  return "ошибок " + std::to_string(total) + kinds;
}

std::string Header(const ReportFrame& frame, std::int64_t length) {
  const CalendarTime& at = frame.started;
  char date[64];
  std::snprintf(date, sizeof date, "%02d.%02d.%04d %02d:%02d:%02d", at.day, at.month, at.year,
                at.hour, at.minute, at.second);
  return "=== Сеанс " + std::string(date) + ", длительность " + Duration(length) +
         ", конец: " + std::string(EndName(frame.end)) + " ===\n";
}

}  // namespace

std::string FormatSessionReport(const SessionLog& log, const ReportFrame& frame) {
  // The frame's end must come from the same clock as the log's start, or the length means nothing.
  std::string report = Header(frame, frame.endNanoseconds - log.StartNanoseconds());
  std::array<int, kErrorKindCount> totals{};
  int restarts = 0;
  int completed = 0;
  std::string lines;
  for (const ExerciseRecord& record : log.Exercises()) {
    // Errors and restarts of unfinished exercises count in the totals too.
    for (std::size_t kind = 0; kind < totals.size(); ++kind) totals[kind] += record.errors[kind];
    restarts += record.restarts;
    if (record.completed) {
      // Only completed exercises take a number. The duration runs from the first start, so it
      // includes the attempts before a restart.
      lines += std::to_string(++completed) + ". " + Quoted(record.text) + " — " +
               Duration(record.endNanoseconds - record.startNanoseconds) + ", " +
               Errors(record.errors) + "; повторов " + std::to_string(record.restarts) + "\n";
    } else {
      // No duration here, since endNanoseconds is still 0 without completion.
      lines += "Не закончено: " + Quoted(record.text) + " — " + Errors(record.errors) +
               "; повторов " + std::to_string(record.restarts) + "\n";
    }
  }
  report += "Выполнено упражнений: " + std::to_string(completed) + "\n" + lines;
  report += "Итого: " + Errors(totals) + "; повторов " + std::to_string(restarts) + "\n";

  // Pointers into the log's own records, valid while no exercise is added to it. Records are not
  // merged, so a text typed twice can appear twice.
  std::vector<const ExerciseRecord*> costliest;
  for (const ExerciseRecord& record : log.Exercises()) {
    if (record.ErrorTotal() > 0) costliest.push_back(&record);
  }
  // Stable, so ties stay in exercise order: totals 2, 5, 2 become 5, first 2, second 2.
  std::stable_sort(costliest.begin(), costliest.end(),
                   [](const auto* a, const auto* b) { return a->ErrorTotal() > b->ErrorTotal(); });
  if (!costliest.empty()) {
    report += "Больше всего ошибок:";
    for (std::size_t i = 0; i < std::min(costliest.size(), kCostliestTexts); ++i) {
      report += (i == 0 ? " " : ", ") + Quoted(costliest[i]->text) + " " +
                std::to_string(costliest[i]->ErrorTotal());
    }
    report += "\n";
  }
  return report + "\n";
}

}  // namespace klaviatura
