// The program as a whole: builds the real parts (the monotonic clock, the audio
// device, the terminal, the keyboard, the Console, the exercise list) and runs the
// trainer on them. Every end passes through here: the farewell, the end of redirected
// input, a fatal error (reported here, the one place that reports one). Each silences
// the player, restores the terminal and gives exit status 0 (or, when the session's
// report or results could not be written, kSessionNotSavedStatus).
#pragma once

#include <functional>
#include <optional>

#include "app/program_options.h"
#include "trainer/session_report.h"

namespace klaviatura {

class Console;
class EndSignalHook;
class TunePlayer;

// What runs on the parts once they are built; RunProgram's is the trainer's flow.
// It may end by returning, by a FatalError, or by the end of redirected input.
using ProgramBody = std::function<void(Console&, TunePlayer&)>;

// What a run is built with beyond its body.
struct ProgramSetup {
  Volume volume;
  std::optional<LayoutSwitchRequest> layoutSwitch;
  // Called once at every end, after the terminal has been restored (the session's
  // report and results); what it returns is the exit status.
  std::function<int(ProgramEnd)> afterRestore;
  // Given to the terminal session: what a terminating signal runs after its restore
  // (TerminalSession::SetEndSignalHook); nullptr for none. It outlives the run.
  EndSignalHook* endSignalHook = nullptr;
};

// The trainer with the options of the command line; without any, exactly the trainer.
// A teacher's list is read whole first: with a fault in it, the faults go to standard
// error and the result is kBadExerciseFileStatus, the terminal untouched; so is a
// report or results path that cannot be written, said in one line.
int RunProgram(const ProgramOptions& options = {});

// The same parts, start and every end as RunProgram, around another body (the
// end-to-end tests' small programs).
int RunProgramWith(const ProgramBody& body, const ProgramSetup& setup = {});

// Gives the heap the address space kept for the start's report of "Out of memory"
// (program.cpp); called first of all, once.
void ReleaseStartReserve();

// Whether the memory the program must have at start can be had now. Without it,
// RunProgram reports "Out of memory", and nothing else may be allocated first: with
// the heap exhausted at start the C++ runtime may have no room left even to throw.
bool StartingMemoryAvailable();

// Ends the process with `status` once RunProgram or RunProgramWith has returned. With
// a speaker thread left inside the sound library (a sound server that stopped
// answering), the exit-time destructors are not run, which would tear libraries down
// under it: standard output and error are flushed and the process ends at once.
[[noreturn]] void ExitProcess(int status);

}  // namespace klaviatura
