#include "console/core/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "base/cp866.h"
#include "console/core/glyph_bytes.h"
#include "console/core/screen_model.h"
#include "console/core/session_bytes.h"
#include "tests/pty/terminal_emulator.h"

namespace klaviatura {
namespace {

struct ModeCase {
  const char* name;
  ColourMode mode;
  BrightStyle bright;
  bool singleWidth = false;  // the renderer may trust every glyph to be one column
  // The terminal erases in the background colour set (terminfo's "bce"); without it the
  // emulator erases in its own background, as such a terminal does.
  bool backColourErase = true;
};

constexpr std::array kModes = {
    ModeCase{"24-bit", ColourMode::kDirect, BrightStyle::kBrightCodes},
    ModeCase{"256", ColourMode::kIndexed256, BrightStyle::kBrightCodes},
    ModeCase{"16 with 90..97", ColourMode::kAnsi16, BrightStyle::kBrightCodes},
    ModeCase{"16 with bold", ColourMode::kAnsi16, BrightStyle::kBold},
    ModeCase{"24-bit, one-column glyphs", ColourMode::kDirect, BrightStyle::kBrightCodes, true},
    ModeCase{"256, one-column glyphs", ColourMode::kIndexed256, BrightStyle::kBrightCodes, true},
    ModeCase{"16 with bold, one-column glyphs", ColourMode::kAnsi16, BrightStyle::kBold, true},
    ModeCase{"24-bit, no bce", ColourMode::kDirect, BrightStyle::kBrightCodes, false, false},
    ModeCase{"256, no bce", ColourMode::kIndexed256, BrightStyle::kBrightCodes, false, false},
    ModeCase{"16 with 90..97, no bce", ColourMode::kAnsi16, BrightStyle::kBrightCodes, false,
             false},
    ModeCase{"16 with bold, no bce", ColourMode::kAnsi16, BrightStyle::kBold, false, false},
    ModeCase{"24-bit, one-column glyphs, no bce", ColourMode::kDirect, BrightStyle::kBrightCodes,
             true, false},
    ModeCase{"256, one-column glyphs, no bce", ColourMode::kIndexed256, BrightStyle::kBrightCodes,
             true, false},
    ModeCase{"16 with bold, one-column glyphs, no bce", ColourMode::kAnsi16, BrightStyle::kBold,
             true, false},
};

// The emulator as the mode's terminal: without bce it erases in its own background.
void Configure(TerminalEmulator& view, const ModeCase& mode) {
  if (!mode.backColourErase) view.EraseInDefaultBackground();
}

constexpr std::array<int, 8> kAnsiFromVga = {0, 4, 2, 6, 1, 5, 3, 7};

TerminalTraits TraitsFor(const ModeCase& mode) {
  TerminalTraits traits;
  traits.colourMode = mode.mode;
  traits.brightStyle = mode.bright;
  traits.glyphsSingleWidth = mode.singleWidth;
  traits.backColourErase = mode.backColourErase;
  return traits;
}

void ExpectColour(const ModeCase& mode, int colour, const SetColour& set, bool bold,
                  bool isForeground) {
  const bool isRgb = set.isRgb;
  const std::uint8_t index = set.index;
  switch (mode.mode) {
    case ColourMode::kDirect: {
      const Rgb wanted = VgaColour(colour);
      ASSERT_TRUE(isRgb);
      EXPECT_EQ(set.red, wanted.red);
      EXPECT_EQ(set.green, wanted.green);
      EXPECT_EQ(set.blue, wanted.blue);
      return;
    }
    case ColourMode::kIndexed256:
      ASSERT_FALSE(isRgb);
      EXPECT_EQ(index, NearestIndexed256(colour));
      return;
    case ColourMode::kAnsi16: {
      ASSERT_FALSE(isRgb);
      const int ansi = kAnsiFromVga[static_cast<std::size_t>(colour & 7)];
      const bool bright = colour >= 8;
      if (mode.bright == BrightStyle::kBold && isForeground) {
        EXPECT_EQ(index, ansi);
        EXPECT_EQ(bold, bright);
      } else {
        EXPECT_EQ(index, ansi + (bright ? 8 : 0));
      }
      return;
    }
  }
}

// What the emulator shows in a cell is what the model holds there. A blank shows no
// foreground, so the renderer need not repaint one whose foreground alone changed.
// A blank (codes 0, 32, 255) shows as a blank, written or erased.
bool ShowsBlank(char32_t character) {
  return character == 0 || character == U' ' || character == U'\u00A0';
}

void ExpectShows(const ModeCase& mode, const CellDetail& shown, const Cell& cell) {
  if (ShowsBlank(Cp866Glyph(cell.code))) {
    EXPECT_TRUE(ShowsBlank(shown.character)) << static_cast<std::uint32_t>(shown.character);
  } else {
    EXPECT_EQ(static_cast<std::uint32_t>(shown.character),
              static_cast<std::uint32_t>(Cp866Glyph(cell.code)));
  }
  const CellAttributes wanted = CellAttributes::FromColourByte(cell.colour);
  EXPECT_EQ(shown.blink, wanted.blink);
  ASSERT_FALSE(shown.foreground.isDefault);
  ASSERT_FALSE(shown.background.isDefault) << "a cell left in the terminal's background";
  if (Cp866Glyph(cell.code) != U' ') {
    ExpectColour(mode, wanted.foreground, shown.foreground, shown.bold, true);
  }
  ExpectColour(mode, wanted.background, shown.background, shown.bold, false);
}

void ExpectScreenShows(const ModeCase& mode, const TerminalEmulator& view, const ScreenFrame& frame,
                       int rows = kScreenRows) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      ExpectShows(mode, view.Detail(row, column), frame.At(row, column));
      if (::testing::Test::HasFailure()) return;  // one cell tells; 2000 would drown it
    }
  }
}

