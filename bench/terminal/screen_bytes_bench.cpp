// What the trainer's own screens cost on the wire, in every colour depth and with and
// without an erase in the background colour (bce), beside their floor
// (tests/terminal/paint_floor.h): the title's full paint, the workspace drawn anew (a
// redraw after a resize or a continue), a right key, and a hint shown and blanked
// again. The program runs in virtual time through the Console and the renderer, as in
// a terminal of 80 x 25. Figures only.
//
//   screen_bytes_bench [--ambiguous-width] [--verbose]
//
// --verbose lists every update's bytes on standard error.
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "console/core/console.h"
#include "console/core/screen_frame.h"
#include "console/core/terminal_renderer.h"
#include "sound/core/tune_player.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/virtual_clock.h"
#include "tests/terminal/paint_floor.h"
#include "trainer/program_flow.h"
#include "trainer/testing/capturing_clock.h"
#include "trainer/testing/scripted_key_source.h"

namespace klaviatura {
namespace {

bool verbose = false;

struct Update {
  std::size_t key;  // keys taken when it was presented
  std::size_t bytes;
  std::size_t floor;
  ScreenFrame frame;
};

// Renders every Present as an update and keeps it with its floor.
class MeasuringDisplay final : public Display {
 public:
  MeasuringDisplay(const TerminalTraits& traits, const testing::ScriptedKeySource& keys)
      : traits_(traits), renderer_(traits), keys_(keys) {}

  void Present(const ScreenModel& screen) override {
    ScreenFrame frame;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        frame.At(row, column) = screen.At(row, column);
      }
    }
    frame.cursorRow = screen.CursorRow();
    frame.cursorColumn = screen.CursorColumn();
    std::string bytes;
    renderer_.Render(frame, bytes);
    if (bytes.empty()) return;
    const std::size_t floor = updates_.empty() ? testing::PaintFloor(traits_, frame)
                                               : testing::UpdateFloor(traits_, last_, frame);
    updates_.push_back({keys_.Taken().size(), bytes.size(), floor, frame});
    if (verbose) {
      std::string shown;
      for (const char byte : bytes) {
        if (byte == '\x1b') {
          shown += "\\e";
        } else if (byte >= 0 && byte < ' ') {
          shown += '^';
          shown += std::to_string(static_cast<int>(byte));
        } else {
          shown += byte;
        }
      }
      std::fprintf(stderr, "after key %zu: %zu bytes, floor %zu: %s\n", keys_.Taken().size(),
                   bytes.size(), floor, shown.c_str());
    }
    last_ = frame;
  }
  void Bell() override {}

  const std::vector<Update>& Updates() const { return updates_; }

 private:
  TerminalTraits traits_;
  TerminalRenderer renderer_;
  const testing::ScriptedKeySource& keys_;
  std::vector<Update> updates_;
  ScreenFrame last_;
};

struct Mode {
  const char* name;
  ColourMode colourMode;
  bool backColourErase;
};

struct Figure {
  double bytes = 0;
  double floor = 0;
};

std::string Cell(const Figure& figure) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f / %.1f (%.2f)", figure.bytes, figure.floor,
                figure.floor > 0 ? figure.bytes / figure.floor : 0.0);
  return text;
}

