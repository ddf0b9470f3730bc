// SessionRecorder: what the trainer tells an observer of the session, for the session
// report. The trainer calls it and never asks it anything back, so a recorder cannot
// change a screen, a sound or a timing. Without the report the trainer is given
// NoRecording(), which does nothing.
//
//   ExerciseStarted   a TypingExercise begins with its text
//   KeyAccepted       a right key moved one character into the command buffer
//   ErrorCounted      a counted error (each one also raises errorCount), by its kind
//   ExerciseRestarted the fifth error starts the exercise over
//   ExerciseCompleted the text is typed and confirmed with Enter
// An exercise left with ESC has no call of its own: it is started and never completed.
#pragma once

#include "base/cp866_text.h"

namespace klaviatura {

enum class ErrorKind { WrongAlphabet, MissingSpace, PrematureEnter, OtherWrongKey };
inline constexpr int kErrorKindCount = 4;

class SessionRecorder {
 public:
  virtual ~SessionRecorder() = default;
  virtual void ExerciseStarted(const Cp866Text& text) = 0;
  virtual void KeyAccepted() = 0;
  virtual void ErrorCounted(ErrorKind kind) = 0;
  virtual void ExerciseRestarted() = 0;
  virtual void ExerciseCompleted() = 0;
};

SessionRecorder& NoRecording();

}  // namespace klaviatura