// Outside the CSI sequences the renderer writes only moves (CR, CR LF, BS) and UTF-8
// text with no control character, C0 or C1.
void ExpectNoControlCharacters(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_EQ(bytes[i + 1], '[') << "at byte " << i;
      i += 2;
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
      ++i;
      continue;
    }
    if (byte == '\r' || byte == '\b') {
      ++i;
      continue;
    }
    if (byte == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line feed without CR at byte " << i;
      ++i;
      continue;
    }
    char32_t character = byte;
    std::size_t length = 1;
    if (byte >= 0xE0) {
      character = byte & 0x0Fu;
      length = 3;
    } else if (byte >= 0xC0) {
      character = byte & 0x1Fu;
      length = 2;
    }
    for (std::size_t k = 1; k < length; ++k) {
      character = (character << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3Fu);
    }
    ASSERT_GE(static_cast<std::uint32_t>(character), 0x20u) << "at byte " << i;
    ASSERT_FALSE(character >= 0x7F && character <= 0x9F) << "at byte " << i;
    i += length;
  }
}

// Every code 0..255 and every colour byte of the trainer's 32 colours, spread so that
// neighbours differ.
ScreenFrame EveryCodeAndColour() {
  ScreenFrame frame;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const int index = (row - 1) * kScreenColumns + (column - 1);
      frame.At(row, column) = {static_cast<std::uint8_t>(index % 256),
                               ColourByte((index * 7 + row) % 32)};
    }
  }
  return frame;
}

TEST(TerminalRenderer, EveryCodeAndColourShowsAsInTheModel) {
  for (const ModeCase& mode : kModes) {
    SCOPED_TRACE(mode.name);
    TerminalRenderer renderer(TraitsFor(mode));
    TerminalEmulator view({kScreenRows, kScreenColumns});
    Configure(view, mode);
    const ScreenFrame frame = EveryCodeAndColour();
    std::string bytes;
    renderer.Render(frame, bytes);
    ExpectNoControlCharacters(bytes);
    view.Feed(bytes);
    ExpectScreenShows(mode, view, frame);
    // A big update comes inside synchronized output.
    EXPECT_TRUE(bytes.starts_with("\x1b[?2026h"));
    EXPECT_TRUE(bytes.ends_with("\x1b[?2026l"));
  }
}

