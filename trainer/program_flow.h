// ProgramFlow: the trainer from its title screen to its farewell. It shows the title
// with the credits, plays the intro tune and walks the exercise list item by item:
// every text becomes one TypingExercise, with the pause prompt after it; a group end
// marker brings the group-end remark, the pause prompt and the continue menu; the list
// end marker puts the list back to its first item and brings the continue menu at once.
// ESC at a pause prompt or in an exercise, and the answer 2 in the menu, lead to the
// farewell. There is no other way out.
//
// Run returns after the farewell: the screen shows "До свидания." with the cursor at
// row 13, column 1, and the farewell tune has been played up to its last A, whose end
// and the closing rest are still queued. The caller ends the program from there: it
// calls TunePlayer::StopTunes (which cuts off only that rest) and restores the
// terminal. Input that runs out ends the program at once too: the key source's
// InputExhausted passes through Run untouched.
//
// ProgramFlow owns the list's one cursor and the run's counters; both live as long as
// it does, and the counters keep their values through group ends, the menu and
// restarts of the list. The list is the built-in one unless a teacher's is given, which
// starts again from its own first text; the recorder hears of every exercise
// (session_recorder.h).
#pragma once

#include "console/core/console.h"
#include "exercises/list_cursor.h"
#include "sound/core/tune_player.h"
#include "trainer/run_counters.h"
#include "trainer/session_recorder.h"

namespace klaviatura {

class ProgramFlow {
 public:
  ProgramFlow(Console& console, TunePlayer& player) : console_(console), player_(player) {}
  // `restartPosition`: where the list starts again after its end (list_cursor.h).
  ProgramFlow(Console& console, TunePlayer& player, ExerciseItems items, SessionRecorder& recorder,
              int restartPosition = 1)
      : console_(console), player_(player), recorder_(recorder), cursor_(items, restartPosition) {}
  ProgramFlow(const ProgramFlow&) = delete;
  ProgramFlow& operator=(const ProgramFlow&) = delete;

  void Run();

  const RunCounters& Counters() const { return counters_; }
  const ListCursor& Cursor() const { return cursor_; }

 private:
  // The places the steps go on to.
  enum class Step { Intro, Next, Menu, Farewell };
  enum class PauseAnswer { Continue, Leave };

  Step Title();
  Step Intro();
  Step Next();
  Step GroupEnd();
  Step ContinueMenu();
  void Farewell();
  PauseAnswer PausePrompt();

  Console& console_;
  TunePlayer& player_;
  SessionRecorder& recorder_ = NoRecording();
  ListCursor cursor_;
  RunCounters counters_;
};

}  // namespace klaviatura
