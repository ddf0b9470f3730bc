// SessionLog: the session as the report tells it, built from the trainer's calls
// (session_recorder.h), each stamped with the time `now` gives: the program's
// monotonic clock, or a virtual clock in tests.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "base/monotonic_time.h"
#include "trainer/session_recorder.h"

namespace klaviatura {

struct ExerciseRecord {
  Cp866Text text;
  std::array<int, kErrorKindCount> errors{};  // indexed by ErrorKind
  int rightKeys = 0;                          // keys accepted, over every start of the exercise
  int restarts = 0;
  MonotonicTime started{};
  MonotonicTime ended{};  // when completed
  bool completed = false;

  int ErrorTotal() const;
};

class SessionLog final : public SessionRecorder {
 public:
  // The session starts now.
  explicit SessionLog(std::function<MonotonicTime()> now);

  void ExerciseStarted(const Cp866Text& text) override;
  void KeyAccepted() override;
  void ErrorCounted(ErrorKind kind) override;
  void ExerciseRestarted() override;
  void ExerciseCompleted() override;

  // Called after every record, so that a report can be kept ready (for an end that
  // leaves no time to format one).
  void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  const std::vector<ExerciseRecord>& Exercises() const { return exercises_; }
  MonotonicTime Started() const { return started_; }
  MonotonicTime Now() const { return now_(); }

 private:
  // The exercise the calls are about; nothing before the first ExerciseStarted.
  ExerciseRecord* Current();
  void Changed();

  std::function<MonotonicTime()> now_;
  std::function<void()> onChange_;
  MonotonicTime started_;
  std::vector<ExerciseRecord> exercises_;
};

}  // namespace klaviatura
