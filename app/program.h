// The program as a whole: builds the real parts (the monotonic clock, the audio
// device, the terminal, the keyboard, the Console, the exercise list) and runs the
// trainer on them. Every end passes through here: the farewell, the end of redirected
// input, a fatal error (reported here, the one place that reports one). Each silences
// the player, restores the terminal and gives exit status 0.
#pragma once

namespace klaviatura {

int RunProgram();

}  // namespace klaviatura
