// The trainer's real screens on a terminal, in every colour depth, with and without an
// erase in the background colour (bce): the program runs from the title through an
// exercise with a hint, a restart after five errors and the pause prompt, and every
// screen it presents is rendered as an update and as a full paint. What libvterm then
// shows (not the bytes) must be what a plain rendering of the model shows, cell for
// cell; a full paint may cost at most 1.2 times its floor (tests/terminal/paint_floor.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/core/console.h"
#include "console/core/screen_frame.h"
#include "console/core/terminal_renderer.h"
#include "sound/core/tune_player.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/virtual_clock.h"
#include "tests/pty/terminal_emulator.h"
#include "tests/terminal/paint_floor.h"
#include "trainer/program_flow.h"
#include "trainer/testing/capturing_clock.h"
#include "trainer/testing/scripted_key_source.h"

namespace klaviatura {
namespace {

struct Mode {
  const char* name;
  ColourMode colourMode;
  BrightStyle brightStyle;
  bool backColourErase;
  bool singleWidth;
};

constexpr Mode kModes[] = {
    {"24-bit, bce", ColourMode::kDirect, BrightStyle::kBrightCodes, true, true},
    {"256, bce", ColourMode::kIndexed256, BrightStyle::kBrightCodes, true, true},
    {"16, bce", ColourMode::kAnsi16, BrightStyle::kBrightCodes, true, true},
    {"24-bit, no bce", ColourMode::kDirect, BrightStyle::kBrightCodes, false, true},
    {"256, no bce", ColourMode::kIndexed256, BrightStyle::kBrightCodes, false, true},
    {"16, no bce", ColourMode::kAnsi16, BrightStyle::kBrightCodes, false, true},
    {"256, bce, ambiguous width", ColourMode::kIndexed256, BrightStyle::kBrightCodes, true, false},
    {"16 bold, no bce, ambiguous width", ColourMode::kAnsi16, BrightStyle::kBold, false, false},
};

TerminalTraits TraitsFor(const Mode& mode) {
  TerminalTraits traits;
  traits.colourMode = mode.colourMode;
  traits.brightStyle = mode.brightStyle;
  traits.backColourErase = mode.backColourErase;
  traits.glyphsSingleWidth = mode.singleWidth;
  return traits;
}

std::unique_ptr<TerminalEmulator> ViewFor(const Mode& mode) {
  auto view = std::make_unique<TerminalEmulator>(PtySize{kScreenRows, kScreenColumns});
  if (!mode.backColourErase) view->EraseInDefaultBackground();
  return view;
}

// The model drawn the plainest way: every cell placed, its attributes from a reset, a
// blank as a space. What a terminal must show.
std::vector<ShownCell> PlainPicture(const Mode& mode, const ScreenFrame& frame) {
  TerminalEmulator view({kScreenRows, kScreenColumns});
  std::string bytes = "\x1b[?7l";
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = frame.At(row, column);
      bytes += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
      AppendSgrChange(mode.colourMode, mode.brightStyle, nullptr,
                      CellAttributes::FromColourByte(cell.colour), bytes);
      const bool blank = cell.code == 0 || cell.code == ' ' || cell.code == 0xFF;
      bytes += blank ? std::string_view(" ") : GlyphBytes(cell.code);
    }
  }
  view.Feed(bytes);
  return view.Snapshot();
}

ScreenFrame FrameOf(const ScreenModel& screen) {
  ScreenFrame frame;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      frame.At(row, column) = screen.At(row, column);
    }
  }
  frame.cursorRow = screen.CursorRow();
  frame.cursorColumn = screen.CursorColumn();
  return frame;
}

struct Figures {
  std::size_t fullPaints = 0;
  double worstRatio = 0;
  std::size_t worstBytes = 0;
  std::size_t worstFloor = 0;
};

// Every Present: once as an update of the terminal drawn so far, once as a full paint
// of a fresh terminal; both checked against the plain picture.
class CheckingDisplay final : public Display {
 public:
  CheckingDisplay(const Mode& mode, const testing::ScriptedKeySource& keys)
      : mode_(mode),
        traits_(TraitsFor(mode)),
        renderer_(traits_),
        view_(ViewFor(mode)),
        keys_(keys) {}

