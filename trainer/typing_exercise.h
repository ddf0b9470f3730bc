// One typing exercise: the pupil types `targetText` exactly, character by character,
// and confirms it with Enter.
//
// TypingExercise draws the workspace on a screen that has just been cleared and then
// polls the Console until the text is typed and confirmed (Completed, the text now
// standing in the memory panel) or until ESC (Quit, at once). In both cases
// the screen is left as it is: the caller draws its next prompt over it. Every key is
// judged as it comes:
//   - the next character of the text (exact, case-sensitive) moves from the target
//     line into the command buffer;
//   - any other key is an error: counted, with the wrong-alphabet or missing-space
//     hint where one applies, and always the error click;
//   - Enter before the whole text is an error too, with its own message and tune;
//   - keys after the whole text, other than Enter, get the Enter hint; they count in
//     `extraKeyCount`, not as errors;
//   - when `errorCount` reaches five the exercise starts over from a fresh workspace.
// The counters belong to the caller's run and keep their values afterwards. The
// recorder hears of the start, every counted error, a restart and the completion.
#pragma once

#include "base/cp866_text.h"
#include "console/core/console.h"
#include "sound/core/tune_player.h"
#include "trainer/run_counters.h"
#include "trainer/session_recorder.h"

namespace klaviatura {

enum class ExerciseResult { Completed, Quit };

ExerciseResult TypingExercise(Console& console, TunePlayer& player, RunCounters& counters,
                              const Cp866Text& targetText,
                              SessionRecorder& recorder = NoRecording());

}  // namespace klaviatura