TEST(TerminalRenderer, IncrementalUpdatesKeepTheTerminalEqualToTheModel) {
  for (const ModeCase& mode : kModes) {
    SCOPED_TRACE(mode.name);
    TerminalRenderer renderer(TraitsFor(mode));
    TerminalEmulator view({kScreenRows, kScreenColumns});
    Configure(view, mode);
    ScreenFrame frame = EveryCodeAndColour();
    std::string bytes;
    renderer.Render(frame, bytes);
    view.Feed(bytes);
    std::mt19937 random(20261222);
    auto pick = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const int kind = pick(0, 9);
      if (kind == 0) {
        // a cleared screen in one colour
        const Cell blank{' ', ColourByte(pick(0, 31))};
        frame.cells.fill(blank);
      } else if (kind == 1) {
        // a whole row, as a scroll would change it
        const int row = pick(1, kScreenRows);
        for (int column = 1; column <= kScreenColumns; ++column) {
          frame.At(row, column) = {static_cast<std::uint8_t>(pick(0, 255)),
                                   ColourByte(pick(0, 31))};
        }
      } else {
        // a few cells, often in one of two colours, often on one row
        const int row = pick(1, kScreenRows);
        const int count = pick(1, 12);
        for (int i = 0; i < count; ++i) {
          const int cellRow = pick(0, 2) == 0 ? pick(1, kScreenRows) : row;
          frame.At(cellRow, pick(1, kScreenColumns)) = {
              static_cast<std::uint8_t>(pick(0, 255)),
              ColourByte(pick(0, 1) == 0 ? 15 : pick(0, 31))};
        }
      }
      bytes.clear();
      renderer.Render(frame, bytes);
      ExpectNoControlCharacters(bytes);
      view.Feed(bytes);
      ExpectScreenShows(mode, view, frame);
      if (HasFailure()) return;
    }
    bytes.clear();
    renderer.Render(frame, bytes);
    EXPECT_EQ(bytes, "") << "an unchanged screen costs nothing";
  }
}

// The typing exercise's accepted key: the next cell of the target line (row 6) turns
// from white to dark grey, and the typed character appears in white in the
// command-buffer panel (row 11).
TEST(TerminalRenderer, AcceptedKeyCostsAtMostSixtyBytes) {
  const std::string target = "Съешь же ещё этих мягких французских булок";
  for (const ModeCase& mode : kModes) {
    SCOPED_TRACE(mode.name);
    TerminalRenderer renderer(TraitsFor(mode));
    TerminalEmulator view({kScreenRows, kScreenColumns});
    Configure(view, mode);
    ScreenFrame frame;
    frame.cells.fill({' ', ColourByte(7)});
    for (int column = 5; column <= 70; ++column) {
      frame.At(6, column) = {static_cast<std::uint8_t>(0xE0 + column % 16), ColourByte(15)};
      frame.At(9, column) = {205, ColourByte(11)};
      frame.At(13, column) = {205, ColourByte(11)};
    }
    std::string bytes;
    renderer.Render(frame, bytes);
    view.Feed(bytes);
    std::size_t largest = 0;
    for (int key = 0; key < 40; ++key) {
      frame.At(6, 5 + key).colour = ColourByte(8);
      frame.At(11, 3 + key) = {frame.At(6, 5 + key).code, ColourByte(15)};
      frame.cursorRow = 11;
      frame.cursorColumn = 4 + key;
      bytes.clear();
      renderer.Render(frame, bytes);
      largest = std::max(largest, bytes.size());
      view.Feed(bytes);
    }
    ExpectScreenShows(mode, view, frame);
    EXPECT_LE(largest, 60u);
    std::printf("[ figures  ] %s: largest accepted-key update %zu bytes\n", mode.name, largest);
  }
}

