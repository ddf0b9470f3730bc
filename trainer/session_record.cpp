/*
 * Turns the raw log of a session into the figures that are reported. MakeSessionRecord runs
 * FiguresOf on each logged exercise, which settles its duration and converts its text to UTF-8.
 * Totals() adds those figures up through SessionTotals::Add, and the record's single-value getters
 * each take theirs from a fresh sum. A speed or accuracy that cannot be given is an empty
 * optional, which callers must tell apart from a real zero.
 */
#include "trainer/session_record.h"

#include <cstring>
#include <numeric>

#include "base/cp866.h"
#include "base/utf8.h"

namespace klaviatura {

namespace {

constexpr double kNanosecondsPerMinute = 60e9;

}  // namespace

double CharactersPerMinute(int rightKeys, std::chrono::nanoseconds duration) {
  if (duration <= std::chrono::nanoseconds::zero()) return 0;
  // The double constant keeps the product out of integer arithmetic: 5 keys in 15 s give 5 * 60e9
  // / 15e9 = 20.
  return rightKeys * kNanosecondsPerMinute / static_cast<double>(duration.count());
}

std::optional<double> Accuracy(int rightKeys, int errors) {
  const int judged = rightKeys + errors;
  if (judged <= 0) return std::nullopt;
  return static_cast<double>(rightKeys) / judged;
}

int ExerciseFigures::ErrorTotal() const { return std::accumulate(errors.begin(), errors.end(), 0); }

std::optional<double> ExerciseFigures::CharactersPerMinute() const {
  // An exercise with only wrong keys passes this check once it is long enough, and has a speed of
  // 0 rather than none.
  if (duration < kShortestTimed || rightKeys + ErrorTotal() == 0) return std::nullopt;
  return klaviatura::CharactersPerMinute(rightKeys, duration);
}

void SessionTotals::Add(const ExerciseFigures& exercise) {
  ++exercises;
  completed += exercise.completed ? 1 : 0;
  rightKeys += exercise.rightKeys;
  typingDuration += exercise.duration;
  // Asks whether there is a speed, not whether it is above zero: 20 s with nothing but errors
  // still adds its 20 s here and lowers the session's speed.
  if (exercise.CharactersPerMinute()) {
    timedRightKeys += exercise.rightKeys;
    timedDuration += exercise.duration;
  }
  for (std::size_t kind = 0; kind < errors.size(); ++kind) errors[kind] += exercise.errors[kind];
  restarts += exercise.restarts;
}

int SessionTotals::ErrorTotal() const { return std::accumulate(errors.begin(), errors.end(), 0); }

std::optional<double> SessionTotals::CharactersPerMinute() const {
  if (timedDuration <= std::chrono::nanoseconds::zero()) return std::nullopt;
  return klaviatura::CharactersPerMinute(timedRightKeys, timedDuration);
}

std::optional<double> SessionTotals::Accuracy() const {
  return klaviatura::Accuracy(rightKeys, ErrorTotal());
}

SessionTotals SessionRecord::Totals() const {
  SessionTotals totals;
  for (const ExerciseFigures& exercise : exercises) totals.Add(exercise);
  return totals;
}

int SessionRecord::Completed() const { return Totals().completed; }
int SessionRecord::RightKeys() const { return Totals().rightKeys; }
std::chrono::nanoseconds SessionRecord::TypingDuration() const { return Totals().typingDuration; }
std::array<int, kErrorKindCount> SessionRecord::Errors() const { return Totals().errors; }
int SessionRecord::ErrorTotal() const { return Totals().ErrorTotal(); }
int SessionRecord::Restarts() const { return Totals().restarts; }
std::optional<double> SessionRecord::CharactersPerMinute() const {
  return Totals().CharactersPerMinute();
}
std::optional<double> SessionRecord::Accuracy() const { return Totals().Accuracy(); }

std::string Utf8Of(const Cp866Text& text) {
  std::string utf8;
  for (const char byte : text.Bytes())
    AppendUtf8(utf8, Cp866ToUnicode(static_cast<std::uint8_t>(byte)));
  return utf8;
}

// `index` must be below exercises.size(); it is not checked here.
ExerciseFigures FiguresOf(const std::vector<ExerciseRecord>& exercises, std::size_t index,
                          MonotonicTime end) {
  const ExerciseRecord& exercise = exercises[index];
  // An exercise left unfinished lasts until the next one begins, or to the end.
  const MonotonicTime until = exercise.completed             ? exercise.ended
                              : index + 1 < exercises.size() ? exercises[index + 1].started
                                                             : end;
  ExerciseFigures figures;
  figures.text = Utf8Of(exercise.text);
  figures.completed = exercise.completed;
  // The clamp keeps the duration from going negative when `end` lies before the exercise's start.
  figures.duration = std::max(std::chrono::nanoseconds::zero(), until - exercise.started);
  figures.rightKeys = exercise.rightKeys;
  figures.errors = exercise.errors;
  figures.restarts = exercise.restarts;
  return figures;
}

SessionRecord MakeSessionRecord(const SessionLog& log, const SessionIdentity& identity,
                                const LocalTime& start, MonotonicTime ended, SessionEnd end) {
  SessionRecord record{identity, start, ended - log.Started(), end, {}};
  for (std::size_t i = 0; i < log.Exercises().size(); ++i)
    record.exercises.push_back(FiguresOf(log.Exercises(), i, ended));
  return record;
}

std::string SignalName(int signalNumber) {
  // sigabbrev_np gives the name without its prefix ("TERM" for 15), and null for a number it does
  // not know.
  if (const char* name = sigabbrev_np(signalNumber)) return std::string("SIG") + name;
  return "signal " + std::to_string(signalNumber);
}

}  // namespace klaviatura
