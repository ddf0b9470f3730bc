// Keys typed far faster than the trainer judges them: a burst of over 10,000 keys
// written at once while the intro tune plays, walking a group of exercises with
// errors (one of them a restart after five), group end, menu and another intro, and
// filler keys at every pause prompt and in the menu, each of which must ring the bell
// once. Nothing may be lost or reordered: the final screen and the bell count are
// those of every key judged in order.
#include <gtest/gtest.h>

#include <string>

#include "exercises/exercise_list.h"
#include "tests/faults/fault_session.h"

namespace klaviatura::testing {
namespace {

constexpr int kBurstKeys = 10'000;
constexpr int kFillerPerPrompt = 150;
constexpr int kErrorLimit = 5;
constexpr std::string_view kWrongKey = "7";  // never brings a hint, so costs only a click

// The burst, and what the screen must show once the trainer has judged all of it.
struct Burst {
  std::string keys;
  int keyCount = 0;
  int bells = 0;
  std::string lastTarget;  // UTF-8
  std::string lastTyped;
  std::string lastTypedShown;
  int wrongKeys = 0;
  int restarts = 0;
};

int CharacterCount(std::string_view utf8) {
  int count = 0;
  for (const char byte : utf8) {
    if ((static_cast<unsigned char>(byte) & 0xC0u) != 0x80u) ++count;
  }
  return count;
}

Burst MakeBurst() {
  Burst burst;
  const auto press = [&](std::string_view key, int times = 1) {
    for (int i = 0; i < times; ++i) burst.keys += key;
    burst.keyCount += times;
  };
  const auto filler = [&](std::string_view key) {
    press(key, kFillerPerPrompt);
    burst.bells += kFillerPerPrompt;
  };
  int errorCount = 0;
  int exercise = 0;
  // After the title's SPACE the cursor stands on the first exercise text.
  for (int position = 14; position < kExerciseListLength; ++position) {
    const std::string_view item = ExerciseList()[static_cast<std::size_t>(position - 1)];
    if (item == kGroupEndMarker) {
      filler("x");  // at the remark's pause prompt
      press(" ");
      filler("z");  // in the menu
      press("1");   // the intro again, with the burst still waiting
      continue;
    }
    if (item == kListEndMarker) break;
    ++exercise;
    const bool last = burst.keyCount >= kBurstKeys;
    const int stopAt = last ? static_cast<int>(item.size()) / 2 : static_cast<int>(item.size());
    for (int typed = 0; typed < stopAt;) {
      const std::string_view expected = item.substr(static_cast<std::size_t>(typed), 1);
      // Every fifth exercise gets a wrong key halfway through.
      if (exercise % 5 == 0 && typed == stopAt / 2 && expected != " " && expected != kWrongKey &&
          burst.wrongKeys < exercise / 5) {
        press(kWrongKey);
        ++burst.wrongKeys;
        if (++errorCount == kErrorLimit) {
          errorCount = 0;
          ++burst.restarts;
          typed = 0;
          continue;
        }
      }
      press(Utf8FromCp866(expected));
      ++typed;
    }
    if (last) {
      burst.lastTarget = Utf8FromCp866(item);
      burst.lastTyped = Utf8FromCp866(item.substr(0, static_cast<std::size_t>(stopAt)));
      // Read back from the screen, where a trailing blank does not show.
      burst.lastTypedShown = burst.lastTyped.substr(0, burst.lastTyped.find_last_not_of(' ') + 1);
      break;
    }
    press("\r");
    filler("x");  // at the pause prompt over the completed exercise
    press(" ");
  }
  return burst;
}

TEST(BurstFault, TenThousandKeysWhileATunePlaysAreJudgedInOrder) {
  const Burst burst = MakeBurst();
  ASSERT_GE(burst.keyCount, kBurstKeys);
  ASSERT_FALSE(burst.lastTarget.empty()) << "the burst should end inside an exercise";
  ASSERT_GE(burst.restarts, 1);

  auto process = StartTrainer();
  // SPACE starts the intro tune; the whole burst is typed while it plays.
  ASSERT_TRUE(process->Write(" "));
  ASSERT_TRUE(process->Write(burst.keys, Milliseconds{120'000}));
  const bool judged = process->ReadUntil(
      [&] {
        const TerminalEmulator& screen = process->Screen();
        return PanelText(screen, 6) == burst.lastTarget &&
               PanelText(screen, 11) == burst.lastTypedShown && screen.BellCount() >= burst.bells;
      },
      Milliseconds{120'000});
  ASSERT_TRUE(judged) << "bells " << process->Screen().BellCount() << " of " << burst.bells
                      << ", waiting for \"" << burst.lastTyped << "\" of \"" << burst.lastTarget
                      << "\"\n"
                      << process->Screen().ScreenText();
  process->ReadUntilQuiet(Milliseconds{300});
  EXPECT_EQ(process->Screen().BellCount(), burst.bells);
  EXPECT_EQ(TypedPartLength(process->Screen(), 6), CharacterCount(burst.lastTypedShown))
      << "the typed part of the target line in dark grey";
  EXPECT_TRUE(Shows(process->Screen(), 3, kHeading));
  ASSERT_TRUE(process->Write("\x1b"));
  ASSERT_TRUE(process->WaitForExit().has_value());
}

}  // namespace
}  // namespace klaviatura::testing