// Where glyphs may be drawn two columns wide, a run after non-ASCII cells on the same
// row starts with an absolute column; where they are one column, with a short step.
TEST(TerminalRenderer, MovesAfterNonAsciiCellsFollowTheGlyphWidth) {
  struct Case {
    const char* name;
    bool singleWidth;
    std::uint8_t code;  // the glyph written before the move
    std::string_view move;
  };
  const Case cases[] = {
      {"ambiguous width, Cyrillic", false, 0xE0, "\x1b[30G"},
      {"ambiguous width, box drawing", false, 205, "\x1b[30G"},
      {"ambiguous width, ASCII", false, 'a', "\x1b[9C"},
      {"one column, Cyrillic", true, 0xE0, "\x1b[9C"},
      {"one column, box drawing", true, 205, "\x1b[9C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalTraits traits;
    traits.glyphsSingleWidth = c.singleWidth;
    TerminalRenderer renderer(traits);
    ScreenFrame frame;
    frame.cells.fill({' ', ColourByte(7)});
    std::string bytes;
    renderer.Render(frame, bytes);
    frame.At(4, 20) = {c.code, ColourByte(7)};
    frame.At(4, 30) = {c.code, ColourByte(7)};
    bytes.clear();
    renderer.Render(frame, bytes);
    const std::string first(GlyphBytes(c.code));
    const std::size_t afterFirst = bytes.find(first) + first.size();
    EXPECT_EQ(bytes.substr(afterFirst, c.move.size()), c.move) << bytes;
    // From row 4 to row 9 in the same, known column the row alone changes.
    frame.At(9, 31) = {c.code, ColourByte(7)};
    bytes.clear();
    renderer.Render(frame, bytes);
    EXPECT_EQ(bytes.substr(0, 4), c.singleWidth || c.code == 'a' ? "\x1b[9d" : "\x1b[9;") << bytes;
  }
}

// The model marks the rows a change touched; the renderer looks only at marked rows of
// a terminal it has drawn. A one-cell change costs that cell alone, whatever else
// the frame holds in rows the marks leave out.
TEST(TerminalRenderer, AnUpdateLooksOnlyAtTheRowsTheModelMarked) {
  for (const ModeCase& mode : {kModes[0], kModes[8]}) {
    SCOPED_TRACE(mode.name);
    ScreenModel model;
    model.ClearScreen();
    model.MoveCursor(3, 10);
    model.PrintText(Cp866Text("\xC9\xCD\xCD\xBB"));  // a frame's top
    model.MoveCursor(8, 1);
    model.PrintText(Cp866Text("text"));
    ScreenFrame frame;
    std::array<std::uint64_t, kScreenRows> copied{};
    // As the display copies the model: the rows whose version moved, marked.
    const auto copy = [&] {
      for (int row = 1; row <= kScreenRows; ++row) {
        const auto r = static_cast<std::size_t>(row - 1);
        frame.rowChanged[r] = model.RowVersion(row) != copied[r];
        if (!frame.rowChanged[r]) continue;
        for (int column = 1; column <= kScreenColumns; ++column) {
          frame.At(row, column) = model.At(row, column);
        }
        copied[r] = model.RowVersion(row);
      }
    };
    TerminalRenderer renderer(TraitsFor(mode));
    TerminalEmulator view({kScreenRows, kScreenColumns});
    Configure(view, mode);
    copy();
    std::string bytes;
    renderer.Render(frame, bytes);
    view.Feed(bytes);

    const auto before = model.Version();
    model.MoveCursor(8, 3);
    model.PrintText(Cp866Text("s"));
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(model.RowVersion(row) > before, row == 8) << "row " << row;
    }
    copy();
    EXPECT_EQ(std::count(frame.rowChanged.begin(), frame.rowChanged.end(), true), 1);
    // A row the marks leave out is not looked at, even where it differs.
    frame.At(20, 40) = {'#', ColourByte(7)};
    bytes.clear();
    renderer.Render(frame, bytes);
    // Back from the end of "text" where the last paint left the cursor there; else
    // placed.
    EXPECT_TRUE(bytes == "\b\bs" || bytes == "\x1b[8;3Hs") << bytes;
    view.Feed(bytes);
    EXPECT_EQ(view.RowText(8), "test");
    EXPECT_EQ(view.RowText(20), "");
    // Marked, it is drawn.
    frame.rowChanged.fill(false);
    frame.rowChanged[19] = true;
    bytes.clear();
    renderer.Render(frame, bytes);
    view.Feed(bytes);
    EXPECT_EQ(view.RowText(20), std::string(39, ' ') + "#");
    frame.rowChanged = ScreenFrame::AllRows();
    bytes.clear();
    renderer.Render(frame, bytes);
    EXPECT_EQ(bytes, "") << "every row marked, nothing left to do";
  }
}

struct SizeCase {
  const char* name;
  int rows;
  int columns;
  int shownRows;  // rows of the screen the terminal shows; 0: the notice
};

