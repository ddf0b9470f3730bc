// What the fault tests share: the trainer started in an 80 x 25 pseudo-terminal and
// brought to its first exercise ("Школа"), reading the screen back, and the checks
// that the terminal was left as the program found it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/pty/pty_process.h"

namespace klaviatura::testing {

// The program under test, from the build.
const char* ProgramPath();

inline constexpr std::string_view kPausePrompt = "Для продолжения нажмите ПРОБЕЛ";
inline constexpr std::string_view kHeading = "Введите данное слово";
inline constexpr std::string_view kFirstExercise = "Школа";

bool Shows(const TerminalEmulator& screen, int row, std::string_view text);
// The text of `row` from column 10 on: the target line (row 6), the command buffer
// (row 11, inside its frame) or the memory panel (row 17).
std::string PanelText(const TerminalEmulator& screen, int row);
// How long the typed part of the target line is, as far as it can be seen: from
// column 10 up to the last glyph shown in the colour of the first cell (dark grey once
// a key has been accepted). Blanks show no colour: they count only inside the part.
int TypedPartLength(const TerminalEmulator& screen, int row);

// Starts the trainer and waits for its title screen; a test fails on its own if that
// does not come.
// `environment` as PtyOptions takes it.
std::unique_ptr<PtyProcess> StartTrainer(const std::vector<std::string>& environment = {});
// SPACE at the title, then the intro tune, then the first exercise's workspace.
bool EnterFirstExercise(PtyProcess& process);
// Waits until row 11 (the command buffer) shows `typed`.
bool AwaitTyped(PtyProcess& process, std::string_view typed);

// The terminal as it was before the program: settings, cursor shown, every mode the
// program set put back, the pen reset. Adds failures to the current test.
void ExpectTerminalRestored(PtyProcess& process);

// A code page 866 text as the UTF-8 a terminal's keyboard sends.
std::string Utf8FromCp866(std::string_view cp866Bytes);

}  // namespace klaviatura::testing
