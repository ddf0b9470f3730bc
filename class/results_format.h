// The results file: one session in JSON Lines (UTF-8, one JSON object a line), the
// format the class summary reads back. Version 1:
//
//   line 1, the session:
//     {"format":"klaviatura-results","version":1,"pupil":"Иванов Пётр","account":"ivanov",
//      "machine":"pc07","list":"built-in","start":"2026-12-22T10:15:03+03:00",
//      "duration_s":725.3,"exercises":3,"completed":2,"right_keys":48,"typing_s":140.2,
//      "speed_cpm":20.5,"accuracy":0.923,"errors":{"wrong_alphabet":2,"missing_space":0,
//      "premature_enter":1,"other":1},"restarts":0,"end":"signal","signal":"SIGTERM"}
//   then one line per exercise, in the order they were given:
//     {"exercise":1,"text":"Школа","completed":true,"time_s":14.2,"right_keys":5,
//      "speed_cpm":21.1,"errors":{...},"restarts":0}
//
// "speed_cpm" is null for an exercise under a tenth of a second or with no key judged, and the
// session's is over its other exercises only (null when none is left).
// "end" is farewell, end-of-input, hangup (the terminal was closed: SIGHUP), signal
// (with "signal" naming it) or fatal-error. "accuracy" is null when no key was judged.
// Times are in seconds to the millisecond; a reader ignores fields it does not know, and a
// later version that changes the meaning of one raises "version".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "trainer/session_record.h"
#include "trainer/session_report.h"

namespace klaviatura {

inline constexpr std::string_view kResultsFormatName = "klaviatura-results";
inline constexpr int kResultsFormatVersion = 1;

// The file's text, the end left out (see ResultsEndText).
TextAroundEnd FormatResults(const SessionRecord& record);
// The file's parts, for keeping it ready one exercise at a time: the header up to the
// end's fields, and one exercise's line (`number` from 1). FormatResults is the header,
// the end, a line break and the exercises' lines.
std::string ResultsHead(const SessionIdentity& identity, const LocalTime& start,
                        std::chrono::nanoseconds duration, const SessionTotals& totals);
// The header in two: who, where and when, the same all through a session; then its
// figures. ResultsHead is the one followed by the other.
std::string ResultsHeadStart(const SessionIdentity& identity, const LocalTime& start);
std::string ResultsHeadFigures(std::chrono::nanoseconds duration, const SessionTotals& totals);
std::string ResultsExerciseLine(const ExerciseFigures& exercise, int number);
// The header's last fields for an end: ,"end":"farewell"} and the like.
std::string ResultsEndText(const SessionEnd& end);

struct ResultsReading {
  std::optional<SessionRecord> record;
  std::string fault;  // why not, for a teacher: one line
};

ResultsReading ReadResults(std::string_view text);

// The start as "2026-12-22T10:15:03+03:00".
std::string Iso8601(const LocalTime& time);
// Seconds since 1970 (UTC) of a local time.
std::int64_t UtcSeconds(const LocalTime& time);

}  // namespace klaviatura
