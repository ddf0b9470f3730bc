/*
 * Writes a session as JSON Lines and reads such text back into a SessionRecord. Writing joins a
 * header left open at its end, the end's fields that close it, and one line for each exercise.
 * ReadResults goes the other way: it splits and parses the lines, checks the header, then takes
 * the exercises in order, stopping at the first fault with a reason for the teacher. Small helpers
 * between the two turn missing, mistyped or outsized figures into values within limits, so that
 * only the fields a session cannot do without cause a refusal. The date functions also serve the
 * summaries.
 */
#include "class/results_format.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/teacher_language.h"

namespace klaviatura {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kNanosecondsPerSecond = 1e9;

// Indexed by ErrorKind.
constexpr std::array<const char*, kErrorKindCount> kErrorKeys = {"wrong_alphabet", "missing_space",
                                                                 "premature_enter", "other"};

// To the tenth: 14.2; the JSON number as text keeps no more digits than that.
double Tenths(double value) { return std::round(value * 10) / 10; }
// Seconds to the millisecond, so that figures made again from them come out the same.
double Seconds(std::chrono::nanoseconds duration) {
  // Nanoseconds are rounded to whole milliseconds, then divided: 14'234'567'890 becomes 14235 and
  // then 14.235.
  return std::round(static_cast<double>(duration.count()) / 1e6) / 1000;
}

Json ErrorsJson(const std::array<int, kErrorKindCount>& errors) {
  // An object from the start, with its keys in the order of the error kinds, since ordered_json
  // keeps the order of insertion.
  Json json = Json::object();
  for (std::size_t kind = 0; kind < errors.size(); ++kind) json[kErrorKeys[kind]] = errors[kind];
  return json;
}

// To the tenth, or null for a time too short to give a speed.
Json SpeedJson(std::optional<double> charactersPerMinute) {
  return charactersPerMinute ? Json(Tenths(*charactersPerMinute)) : Json();
}

std::string Dump(const Json& json) {
  // No indent keeps the object on one line, and line breaks inside strings come out escaped, so a
  // line is always one object. Bytes that are not UTF-8 are replaced; the library's default would
  // throw on them.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The signal a name such as "SIGTERM" stands for; 0 when none.
int SignalNumber(const std::string& name) {
  for (int number = 1; number < NSIG; ++number) {
    // The abbreviation comes without its "SIG" ("TERM" for SIGTERM), and is null for a number that
    // has none.
    const char* abbreviation = sigabbrev_np(number);
    if (abbreviation != nullptr && name == std::string("SIG") + abbreviation) return number;
  }
  return 0;
}

// "2026-12-22T10:15:03+03:00"
std::optional<LocalTime> ParseIso8601(const std::string& text) {
  LocalTime time;
  CalendarTime& at = time.time;
  char sign = 0;
  int offsetHours = 0;
  int offsetMinutes = 0;
  int consumed = 0;
  // Nine conversions must succeed, %n not being counted among them. It gives the length read,
  // which must be the whole text, so anything after the offset is refused. Second 60 is let
  // through for a leap second.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d%n", &at.year, &at.month, &at.day,
                  &at.hour, &at.minute, &at.second, &sign, &offsetHours, &offsetMinutes,
                  &consumed) != 9 ||
      static_cast<std::size_t>(consumed) != text.size() || (sign != '+' && sign != '-') ||
      at.month < 1 || at.month > 12 || at.day < 1 || at.day > 31 || at.hour > 23 ||
      at.minute > 59 || at.second > 60 || offsetHours > 23 || offsetMinutes > 59) {
    return std::nullopt;
  }
  // The sign applies to hours and minutes together: "-03:30" gives -210.
  time.utcOffsetMinutes = (sign == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
  return time;
}

// What a file from elsewhere says is kept within what a session can hold, so that no
// sum of its figures can overflow.
constexpr double kMaxSeconds = 1e7;  // some four months
constexpr std::int64_t kMaxCount = 1'000'000;

// A missing key or a value that is not a number counts as no time. The clamp comes before the
// conversion: at most 1e7 seconds make 1e16 nanoseconds, which a 64-bit count holds, while an
// unlimited number might not fit.
std::chrono::nanoseconds DurationOf(const Json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_number()) return std::chrono::nanoseconds::zero();
  const double seconds = std::clamp(found->get<double>(), 0.0, kMaxSeconds);
  return std::chrono::nanoseconds(std::llround(seconds * kNanosecondsPerSecond));
}

// Only a number written as an integer counts: 5.0 and "5" both give 0. The rest is clamped, so -4
// gives 0 and 2500000 gives 1000000, which fits an int.
int CountOf(const Json& json) {
  if (!json.is_number_integer()) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(json.get<std::int64_t>(), 0, kMaxCount));
}

int IntegerOf(const Json& json, const char* key) {
  const auto found = json.find(key);
  return found == json.end() ? 0 : CountOf(*found);
}