  void Present(const ScreenModel& screen) override {
    const ScreenFrame frame = FrameOf(screen);
    if (presented_ && frame.cells == last_.cells) return;
    const std::vector<ShownCell> wanted = PlainPicture(mode_, frame);
    std::string bytes;
    renderer_.Render(frame, bytes);
    view_->Feed(bytes);
    ExpectPicture(*view_, wanted, "update");
    if (presented_) {
      updates_.push_back(
          {keys_.Taken().size(), bytes.size(), testing::UpdateFloor(traits_, last_, frame)});
    }

    TerminalRenderer fresh(traits_);
    std::string full;
    fresh.Render(frame, full);
    const std::unique_ptr<TerminalEmulator> freshView = ViewFor(mode_);
    freshView->Feed(full);
    ExpectPicture(*freshView, wanted, "full paint");
    const std::size_t floor = testing::PaintFloor(traits_, frame);
    EXPECT_LE(static_cast<double>(full.size()), 1.2 * static_cast<double>(floor))
        << "present " << presents_ << ": " << full.size() << " bytes, floor " << floor;
    const double ratio = static_cast<double>(full.size()) / static_cast<double>(floor);
    if (ratio > figures_.worstRatio) {
      figures_.worstRatio = ratio;
      figures_.worstBytes = full.size();
      figures_.worstFloor = floor;
    }
    ++figures_.fullPaints;
    last_ = frame;
    presented_ = true;
    ++presents_;
  }
  void Bell() override {}

  const Figures& Result() const { return figures_; }

  struct Update {
    std::size_t keysTaken;
    std::size_t bytes;
    std::size_t floor;
  };
  const std::vector<Update>& Updates() const { return updates_; }

 private:
  void ExpectPicture(const TerminalEmulator& view, const std::vector<ShownCell>& wanted,
                     const char* what) {
    const std::vector<ShownCell> shown = view.Snapshot();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (shown[i] == wanted[i]) continue;
      ADD_FAILURE() << what << " of present " << presents_ << ": row " << i / kScreenColumns + 1
                    << " column " << i % kScreenColumns + 1 << " shows '" << shown[i].text
                    << "' on " << shown[i].background << ", wanted '" << wanted[i].text << "' on "
                    << wanted[i].background << "\n"
                    << view.ScreenText();
      return;
    }
  }

  Mode mode_;
  TerminalTraits traits_;
  TerminalRenderer renderer_;
  std::unique_ptr<TerminalEmulator> view_;
  ScreenFrame last_;
  bool presented_ = false;
  std::size_t presents_ = 0;
  Figures figures_;
  const testing::ScriptedKeySource& keys_;
  std::vector<Update> updates_;
};

TEST(ScreenPaint, EveryScreenShowsAsTheModelAndFullPaintsStayNearTheFloor) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    VirtualClock virtualClock;
    // The screen is presented before every wait, as the program does: a hint shows
    // while its tune plays.
    testing::CapturingClock clock(virtualClock);
    RecordingSpeaker speaker;
    TunePlayer player(clock, speaker);
    testing::ScriptedKeySource keys(clock);
    CheckingDisplay display(mode, keys);
    Console console(display, keys, player);
    clock.SetAtEveryWait([&console] { console.Present(); });
    Tick at = 0;
    const auto press = [&](std::string_view key) {
      at += 2000;
      keys.Press(Cp866Text(key), at);
    };
    press(" ");                                               // the title
    press("W");                                               // a Latin W for Ш: the hint
    for (const char* key : {"7", "7", "7", "7"}) press(key);  // five errors: a restart
    for (const char* key : {"\x98", "\xAA", "\xAE", "\xAB", "\xA0"}) press(key);  // Школа
    press("\r");  // the pause prompt
    press(" ");
    press("\x1b");  // the farewell
    ProgramFlow flow(console, player);
    try {
      flow.Run();
    } catch (const InputExhausted&) {
      // every key typed
    }
    // The right keys after the first (which comes from where the hint's blanking left
    // the cursor) cost their floor: a step back and one colour each. In 24-bit colour
    // white's SGR is 3 bytes longer than dark grey's, and the colours take turns.
    // Where glyphs may be two columns wide the column is set absolutely instead.
    const std::size_t firstRight = 7;
    int rightKeys = 0;
    for (const auto& update : display.Updates()) {
      if (!mode.singleWidth || update.keysTaken <= firstRight ||
          update.keysTaken > firstRight + 4) {
        continue;
      }
      EXPECT_LE(update.bytes, update.floor + (mode.colourMode == ColourMode::kDirect ? 3 : 0))
          << "right key " << update.keysTaken;
      ++rightKeys;
    }
    if (mode.singleWidth) {
      EXPECT_EQ(rightKeys, 4);
    }
    const Figures& figures = display.Result();
    EXPECT_GT(figures.fullPaints, 10u);
    std::printf("[ figures  ] %s: %zu screens; worst full paint %zu bytes, floor %zu (%.2f x)\n",
                mode.name, figures.fullPaints, figures.worstBytes, figures.worstFloor,
                figures.worstRatio);
  }
}

}  // namespace
}  // namespace klaviatura