void Measure(const Mode& mode, bool singleWidth) {
  TerminalTraits traits;
  traits.colourMode = mode.colourMode;
  traits.backColourErase = mode.backColourErase;
  traits.glyphsSingleWidth = singleWidth;
  VirtualClock virtualClock;
  // The screen is presented before every wait, as the program does: a hint shows
  // while its tune plays.
  testing::CapturingClock clock(virtualClock);
  RecordingSpeaker speaker;
  TunePlayer player(clock, speaker);
  testing::ScriptedKeySource keys(clock);
  MeasuringDisplay display(traits, keys);
  Console console(display, keys, player);
  clock.SetAtEveryWait([&console] { console.Present(); });
  Tick at = 0;
  const auto press = [&](std::string_view key) {
    at += 2000;
    keys.Press(Cp866Text(key), at);
  };
  // Keys 1.. : SPACE at the title, a Latin W for the Ш of "Школа" (the hint), then
  // the word typed right, Enter, SPACE, Esc.
  press(" ");
  press("W");
  const std::size_t firstRight = 3;
  for (const char* key : {"\x98", "\xAA", "\xAE", "\xAB", "\xA0"}) press(key);
  press("\r");
  press(" ");
  press("\x1b");
  ProgramFlow flow(console, player);
  try {
    flow.Run();
  } catch (const InputExhausted&) {
    // every key typed
  }
  const std::vector<Update>& updates = display.Updates();
  Figure title{static_cast<double>(updates.front().bytes),
               static_cast<double>(updates.front().floor)};
  // After the W: the hint shown, then blanked once its tune has played (the first
  // and the last update before the next key; a click may come between).
  std::vector<const Update*> hint;
  Figure rightKey;
  int rightKeys = 0;
  const ScreenFrame* workspace = nullptr;
  for (const Update& update : updates) {
    if (update.key == 2) hint.push_back(&update);
    if (update.key < firstRight) workspace = &update.frame;  // the last before a right key
    // The first right key comes from where the hint left the cursor: the steady keys
    // are the other four.
    if (update.key > firstRight && update.key < firstRight + 5) {
      rightKey.bytes += static_cast<double>(update.bytes);
      rightKey.floor += static_cast<double>(update.floor);
      ++rightKeys;
    }
  }
  rightKey.bytes /= rightKeys;
  rightKey.floor /= rightKeys;
  Figure hintShown;
  Figure hintBlanked;
  if (!hint.empty()) {
    hintShown = {static_cast<double>(hint.front()->bytes),
                 static_cast<double>(hint.front()->floor)};
    hintBlanked = {static_cast<double>(hint.back()->bytes),
                   static_cast<double>(hint.back()->floor)};
  }
  // The workspace as the first exercise shows it (the hint gone), drawn anew.
  Figure redraw;
  if (workspace != nullptr) {
    TerminalRenderer fresh(traits);
    std::string bytes;
    fresh.Render(*workspace, bytes);
    redraw = {static_cast<double>(bytes.size()),
              static_cast<double>(testing::PaintFloor(traits, *workspace))};
  }
  std::printf("%-14s %-24s %-24s %-24s %-24s %-24s\n", mode.name, Cell(rightKey).c_str(),
              Cell(hintShown).c_str(), Cell(hintBlanked).c_str(), Cell(title).c_str(),
              Cell(redraw).c_str());
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  using namespace klaviatura;
  bool ambiguous = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ambiguous-width") == 0) {
      ambiguous = true;
    } else if (std::strcmp(argv[i], "--verbose") == 0) {
      verbose = true;
    } else {
      std::fprintf(stderr, "usage: %s [--ambiguous-width] [--verbose]\n", argv[0]);
      return 2;
    }
  }
  const Mode modes[] = {
      {"24-bit, bce", ColourMode::kDirect, true},
      {"256, bce", ColourMode::kIndexed256, true},
      {"16, bce", ColourMode::kAnsi16, true},
      {"24-bit, no bce", ColourMode::kDirect, false},
      {"256, no bce", ColourMode::kIndexed256, false},
      {"16, no bce", ColourMode::kAnsi16, false},
  };
  std::printf("bytes / floor (ratio); glyphs %s\n",
              ambiguous ? "of ambiguous width (East Asian locale)" : "one column wide");
  std::printf("%-14s %-24s %-24s %-24s %-24s %-24s\n", "mode", "right key (mean of 4)",
              "hint shown", "hint blanked", "title (full paint)", "workspace redraw");
  for (const Mode& mode : modes) Measure(mode, !ambiguous);
  return 0;
}
