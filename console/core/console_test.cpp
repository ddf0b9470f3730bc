/*
 * Checks the order in which the Console presents, takes keys, waits and rings. The clock, display
 * and key source are fakes that write into one shared log, so a test can compare a single sequence
 * of events across all three. The TunePlayer is the real one, run on virtual time with a silent
 * speaker; tests that start a tune clear the log before the step they examine.
 */
#include "console/core/console.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/core/screen_dump.h"
#include "sound/core/speaker.h"
#include "sound/core/tick_clock.h"
#include "sound/core/tune_player.h"

namespace klaviatura {
namespace {

using Log = std::vector<std::string>;

// Virtual time: a wait moves the present to the tick waited for, at once.
class StepClock final : public TickClock {
 public:
  explicit StepClock(Log& log) : log_(log) {}
  Tick Now() override { return now_; }
  void WaitUntil(Tick tick) override {
    // A tick already reached leaves no entry, so a logged wait means that virtual time really
    // moved.
    if (tick > now_) {
      log_.push_back("wait");
      now_ = tick;
    }
  }
  void StartRun() override {}
  MonotonicTime TimeOf(Tick tick) const override { return MonotonicTimeOf(tick.Count() * 1716400); }

 private:
  Log& log_;
  Tick now_ = 0;
};

// Logs each present with the text of row 1 as it then stood, and each bell with
// whether a tune was still sounding.
class LoggingDisplay final : public Display {
 public:
  LoggingDisplay(Log& log, TunePlayer& player) : log_(log), player_(player) {}
  void Present(const ScreenModel& screen) override {
    std::string row;
    // Reading stops at the first space, so a blank row is logged as "present " with nothing after
    // it.
    for (int column = 1; column <= kScreenColumns && screen.At(1, column).code != ' '; ++column) {
      row += static_cast<char>(screen.At(1, column).code);
    }
    log_.push_back("present " + row);
  }
  void Bell() override { log_.push_back(player_.Playing() ? "bell over a tune" : "bell"); }

 private:
  Log& log_;
  TunePlayer& player_;
};

class ScriptedKeys final : public KeySource {
 public:
  ScriptedKeys(Log& log, std::deque<KeyString> keys) : log_(log), keys_(std::move(keys)) {}
  KeyString NextKey() override {
    // Logged before the queue is looked at, so a poll that finds no key still shows in the log.
    log_.push_back("key");
    if (keys_.empty()) return KeyString();
    KeyString key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  Log& log_;
  std::deque<KeyString> keys_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  // Declared before the clock, display and keys, which hold references to it; members are built in
  // this order, the console last.
  Log log;
  StepClock clock{log};
  SilentSpeaker speaker;
  TunePlayer player{clock, speaker};
  LoggingDisplay display{log, player};
  ScriptedKeys keys{log, {ExtendedKey(72), Cp866Text::FromCode(13), Cp866Text::FromCode(224)}};
  Console console{display, keys, player};
};

TEST_F(ConsoleTest, DrawingOnlyChangesTheModel) {
  console.ClearScreen();
  console.SetColour(14);
  console.MoveCursor(1, 1);
  console.PrintLine(Cp866Text("title"));
  console.PrintSpaces(3);
  EXPECT_TRUE(log.empty());
  // The screen was cleared before the colour changed, so blank cells keep 7, while the text and
  // the three spaces carry 14; the spaces leave the cursor at column 4.
  EXPECT_EQ(DumpScreen(console.Screen()),
            BlankScreenDump(7).Put(1, 1, U"title", 14).Put(2, 1, U"   ", 14).Cursor(2, 4));
}

TEST_F(ConsoleTest, PollKeyPresentsFirstAndPassesTheKeysThroughInOrder) {
  console.PrintText(Cp866Text("ab"));
  EXPECT_EQ(console.PollKey(), ExtendedKey(72));
  console.PrintText(Cp866Text("c"));
  EXPECT_EQ(console.PollKey(), Cp866Text::FromCode(13));
  EXPECT_EQ(console.PollKey(), Cp866Text::FromCode(224));
  EXPECT_EQ(console.PollKey(), KeyString());
  EXPECT_EQ(log, (Log{"present ab", "key", "present abc", "key", "present abc", "key",
                      "present abc", "key"}));
}

TEST_F(ConsoleTest, BeepWaitsForTheTuneToFallSilentThenPresentsAndRings) {
  player.PlayTune("T120L4CD");
  ASSERT_TRUE(player.Playing());  // the last note sounds on after PlayTune
  // Drops what PlayTune itself logged, so the first entry checked below comes from Beep.
  log.clear();
  console.PrintText(Cp866Text("hint"));
  console.Beep();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "wait");
  EXPECT_EQ(log[log.size() - 2], "present hint");
  EXPECT_EQ(log.back(), "bell");
}

TEST_F(ConsoleTest, BeepWithNoTuneRingsAtOnce) {
  console.Beep();
  EXPECT_EQ(log, (Log{"present ", "bell"}));
}

TEST_F(ConsoleTest, ControlCode7InATextIsTheSameBeep) {
  player.PlayTune("T120L4CD");
  log.clear();
  console.PrintText(Cp866Text("a\ab"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "wait");
  // The bell rings with what was written before it on the display, and nothing after.
  EXPECT_EQ(log[log.size() - 2], "present a");
  EXPECT_EQ(log.back(), "bell");
  // The b reached the model after the bell, without a present; code 7 took up no cell, so the
  // cursor stands at column 3.
  EXPECT_EQ(DumpScreen(console.Screen()), BlankScreenDump(7).Put(1, 1, U"ab", 7).Cursor(1, 3));
}

}  // namespace
}  // namespace klaviatura
