// Keys typed while the trainer is busy, with the gaps a pupil (or a slow line)
// leaves between their bytes. The reader stamps each chunk when it arrives, so
// what the keys mean does not depend on when the trainer next looks. The pauses
// below are part of what is typed; every wait for the program is for its screen.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/faults/fault_session.h"

namespace klaviatura::testing {
namespace {

constexpr std::string_view kPrematureEnterMessage = "Не так быстро";
constexpr std::string_view kRepeatMessage = "Прийдётся повторить";
constexpr std::string_view kWrongKey = "7";  // never brings a hint, so costs only a click
constexpr int kMessageRow = 20;
// The program's thread that reads the terminal, and nothing else while keys come.
constexpr std::string_view kKeyReader = "key reader";

void Pause(Milliseconds gap) { std::this_thread::sleep_for(gap); }

class KeyTiming : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }

  void Start(const std::vector<std::string>& environment) {
    process_ = StartTrainer(environment);
    ASSERT_TRUE(EnterFirstExercise(*process_)) << process_->Screen().ScreenText();
  }

  bool Shows(int row, std::string_view text) {
    return testing::Shows(process_->Screen(), row, text);
  }
  bool AwaitShown(int row, std::string_view text) {
    return process_->ReadUntil([&] { return Shows(row, text); });
  }

  std::unique_ptr<PtyProcess> process_;
};

TEST_F(KeyTiming, EscEscDuringThePrematureEnterTuneLeaves) {
  ASSERT_TRUE(process_->Write("\r"));
  ASSERT_TRUE(AwaitShown(kMessageRow, kPrematureEnterMessage)) << process_->Screen().ScreenText();
  // Two presses of Esc while the tune plays, well apart.
  ASSERT_TRUE(process_->Write("\x1b"));
  Pause(Milliseconds{200});
  ASSERT_TRUE(process_->Write("\x1b"));
  const std::optional<int> status = process_->WaitForExit(Milliseconds{30'000});
  ASSERT_TRUE(status.has_value()) << "the trainer did not leave\n"
                                  << process_->Screen().ScreenText();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  ExpectTerminalRestored(*process_);
}

// An Esc delay far longer than the test takes between the two parts of a split key,
// however loaded the machine: the split is judged, never the machine's speed.
class KeyTimingSplitKey : public KeyTiming {
 protected:
  void SetUp() override { Start({"ESCDELAY=2000"}); }

  // Reads the screen until the key reader has read more than `before` bytes.
  bool AwaitReadSince(long long before) {
    const auto deadline = SteadyClock::now() + Milliseconds{10'000};
    while (process_->BytesReadByThread(kKeyReader).value_or(0) <= before) {
      if (SteadyClock::now() >= deadline) return false;
      process_->ReadOnce(Milliseconds{1});
    }
    return true;
  }
};

// Five errors start the exercise over: the repeat message tells how many errors a
// run of keys counted.
TEST_F(KeyTimingSplitKey, ASplitArrowAfterAWrongKeyIsOneErrorAndDoesNotQuit) {
  const std::optional<long long> before = process_->BytesReadByThread(kKeyReader);
  ASSERT_TRUE(before.has_value()) << "no key reader thread";
  ASSERT_TRUE(process_->Write(kWrongKey));
  // Up, its Esc apart from the rest, while the wrong key's click sounds: the trainer
  // has read the Esc (with the wrong key or on its own) before the rest is typed.
  ASSERT_TRUE(process_->Write("\x1b"));
  ASSERT_TRUE(AwaitReadSince(*before + static_cast<long long>(kWrongKey.size())))
      << "the Esc was not read";
  ASSERT_TRUE(process_->Write("[A"));
  ASSERT_TRUE(process_->Write(std::string(kWrongKey) + std::string(kWrongKey)));
  ASSERT_TRUE(process_->Write("Ш"));  // the first letter: right
  ASSERT_TRUE(AwaitTyped(*process_, "Ш")) << process_->Screen().ScreenText();
  EXPECT_FALSE(Shows(kMessageRow, kRepeatMessage)) << "four errors so far";
  ASSERT_TRUE(process_->Write(kWrongKey));
  EXPECT_TRUE(AwaitShown(kMessageRow, kRepeatMessage)) << "the fifth error\n"
                                                       << process_->Screen().ScreenText();
  EXPECT_TRUE(process_->Alive());
}

TEST_F(KeyTiming, AStalledPasteChangesNothing) {
  ASSERT_TRUE(process_->Write("Ш"));
  ASSERT_TRUE(AwaitTyped(*process_, "Ш"));
  // Latin letters, each a wrong key were it typed: those on either side of the stall
  // are enough for a restart.
  ASSERT_TRUE(process_->Write("\x1b[200~abcde"));
  Pause(Milliseconds{1200});
  ASSERT_TRUE(process_->Write("fghij\x1b[201~"));
  ASSERT_TRUE(process_->Write("к"));  // the next letter
  ASSERT_TRUE(AwaitTyped(*process_, "Шк")) << process_->Screen().ScreenText();
  EXPECT_EQ(TypedPartLength(process_->Screen(), 6), 2);
}

// Judged one by one, a full type-ahead queue of random keys would keep the trainer
// busy with clicks and hints for hours; an Esc after a flood is taken next.
TEST_F(KeyTiming, AFloodOfRandomBytesDoesNotKeepEscFromLeaving) {
  std::mt19937 random(2026);
  std::string flood(1'000'000, '\0');
  for (char& byte : flood) byte = static_cast<char>(random());
  ASSERT_TRUE(process_->Write(flood, Milliseconds{120'000}));
  // Apart from the flood, so that no sequence or string begun in it takes the Esc.
  Pause(Milliseconds{200});
  ASSERT_TRUE(process_->Write("\x1b"));
  const std::optional<int> status = process_->WaitForExit(Milliseconds{60'000});
  ASSERT_TRUE(status.has_value()) << "the trainer did not leave\n"
                                  << process_->Screen().ScreenText();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace klaviatura::testing
