// SessionRecord: one session as a teacher's records keep it — who typed, on which
// machine, which list, when and how long, how it ended, and the figures of every
// exercise and of the whole session. Made from a SessionLog at the end (or, for an
// end by a signal, kept ready after every record); the session report and the results
// file are both written from it.
//
// The figures:
//   time of an exercise    from its first drawing to the Enter that completed it; for
//                          one left unfinished, to the next one's start or the
//                          session's end
//   right keys             keys that moved a character into the command buffer, over
//                          every start of the exercise (a restart does not undo them)
//   speed                  right keys per minute of the exercise's time; none for an
//                          exercise under a tenth of a second or with no key judged
//   accuracy               right keys over every judged key (right keys and counted
//                          errors; keys after the whole text and Enter are not judged)
// The session's speed is the right keys of its exercises that have a speed over their
// time, so the pauses and menus between exercises do not count; none when no exercise
// has a speed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trainer/session_log.h"
#include "trainer/session_report.h"

namespace klaviatura {

// The local date and time, with its distance from UTC in minutes (east positive).
struct LocalTime {
  CalendarTime time;
  int utcOffsetMinutes = 0;
};

// Who, where, what: UTF-8 texts.
struct SessionIdentity {
  std::string pupil;    // the full name, or the login name, or what --pupil gave
  std::string account;  // the login name
  std::string machine;  // the host name
  std::string list;     // kBuiltInList or the list file's name
};

inline constexpr std::string_view kBuiltInList = "built-in";

// How the session ended: the kind, and for Signal the signal's number (SIGHUP is the
// terminal being closed).
struct SessionEnd {
  ProgramEnd end = ProgramEnd::Farewell;
  int signalNumber = 0;
};

// An exercise shorter than this, a tenth of a second (the report's own unit of time,
// and less than a pupil takes for one key), has no speed: keys fed from a file take no
// time at all, and a speed over such a time would say nothing about the pupil.
inline constexpr std::chrono::nanoseconds kShortestTimed = std::chrono::milliseconds(100);

struct ExerciseFigures {
  std::string text;  // UTF-8
  bool completed = false;
  std::chrono::nanoseconds duration{0};
  int rightKeys = 0;
  std::array<int, kErrorKindCount> errors{};  // indexed by ErrorKind
  int restarts = 0;

  int ErrorTotal() const;
  // Nothing when the exercise is too short to time (kShortestTimed) or no
  // key of it was judged.
  std::optional<double> CharactersPerMinute() const;
};

// The figures of a session's exercises together, added up one exercise at a time.
struct SessionTotals {
  int exercises = 0;
  int completed = 0;
  int rightKeys = 0;
  std::chrono::nanoseconds typingDuration{0};  // the exercises' times together
  // The same of the exercises that have a speed (see ExerciseFigures::CharactersPerMinute).
  int timedRightKeys = 0;
  std::chrono::nanoseconds timedDuration{0};
  std::array<int, kErrorKindCount> errors{};
  int restarts = 0;

  void Add(const ExerciseFigures& exercise);
  int ErrorTotal() const;
  // Over the exercises that have a speed; nothing when none has.
  std::optional<double> CharactersPerMinute() const;
  std::optional<double> Accuracy() const;
};

struct SessionRecord {
  SessionIdentity identity;
  LocalTime start;
  std::chrono::nanoseconds duration{0};
  SessionEnd end;
  std::vector<ExerciseFigures> exercises;

  SessionTotals Totals() const;
  int Completed() const;
  int RightKeys() const;
  std::chrono::nanoseconds TypingDuration() const;  // the exercises' times together
  std::array<int, kErrorKindCount> Errors() const;
  int ErrorTotal() const;
  int Restarts() const;
  std::optional<double> CharactersPerMinute() const;  // see SessionTotals
  // Right keys over judged keys, 0..1; nothing when no key was judged.
  std::optional<double> Accuracy() const;
};

// Right keys per minute of `duration`; 0 when no time passed.
double CharactersPerMinute(int rightKeys, std::chrono::nanoseconds duration);
std::optional<double> Accuracy(int rightKeys, int errors);

// The figures of exercise `index` of `exercises`, the session ended at `end`.
ExerciseFigures FiguresOf(const std::vector<ExerciseRecord>& exercises, std::size_t index,
                          MonotonicTime end);

// The record of `log` ended at `ended` (on the log's clock).
SessionRecord MakeSessionRecord(const SessionLog& log, const SessionIdentity& identity,
                                const LocalTime& start, MonotonicTime ended, SessionEnd end);

// "SIGTERM" for 15 and the like, for the signals that end a session; "signal N" else.
std::string SignalName(int signalNumber);

// The code page 866 text in UTF-8.
std::string Utf8Of(const Cp866Text& text);

}  // namespace klaviatura
