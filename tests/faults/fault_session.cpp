/*
 * Drives the trainer through a pseudo-terminal and judges it by the emulated screen. The steps
 * that wait hand ReadUntil a condition built from Shows and PanelText, which only read the screen
 * and so can be evaluated repeatedly. StartTrainer comes first, since EnterFirstExercise sends its
 * SPACE without checking that the title is up.
 */
#include "tests/faults/fault_session.h"

#include <gtest/gtest.h>

#include "base/cp866.h"
#include "base/utf8.h"

namespace klaviatura::testing {
namespace {

// Modes a terminal starts with switched on: the cursor shown (25) and autowrap (7).
// Every other mode a program sets is off until it is set.
bool ModeIsOnByDefault(int mode) { return mode == 25 || mode == 7; }

}  // namespace

const char* ProgramPath() { return KLAVIATURA_PROGRAM; }

bool Shows(const TerminalEmulator& screen, int row, std::string_view text) {
  return screen.RowText(row).find(text) != std::string::npos;
}

std::string PanelText(const TerminalEmulator& screen, int row) {
  std::string text;
  for (int column = 10; column <= 69; ++column) {
    // An empty cell counts as one space, so gaps inside the text keep their width; trailing ones
    // are cut below, so a typed final space cannot be seen.
    const std::string cell = screen.Cell(row, column).text;
    text += cell.empty() ? std::string(" ") : cell;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int TypedPartLength(const TerminalEmulator& screen, int row) {
  const std::uint32_t first = screen.Cell(row, 10).foreground;
  int length = 0;
  for (int column = 10; column <= 69; ++column) {
    const ShownCell cell = screen.Cell(row, column);
    if (cell.ShowsBlank()) continue;
    if (cell.foreground != first) break;
    // Column 10 is the first cell: with "Шк" of "Школа" in grey, column 11 gives 2 and column 12
    // ends the loop. A row in one colour throughout gives its full length.
    length = column - 9;
  }
  return length;
}

std::unique_ptr<PtyProcess> StartTrainer(const std::vector<std::string>& environment) {
  auto process = std::make_unique<PtyProcess>(PtyOptions{{ProgramPath()}, {}, environment});
  // EXPECT, because ASSERT cannot be used in a function that returns a value; the process is
  // returned even when the prompt never came.
  EXPECT_TRUE(process->ReadUntil([&] { return Shows(process->Screen(), 20, kPausePrompt); }))
      << process->Screen().ScreenText();
  return process;
}

bool EnterFirstExercise(PtyProcess& process) {
  return process.Write(" ") && process.ReadUntil([&] {
    return Shows(process.Screen(), 3, kHeading) && PanelText(process.Screen(), 6) == kFirstExercise;
  });
}

bool AwaitTyped(PtyProcess& process, std::string_view typed) {
  return process.ReadUntil([&] { return PanelText(process.Screen(), 11) == typed; });
}

void ExpectTerminalRestored(PtyProcess& process) {
  EXPECT_TRUE(SameTerminalSettings(process.InitialTerminalSettings(), process.TerminalSettings()))
      << "before: " << DescribeTerminalSettings(process.InitialTerminalSettings())
      << "\nafter:  " << DescribeTerminalSettings(process.TerminalSettings());
  const TerminalEmulator& screen = process.Screen();
  EXPECT_TRUE(screen.CursorVisible());
  for (const auto& [mode, on] : screen.PrivateModes()) {
    EXPECT_EQ(on, ModeIsOnByDefault(mode)) << "private mode " << mode << " left changed";
  }
  EXPECT_TRUE(screen.PenIsDefault()) << "colours or attributes left set";
}

std::string Utf8FromCp866(std::string_view cp866Bytes) {
  std::string text;
  for (const char byte : cp866Bytes)
    AppendUtf8(text, Cp866ToUnicode(static_cast<unsigned char>(byte)));
  // The cast keeps bytes from 0x80 up, such as 0x98 for "Ш", from turning negative where char is
  // signed.
  return text;
}

}  // namespace klaviatura::testing
