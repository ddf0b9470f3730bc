// The two counters that belong to the whole run of the trainer, not to one exercise.
// ProgramFlow owns one RunCounters for the run and hands it to every TypingExercise;
// both counters start at 0 with the program and keep their values from one exercise
// to the next, across group ends, the continue menu and restarts of the list.
#pragma once

namespace klaviatura {

struct RunCounters {
  // Wrong keys and premature Enters. At kErrorLimit the exercise starts over and
  // the count goes back to 0; nothing else resets it, so errors left over from
  // earlier exercises count towards the current one.
  int errorCount = 0;
  // Keys other than Enter and ESC typed after the whole text; every Enter resets it.
  // From kStrongEnterHintFrom on, the stronger Enter hint is shown.
  int extraKeyCount = 0;

  static constexpr int kErrorLimit = 5;
  static constexpr int kStrongEnterHintFrom = 3;
};

}  // namespace klaviatura