// Starts from zeros, so a missing object or a missing kind reads as no errors of that kind.
std::array<int, kErrorKindCount> ErrorsOf(const Json& json) {
  std::array<int, kErrorKindCount> errors{};
  if (!json.is_object()) return errors;
  for (std::size_t kind = 0; kind < errors.size(); ++kind) {
    const auto found = json.find(kErrorKeys[kind]);
    if (found != json.end()) errors[kind] = CountOf(*found);
  }
  return errors;
}

std::string StringOf(const Json& json, const char* key) {
  const auto found = json.find(key);
  return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The reverse of ResultsEndText. A hangup means SIGHUP by itself, without a look at "signal"; an
// unknown or missing word gives nothing, which ReadResults treats as a fault.
std::optional<SessionEnd> EndOf(const Json& header) {
  const std::string end = StringOf(header, "end");
  if (end == "farewell") return SessionEnd{ProgramEnd::Farewell, 0};
  if (end == "end-of-input") return SessionEnd{ProgramEnd::InputEnded, 0};
  if (end == "hangup") return SessionEnd{ProgramEnd::Signal, SIGHUP};
  if (end == "fatal-error") return SessionEnd{ProgramEnd::FatalError, 0};
  if (end == "signal") {
    // The key is looked for first because [] on a constant object requires it to be there. A name
    // no signal bears, or a value that is not a string, leaves the number 0.
    const Json& signal = header.contains("signal") ? header["signal"] : Json();
    return SessionEnd{ProgramEnd::Signal, signal.is_string() ? SignalNumber(signal) : 0};
  }
  return std::nullopt;
}

// A reading holds either a record or a fault, never both: success returns an empty fault.
ResultsReading Fault(std::string fault) { return {std::nullopt, std::move(fault)}; }

}  // namespace

std::string Iso8601(const LocalTime& time) {
  const CalendarTime& at = time.time;
  // Hours and minutes are taken from the size of the offset and the sign is written apart.
  // Dividing -210 itself would put a minus into both parts; this way it gives "-03:30".
  const int offset = std::abs(time.utcOffsetMinutes);
  return Formatted("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", at.year, at.month, at.day, at.hour,
                   at.minute, at.second, time.utcOffsetMinutes < 0 ? '-' : '+', offset / 60,
                   offset % 60);
}

std::int64_t UtcSeconds(const LocalTime& time) {
  // Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
  const CalendarTime& at = time.time;
  // The year is counted from March, so that a leap day falls at its end and January and February
  // belong to the year before.
  const int year = at.year - (at.month <= 2 ? 1 : 0);
  // Division in C++ rounds toward zero; the shift by 399 makes it round down for negative years,
  // which keeps yearOfEra within 0 to 399.
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (at.month + (at.month > 2 ? -3 : 9)) + 2) / 5 + at.day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1970-01-01 the year is 1969, the era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080;
  // 584388 + 135080 - 719468 gives day 0.
  const std::int64_t days = std::int64_t{era} * 146097 + dayOfEra - 719468;
  // The offset is taken away to reach UTC: 10:15:03 at +03:00 is 07:15:03.
  return days * 86400 + at.hour * 3600 + at.minute * 60 + at.second -
         std::int64_t{time.utcOffsetMinutes} * 60;
}

// Each text closes the header's object, so it must come straight after ResultsHead, whose text
// lacks that brace, and must be added just once.
std::string ResultsEndText(const SessionEnd& end) {
  switch (end.end) {
    case ProgramEnd::Farewell:
      return R"(,"end":"farewell"})";
    case ProgramEnd::InputEnded:
      return R"(,"end":"end-of-input"})";
    case ProgramEnd::Signal:
      if (end.signalNumber == SIGHUP) return R"(,"end":"hangup","signal":"SIGHUP"})";
      return R"(,"end":"signal","signal":")" + SignalName(end.signalNumber) + "\"}";
    case ProgramEnd::FatalError:
      return R"(,"end":"fatal-error"})";
  }
  return "}";
}

std::string ResultsHeadStart(const SessionIdentity& identity, const LocalTime& start) {
  Json header;
  header["format"] = kResultsFormatName;
  header["version"] = kResultsFormatVersion;
  header["pupil"] = identity.pupil;
  header["account"] = identity.account;
  header["machine"] = identity.machine;
  header["list"] = identity.list;
  header["start"] = Iso8601(start);
  std::string text = Dump(header);
  text.resize(text.size() - 1);  // the closing brace: the figures follow
  return text;
}

