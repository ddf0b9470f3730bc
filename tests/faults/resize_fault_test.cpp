// The terminal made too small in the middle of an exercise and then big again: the
// trainer shows its notice while the terminal is small, keeps every key typed
// meanwhile, and comes back with the full screen exactly as if nothing had happened.
#include <gtest/gtest.h>

#include "tests/faults/fault_session.h"

namespace klaviatura::testing {
namespace {

bool Blank(const TerminalEmulator& screen) {
  for (int row = 1; row <= screen.Size().rows; ++row) {
    if (!screen.RowText(row).empty()) return false;
  }
  return true;
}

TEST(ResizeFault, ASmallTerminalShowsTheNoticeAndLosesNoKey) {
  // What the screen must look like: the same keys typed at full size.
  auto reference = StartTrainer();
  ASSERT_TRUE(EnterFirstExercise(*reference));
  ASSERT_TRUE(reference->Write("Школ"));
  ASSERT_TRUE(AwaitTyped(*reference, "Школ"));
  reference->ReadUntilQuiet(Milliseconds{100});
  const auto expected = reference->Screen().Snapshot();

  auto process = StartTrainer();
  ASSERT_TRUE(EnterFirstExercise(*process));
  ASSERT_TRUE(process->Write("Шк"));
  ASSERT_TRUE(AwaitTyped(*process, "Шк"));

  process->Resize({20, 60});
  const auto showsNotice = [&] {
    const TerminalEmulator& screen = process->Screen();
    return !Blank(screen) && !Shows(screen, 3, kHeading) && PanelText(screen, 6).empty();
  };
  ASSERT_TRUE(process->ReadUntil(showsNotice)) << process->Screen().ScreenText();
  // Typed while the notice stands: judged at once, shown once there is room.
  ASSERT_TRUE(process->Write("ол"));
  process->ReadUntilQuiet(Milliseconds{200});
  EXPECT_TRUE(showsNotice()) << process->Screen().ScreenText();

  process->Resize({25, 80});
  ASSERT_TRUE(AwaitTyped(*process, "Школ")) << process->Screen().ScreenText();
  process->ReadUntilQuiet(Milliseconds{100});
  EXPECT_TRUE(expected == process->Screen().Snapshot())
      << "expected:\n"
      << reference->Screen().ScreenText() << "shown:\n"
      << process->Screen().ScreenText();
  EXPECT_EQ(TypedPartLength(process->Screen(), 6), 4);

  // The exercise goes on from where it was.
  ASSERT_TRUE(process->Write("а\r"));
  ASSERT_TRUE(process->ReadUntil([&] { return PanelText(process->Screen(), 17) == "Школа"; }));
}

}  // namespace
}  // namespace klaviatura::testing