TEST(TerminalRenderer, TerminalSizes) {
  constexpr std::array kSizes = {
      SizeCase{"80 x 25", 25, 80, 25}, SizeCase{"80 x 24: rows 1..24", 24, 80, 24},
      SizeCase{"larger", 30, 100, 25}, SizeCase{"too narrow", 25, 79, 0},
      SizeCase{"too low", 23, 80, 0},  SizeCase{"tiny", 2, 10, 0},
  };
  for (const ModeCase& mode : {kModes[1], kModes[8]}) {
    for (const SizeCase& size : kSizes) {
      SCOPED_TRACE(std::string(mode.name) + ", " + size.name);
      TerminalRenderer renderer(TraitsFor(mode));
      renderer.SetTerminalSize(size.rows, size.columns);
      TerminalEmulator view({size.rows, size.columns});
      Configure(view, mode);
      // What was on the terminal before goes, also outside the 80 x 25 screen.
      view.Feed(std::string(static_cast<std::size_t>(size.rows * size.columns - 1), '#'));
      ScreenFrame frame = EveryCodeAndColour();
      frame.cursorRow = 25;
      frame.cursorColumn = 81;
      std::string bytes;
      renderer.Render(frame, bytes);
      view.Feed(bytes);
      if (size.shownRows == 0) {
        EXPECT_TRUE(renderer.ShowsNotice());
        EXPECT_EQ(view.Detail(1, 1).character, U'У');
        if (size.rows > 2) {
          EXPECT_EQ(view.Detail(size.rows, size.columns).character, 0u);
        }
        EXPECT_EQ(renderer.CursorPlace(frame), (TerminalPosition{std::min(3, size.rows), 1}));
        // The notice stays until the size allows the screen; then the screen comes back whole.
        bytes.clear();
        renderer.Render(frame, bytes);
        EXPECT_EQ(bytes, "");
        renderer.SetTerminalSize(25, 80);
        TerminalEmulator larger({25, 80});
        Configure(larger, mode);
        larger.Feed(std::string(25 * 80 - 1, '#'));
        renderer.Render(frame, bytes);
        larger.Feed(bytes);
        ExpectScreenShows(mode, larger, frame);
        continue;
      }
      EXPECT_FALSE(renderer.ShowsNotice());
      ExpectScreenShows(mode, view, frame, size.shownRows);
      for (int row = 1; row <= size.rows; ++row) {
        for (int column = kScreenColumns + 1; column <= size.columns; ++column) {
          EXPECT_EQ(view.Detail(row, column).character, 0u) << row << "," << column;
          // Outside the screen is the terminal's own: never erased in black.
          EXPECT_TRUE(view.Detail(row, column).background.isDefault) << row << "," << column;
        }
      }
      for (int row = kScreenRows + 1; row <= size.rows; ++row) {
        EXPECT_EQ(view.Detail(row, 1).character, 0u) << row;
        EXPECT_TRUE(view.Detail(row, 1).background.isDefault) << row;
      }
      EXPECT_EQ(renderer.CursorPlace(frame), (TerminalPosition{size.shownRows, 80}));
    }
  }
}

// The session's bytes around the renderer's: while running, autowrap is off (the cell
// at row 25, column 80 does not scroll) and the cursor hidden; afterwards the cursor
// is shown at the model's cursor, autowrap is back and the pen is the default.
TEST(TerminalSessionBytes, RunAndRestore) {
  const ModeCase& mode = kModes[0];
  const TerminalTraits traits = TraitsFor(mode);
  TerminalRenderer renderer(traits);
  TerminalEmulator view({kScreenRows, kScreenColumns});
  view.Feed(SessionEnterBytes(traits));
  EXPECT_FALSE(view.CursorVisible());
  ScreenFrame frame = EveryCodeAndColour();
  frame.cursorRow = 13;
  frame.cursorColumn = 1;
  std::string bytes;
  renderer.Render(frame, bytes);
  view.Feed(bytes);
  ExpectScreenShows(mode, view, frame);
  EXPECT_FALSE(view.CursorVisible());

  view.Feed(SessionRestoreBytes(traits, renderer.CursorPlace(frame)));
  ExpectScreenShows(mode, view, frame);  // the last screen stays
  EXPECT_TRUE(view.CursorVisible());
  EXPECT_EQ(view.CursorRow(), 13);
  EXPECT_EQ(view.CursorColumn(), 1);
  EXPECT_TRUE(view.PenIsDefault());
  // Autowrap on again: 81 characters from column 1 continue on the next row.
  view.Feed(std::string(81, 'x'));
  EXPECT_EQ(view.Detail(14, 1).character, U'x');
}

}  // namespace
}  // namespace klaviatura
