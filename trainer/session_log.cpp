/*
 * Collects what happens during a session into a list of exercise records. ExerciseStarted appends
 * a record, and the later calls update the newest one through Current(), with times read from the
 * clock given at construction. Each recorder call ends in Changed(), after the data is in place,
 * so the callback sees the new state.
 */
#include "trainer/session_log.h"

#include <numeric>
#include <utility>

namespace klaviatura {

namespace {

class NullRecorder final : public SessionRecorder {
 public:
  void ExerciseStarted(const Cp866Text&) override {}
  void KeyAccepted() override {}
  void ErrorCounted(ErrorKind) override {}
  void ExerciseRestarted() override {}
  void ExerciseCompleted() override {}
};

}  // namespace

SessionRecorder& NoRecording() {
  static NullRecorder recorder;
  return recorder;
}

int ExerciseRecord::ErrorTotal() const { return std::accumulate(errors.begin(), errors.end(), 0); }

// now_ must stay declared before started_ in the class: members are initialised in that order, and
// started_ calls the clock through now_.
SessionLog::SessionLog(std::function<MonotonicTime()> now)
    : now_(std::move(now)), started_(now_()) {}

ExerciseRecord* SessionLog::Current() { return exercises_.empty() ? nullptr : &exercises_.back(); }

void SessionLog::Changed() {
  if (onChange_) onChange_();
}

void SessionLog::ExerciseStarted(const Cp866Text& text) {
  ExerciseRecord record;
  record.text = text;
  record.started = now_();
  exercises_.push_back(std::move(record));
  Changed();
}

void SessionLog::KeyAccepted() {
  if (ExerciseRecord* record = Current()) ++record->rightKeys;
  Changed();
}

void SessionLog::ErrorCounted(ErrorKind kind) {
  if (ExerciseRecord* record = Current()) ++record->errors[static_cast<std::size_t>(kind)];
  Changed();
}

void SessionLog::ExerciseRestarted() {
  if (ExerciseRecord* record = Current()) ++record->restarts;
  Changed();
}

void SessionLog::ExerciseCompleted() {
  if (ExerciseRecord* record = Current()) {
    record->completed = true;
    record->ended = now_();
  }
  Changed();
}

}  // namespace klaviatura
