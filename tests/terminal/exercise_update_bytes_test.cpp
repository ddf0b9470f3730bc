// What an accepted key of the real typing exercise costs on the wire: the trainer's
// own drawing (row 6 rewritten in two colours, row 11 blanked and rewritten) through
// the Console and the terminal renderer, key by key, in every colour mode. The first
// keys of an exercise are included: their blanks change colour where nothing can be
// seen, and must not be repainted for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "console/core/console.h"
#include "console/core/screen_frame.h"
#include "console/core/terminal_renderer.h"
#include "exercises/exercise_list.h"
#include "sound/core/tune_player.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/virtual_clock.h"
#include "trainer/run_counters.h"
#include "trainer/testing/scripted_key_source.h"
#include "trainer/typing_exercise.h"

namespace klaviatura {
namespace {

// Renders every Present and notes its size against the number of keys taken by then.
class MeasuringDisplay final : public Display {
 public:
  MeasuringDisplay(TerminalTraits traits, const testing::ScriptedKeySource& keys)
      : renderer_(std::move(traits)), keys_(keys) {}

  void Present(const ScreenModel& screen) override {
    ScreenFrame frame;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column)
        frame.At(row, column) = screen.At(row, column);
    }
    frame.cursorRow = screen.CursorRow();
    frame.cursorColumn = screen.CursorColumn();
    std::string bytes;
    renderer_.Render(frame, bytes);
    const std::size_t taken = keys_.Taken().size();
    if (bytesAfterKey_.size() <= taken) bytesAfterKey_.resize(taken + 1, 0);
    bytesAfterKey_[taken] += bytes.size();
  }
  void Bell() override {}

  // Bytes sent for the screen as it stood after key i was judged, at index i + 1.
  const std::vector<std::size_t>& BytesAfterKey() const { return bytesAfterKey_; }

 private:
  TerminalRenderer renderer_;
  const testing::ScriptedKeySource& keys_;
  std::vector<std::size_t> bytesAfterKey_;
};

struct Mode {
  const char* name;
  ColourMode colourMode;
  BrightStyle brightStyle;
  bool singleWidth = false;
};

TEST(ExerciseUpdateBytes, EveryAcceptedKeyCostsAtMostSixtyBytes) {
  // The longest exercise text: 60 characters, most of them Russian (two bytes each).
  const std::string_view target = ExerciseList()[66 - 1];
  ASSERT_EQ(target.size(), 60u);
  const Mode modes[] = {
      {"24-bit", ColourMode::kDirect, BrightStyle::kBrightCodes},
      {"256", ColourMode::kIndexed256, BrightStyle::kBrightCodes},
      {"16", ColourMode::kAnsi16, BrightStyle::kBold},
      {"24-bit, one-column glyphs", ColourMode::kDirect, BrightStyle::kBrightCodes, true},
      {"256, one-column glyphs", ColourMode::kIndexed256, BrightStyle::kBrightCodes, true},
      {"16, one-column glyphs", ColourMode::kAnsi16, BrightStyle::kBold, true}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    VirtualClock clock;
    RecordingSpeaker speaker;
    TunePlayer player(clock, speaker);
    testing::ScriptedKeySource keys(clock);
    TerminalTraits traits;
    traits.colourMode = mode.colourMode;
    traits.brightStyle = mode.brightStyle;
    traits.glyphsSingleWidth = mode.singleWidth;
    MeasuringDisplay display(traits, keys);
    Console console(display, keys, player);
    for (std::size_t i = 0; i < target.size(); ++i) {
      keys.Press(Cp866Text(target.substr(i, 1)), Tick(static_cast<std::int64_t>(10 * (i + 1))));
    }
    RunCounters counters;
    console.ClearScreen();
    try {
      TypingExercise(console, player, counters, Cp866Text(target));
    } catch (const InputExhausted&) {
      // every key typed; the exercise waits for Enter
    }
    const auto& bytes = display.BytesAfterKey();
    ASSERT_EQ(bytes.size(), target.size() + 1);
    for (std::size_t key = 1; key < bytes.size(); ++key) {
      SCOPED_TRACE("key " + std::to_string(key));
      EXPECT_LE(bytes[key], 60u);
    }
    const std::size_t total = std::accumulate(bytes.begin() + 1, bytes.end(), std::size_t{0});
    std::printf("[ figures  ] %s: accepted keys cost %.1f bytes on average, %zu at most\n",
                mode.name, static_cast<double>(total) / static_cast<double>(target.size()),
                *std::max_element(bytes.begin() + 1, bytes.end()));
  }
}

}  // namespace
}  // namespace klaviatura
