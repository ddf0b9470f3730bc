// The program as a whole: builds the real parts (the monotonic clock, the audio
// device, the terminal, the keyboard, the Console, the exercise list) and runs the
// trainer on them. Every end passes through here: the farewell, the end of redirected
// input, a fatal error (reported here, the one place that reports one). Each silences
// the player, restores the terminal and gives exit status 0.
#pragma once

#include <functional>

namespace klaviatura {

class Console;
class TunePlayer;

// What runs on the parts once they are built; RunProgram's is the trainer's flow.
// It may end by returning, by a FatalError, or by the end of redirected input.
using ProgramBody = std::function<void(Console&, TunePlayer&)>;

int RunProgram();

// The same parts, start and every end as RunProgram, around another body (the
// end-to-end tests' small programs).
int RunProgramWith(const ProgramBody& body);

}  // namespace klaviatura
