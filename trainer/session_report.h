// The session report: a short plain UTF-8 text that a teacher reads at a glance, made
// from a SessionLog when the program ends. One report is one block of lines ending
// with a blank line, so that reports appended to one file stay apart.
//
//   === Сеанс 22.12.2026 10:15:03, длительность 12 мин 05 с, конец: прощание ===
//   Выполнено упражнений: 2
//   1. «Школа» — 14 с, ошибок 3: не тот алфавит 2, другие клавиши 1; повторов 0
//   2. «звоНок» — 1 мин 02 с, ошибок нет; повторов 0
//   Не закончено: «English» — ошибок 1: другие клавиши 1; повторов 0
//   Итого: ошибок 4: не тот алфавит 2, другие клавиши 2; повторов 0
//   Больше всего ошибок: «Школа» 3, «English» 1
#pragma once

#include <cstdint>
#include <string>

#include "trainer/session_log.h"

namespace klaviatura {

// How the program ended.
enum class ProgramEnd { Farewell, InputEnded, Signal, FatalError };

struct CalendarTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct ReportFrame {
  CalendarTime started;             // local time at the session's start
  std::int64_t endNanoseconds = 0;  // on the log's clock
  ProgramEnd end = ProgramEnd::Farewell;
};

// How many of the texts with the most errors the report names.
inline constexpr std::size_t kCostliestTexts = 3;

std::string FormatSessionReport(const SessionLog& log, const ReportFrame& frame);

}  // namespace klaviatura
