#include "trainer/session_record.h"

#include <cstring>
#include <numeric>

#include "base/cp866.h"
#include "base/utf8.h"

namespace klaviatura {

namespace {

constexpr double kNanosecondsPerMinute = 60e9;

}  // namespace

double CharactersPerMinute(int rightKeys, std::int64_t nanoseconds) {
  if (nanoseconds <= 0) return 0;
  return rightKeys * kNanosecondsPerMinute / static_cast<double>(nanoseconds);
}

std::optional<double> Accuracy(int rightKeys, int errors) {
  const int judged = rightKeys + errors;
  if (judged <= 0) return std::nullopt;
  return static_cast<double>(rightKeys) / judged;
}

int ExerciseFigures::ErrorTotal() const { return std::accumulate(errors.begin(), errors.end(), 0); }

double ExerciseFigures::CharactersPerMinute() const {
  return klaviatura::CharactersPerMinute(rightKeys, nanoseconds);
}

int SessionRecord::Completed() const {
  int completed = 0;
  for (const ExerciseFigures& exercise : exercises) completed += exercise.completed ? 1 : 0;
  return completed;
}

int SessionRecord::RightKeys() const {
  int keys = 0;
  for (const ExerciseFigures& exercise : exercises) keys += exercise.rightKeys;
  return keys;
}

std::int64_t SessionRecord::TypingNanoseconds() const {
  std::int64_t total = 0;
  for (const ExerciseFigures& exercise : exercises) total += exercise.nanoseconds;
  return total;
}

std::array<int, kErrorKindCount> SessionRecord::Errors() const {
  std::array<int, kErrorKindCount> totals{};
  for (const ExerciseFigures& exercise : exercises) {
    for (std::size_t kind = 0; kind < totals.size(); ++kind) totals[kind] += exercise.errors[kind];
  }
  return totals;
}

int SessionRecord::ErrorTotal() const {
  const auto errors = Errors();
  return std::accumulate(errors.begin(), errors.end(), 0);
}

int SessionRecord::Restarts() const {
  int restarts = 0;
  for (const ExerciseFigures& exercise : exercises) restarts += exercise.restarts;
  return restarts;
}

double SessionRecord::CharactersPerMinute() const {
  return klaviatura::CharactersPerMinute(RightKeys(), TypingNanoseconds());
}

std::optional<double> SessionRecord::Accuracy() const {
  return klaviatura::Accuracy(RightKeys(), ErrorTotal());
}

std::string Utf8Of(const Cp866Text& text) {
  std::string utf8;
  for (const char byte : text.Bytes())
    AppendUtf8(utf8, Cp866ToUnicode(static_cast<std::uint8_t>(byte)));
  return utf8;
}

SessionRecord MakeSessionRecord(const SessionLog& log, const SessionIdentity& identity,
                                const LocalTime& start, std::int64_t endNanoseconds,
                                SessionEnd end) {
  SessionRecord record{identity, start, endNanoseconds - log.StartNanoseconds(), end, {}};
  const std::vector<ExerciseRecord>& exercises = log.Exercises();
  for (std::size_t i = 0; i < exercises.size(); ++i) {
    const ExerciseRecord& exercise = exercises[i];
    // An exercise left unfinished lasts until the next one begins, or to the end.
    const std::int64_t until = exercise.completed         ? exercise.endNanoseconds
                               : i + 1 < exercises.size() ? exercises[i + 1].startNanoseconds
                                                          : endNanoseconds;
    ExerciseFigures figures;
    figures.text = Utf8Of(exercise.text);
    figures.completed = exercise.completed;
    figures.nanoseconds = std::max<std::int64_t>(0, until - exercise.startNanoseconds);
    figures.rightKeys = exercise.rightKeys;
    figures.errors = exercise.errors;
    figures.restarts = exercise.restarts;
    record.exercises.push_back(std::move(figures));
  }
  return record;
}

std::string SignalName(int signalNumber) {
  if (const char* name = sigabbrev_np(signalNumber)) return std::string("SIG") + name;
  return "signal " + std::to_string(signalNumber);
}

}  // namespace klaviatura