std::string ResultsHeadFigures(std::chrono::nanoseconds duration, const SessionTotals& totals) {
  Json header;
  header["duration_s"] = Seconds(duration);
  header["exercises"] = totals.exercises;
  header["completed"] = totals.completed;
  header["right_keys"] = totals.rightKeys;
  header["typing_s"] = Seconds(totals.typingDuration);
  header["speed_cpm"] = SpeedJson(totals.CharactersPerMinute());
  const auto accuracy = totals.Accuracy();
  // Three decimals, so 0.92345 is written as 0.923; without an accuracy the value is null.
  header["accuracy"] = accuracy ? Json(std::round(*accuracy * 1000) / 1000) : Json();
  header["errors"] = ErrorsJson(totals.errors);
  header["restarts"] = totals.restarts;
  // Both braces go: the fields follow the start's, and the end's fields come last.
  std::string text = Dump(header);
  // The opening brace turns into the comma that joins these fields to the start's.
  text.front() = ',';
  text.resize(text.size() - 1);
  return text;
}

std::string ResultsHead(const SessionIdentity& identity, const LocalTime& start,
                        std::chrono::nanoseconds duration, const SessionTotals& totals) {
  return ResultsHeadStart(identity, start) + ResultsHeadFigures(duration, totals);
}

std::string ResultsExerciseLine(const ExerciseFigures& exercise, int number) {
  Json line;
  line["exercise"] = number;
  line["text"] = exercise.text;
  line["completed"] = exercise.completed;
  line["time_s"] = Seconds(exercise.duration);
  line["right_keys"] = exercise.rightKeys;
  line["speed_cpm"] = SpeedJson(exercise.CharactersPerMinute());
  line["errors"] = ErrorsJson(exercise.errors);
  line["restarts"] = exercise.restarts;
  return Dump(line) + "\n";
}

TextAroundEnd FormatResults(const SessionRecord& record) {
  TextAroundEnd text;
  text.before = ResultsHead(record.identity, record.start, record.duration, record.Totals());
  // The break that ends the header line stands in the later part, because the end's text goes in
  // before it.
  text.after.assign(1, '\n');
  int number = 0;
  for (const ExerciseFigures& exercise : record.exercises)
    text.after += ResultsExerciseLine(exercise, ++number);
  return text;
}

ResultsReading ReadResults(std::string_view text) {
  std::vector<Json> lines;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a line break `end` is npos and the rest of the text is the last line, so a file need
    // not end in a break.
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank lines are skipped, so that the fault about bad JSON names the line as
    // an editor shows it.
    ++lineNumber;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    // With exceptions turned off, bad JSON comes back as a discarded value. On the first line that
    // holds anything it means a foreign file; later on, a damaged one.
    Json json = Json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
      if (lines.empty()) return Fault(_("not a results file of klaviatura"));
      return Fault(Formatted(_("line %zu is not a JSON object"), lineNumber));
    }
    lines.push_back(std::move(json));
  }
  if (lines.empty()) return Fault(_("empty"));
  const Json& header = lines.front();
  if (StringOf(header, "format") != kResultsFormatName)
    return Fault(_("not a results file of klaviatura"));
  // A missing version reads as 0 and is refused like any other that differs.
  const int version = IntegerOf(header, "version");
  if (version != kResultsFormatVersion) {
    return Fault(Formatted(
        _("written in version %d of the results format, which this klaviatura cannot read"),
        version));
  }
  // The header's sums, such as "completed", "right_keys" and "speed_cpm", are not read: the record
  // holds the exercises, from which they can be worked out again.
  SessionRecord record;
  record.identity = {StringOf(header, "pupil"), StringOf(header, "account"),
                     StringOf(header, "machine"), StringOf(header, "list")};
  const auto start = ParseIso8601(StringOf(header, "start"));
  const auto end = EndOf(header);
  if (record.identity.pupil.empty() || !start || !end)
    return Fault(_("the session's pupil, start or end is missing"));
  record.start = *start;
  record.end = *end;
  record.duration = DurationOf(header, "duration_s");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Json& line = lines[i];
    // Lines must be numbered 1, 2, 3 without a gap, so a lost, doubled or swapped exercise is
    // noticed.
    if (IntegerOf(line, "exercise") != static_cast<int>(i))
      return Fault(Formatted(_("line %zu is not exercise %zu"), i + 1, i));
    ExerciseFigures exercise;
    exercise.text = StringOf(line, "text");
    const auto completed = line.find("completed");
    exercise.completed =
        completed != line.end() && completed->is_boolean() && completed->get<bool>();
    exercise.duration = DurationOf(line, "time_s");
    exercise.rightKeys = IntegerOf(line, "right_keys");
    exercise.errors = ErrorsOf(line.contains("errors") ? line["errors"] : Json());
    exercise.restarts = IntegerOf(line, "restarts");
    record.exercises.push_back(std::move(exercise));
  }
  // Catches a file cut off after a whole line, where each line that is left is still sound JSON in
  // the right order.
  if (IntegerOf(header, "exercises") != static_cast<int>(record.exercises.size())) {
    return Fault(Formatted(_("the session names %d exercises but holds %zu"),
                           IntegerOf(header, "exercises"), record.exercises.size()));
  }
  return {std::move(record), {}};
}

}  // namespace klaviatura
