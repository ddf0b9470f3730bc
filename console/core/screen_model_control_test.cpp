// The control codes inside a written text: what each one does instead of being shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/screen_dump.h"
#include "console/core/screen_model.h"

namespace klaviatura {
namespace {

Cp866Text Code(int code) { return Cp866Text::FromCode(code); }

// Records where the cursor stood and what row 1 held when the bell was asked for.
class RecordingClient final : public ScreenClient {
 public:
  explicit RecordingClient(const ScreenModel*& screen) : screen_(screen) {}
  void Beep() override { beeps.push_back(DumpScreen(*screen_)); }
  std::vector<ScreenDump> beeps;

 private:
  const ScreenModel*& screen_;
};

TEST(ScreenModelControl, CursorMovesWithTheirRowExceptions) {
  struct Row {
    int code;
    int row, column;      // where the cursor stands
    int toRow, toColumn;  // where the code takes it
  };
  const Row rows[] = {
      // 28 right; wraps from 80 or 81 to the next row, except on rows 24 and 25
      {28, 5, 10, 5, 11},
      {28, 5, 80, 6, 1},
      {28, 5, 81, 6, 1},
      {28, 23, 80, 24, 1},
      {28, 24, 10, 24, 11},
      {28, 24, 80, 24, 80},
      {28, 24, 81, 24, 81},
      {28, 25, 10, 25, 11},
      {28, 25, 80, 25, 80},
      {28, 25, 81, 25, 81},
      // 29 left; wraps from 1 to 80 of the row above, except on rows 1 and 25
      {29, 5, 10, 5, 9},
      {29, 5, 81, 5, 80},
      {29, 5, 1, 4, 80},
      {29, 2, 1, 1, 80},
      {29, 24, 1, 23, 80},
      {29, 1, 1, 1, 1},
      {29, 1, 5, 1, 4},
      {29, 25, 1, 25, 1},
      {29, 25, 5, 25, 4},
      // 30 up, except on rows 1 and 25; the column stays, 81 included
      {30, 5, 10, 4, 10},
      {30, 2, 81, 1, 81},
      {30, 24, 3, 23, 3},
      {30, 1, 10, 1, 10},
      {30, 25, 10, 25, 10},
      // 31 down, except on rows 24 and 25
      {31, 5, 10, 6, 10},
      {31, 1, 81, 2, 81},
      {31, 23, 3, 24, 3},
      {31, 24, 10, 24, 10},
      {31, 25, 10, 25, 10},
      // 11 home
      {11, 17, 45, 1, 1},
      {11, 25, 81, 1, 1},
      // 10 and 13 line break, scrolling from rows 24 and 25
      {10, 5, 10, 6, 1},
      {13, 5, 81, 6, 1},
      {10, 24, 5, 24, 1},
      {13, 25, 5, 24, 1},
      // 7 the bell: the cursor does not move
      {7, 5, 10, 5, 10},
      {7, 5, 81, 5, 81},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("code " + std::to_string(row.code) + " at " + std::to_string(row.row) + "," +
                 std::to_string(row.column));
    // The code comes at the end of a text that starts at column 1 (which the fit rule
    // never moves), so that it can meet the cursor at column 81 too; the cells before
    // it already hold the same characters.
    const Cp866Text lead(std::string(static_cast<std::size_t>(row.column - 1), 'x'));
    ScreenModel screen;
    screen.MoveCursor(row.row, 1);
    screen.PrintText(lead);
    const auto version = screen.Version();
    screen.MoveCursor(row.row, 1);
    screen.PrintText(lead + Code(row.code));
    EXPECT_EQ(screen.CursorRow(), row.toRow);
    EXPECT_EQ(screen.CursorColumn(), row.toColumn);
    // Only a line break on rows 24 and 25 changes cells (it scrolls).
    const bool scrolls = (row.code == 10 || row.code == 13) && row.row >= 24;
    if (!scrolls) {
      EXPECT_EQ(screen.Version(), version);
    }
  }
}

TEST(ScreenModelControl, TabWritesSpacesToTheNextStop) {
  struct Row {
    int column;
    int toRow, toColumn;
    int firstBlankColumn;  // spaces are written from here to toColumn - 1
  };
  const Row rows[] = {
      {1, 3, 9, 1},
      {2, 3, 9, 2},
      {8, 3, 9, 8},
      {9, 3, 17, 9},
      {72, 3, 73, 72},
      {73, 3, 81, 73},
      {80, 3, 81, 80},
      // at column 81 the first space goes to the next row: then up to 9
      {81, 4, 9, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("tab at column " + std::to_string(row.column));
    ScreenModel screen;
    for (int line = 3; line <= 4; ++line) {  // rows 3 and 4 full of dots
      screen.MoveCursor(line, 1);
      screen.PrintText(Cp866Text(std::string(80, '.')));
    }
    // As above, the tab ends a text that starts at column 1: the dots before it are
    // rewritten in colour 3.
    const auto leadLength = static_cast<std::size_t>(row.column - 1);
    screen.MoveCursor(3, 1);
    screen.SetColour(3);
    screen.PrintText(Cp866Text(std::string(leadLength, '.')) + Code(9));

    ScreenDump expected = BlankScreenDump(7)
                              .Put(3, 1, std::u32string(80, U'.'), 7)
                              .Put(4, 1, std::u32string(80, U'.'), 7)
                              .Put(3, 1, std::u32string(leadLength, U'.'), 3)
                              .Cursor(row.toRow, row.toColumn);
    expected.Put(
        row.toRow, row.firstBlankColumn,
        std::u32string(static_cast<std::size_t>(row.toColumn - row.firstBlankColumn), U' '), 3);
    EXPECT_EQ(DumpScreen(screen), expected);
  }
}

TEST(ScreenModelControl, FormFeedClearsInTheCurrentColour) {
  ScreenModel screen;
  screen.MoveCursor(10, 10);
  screen.SetColour(12);
  screen.PrintText(Cp866Text("ab") + Code(12) + Cp866Text("c"));
  EXPECT_EQ(DumpScreen(screen), BlankScreenDump(12).Put(1, 1, U"c", 12).Cursor(1, 2));
}

TEST(ScreenModelControl, BellGoesToTheClientMidText) {
  const ScreenModel* watched = nullptr;
  RecordingClient client(watched);
  ScreenModel screen(client);
  watched = &screen;
  screen.PrintText(Cp866Text("ab") + Code(7) + Cp866Text("c") + Code(7));
  ASSERT_EQ(client.beeps.size(), 2u);
  // At the first bell "ab" is in the model and the cursor stands after it.
  EXPECT_EQ(client.beeps[0], BlankScreenDump(7).Put(1, 1, U"ab", 7).Cursor(1, 3));
  EXPECT_EQ(DumpScreen(screen), BlankScreenDump(7).Put(1, 1, U"abc", 7).Cursor(1, 4));
}

TEST(ScreenModelControl, OtherCodesAreShownAsGlyphs) {
  // 0..6, 8, 14..27 and 127, 255: stored like any character (8 does not erase).
  std::string codes;
  for (int code :
       {0, 1, 2, 3, 4, 5, 6, 8, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 127, 255}) {
    codes += static_cast<char>(code);
  }
  ScreenModel screen;
  screen.MoveCursor(2, 1);
  screen.PrintText(Cp866Text("ab"));
  screen.PrintText(Cp866Text(codes));
  EXPECT_EQ(DumpScreen(screen),
            BlankScreenDump(7).Put(2, 1, U"ab ☺☻♥♦♣♠◘♫☼►◄↕‼¶§▬↨↑↓→←⌂ ", 7).Cursor(2, 27));
  EXPECT_EQ(screen.At(2, 3).code, 0);
  EXPECT_EQ(screen.At(2, 10).code, 8);
  EXPECT_EQ(screen.At(2, 26).code, 255);
}

TEST(ScreenModelControl, ALoneCodeAtColumn81StartsOnTheNextRow) {
  // The fit rule sees a one-character text with no cell left: the line break comes
  // first, and the cursor move then acts on the next row.
  ScreenModel screen;
  screen.MoveCursor(5, 80);
  screen.PrintText(Cp866Text("x"));
  screen.PrintText(Code(28));
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(ScreenModelControl, FitRuleCountsControlCodes) {
  // Three characters, one of them a cursor move, do not fit in the two cells left.
  ScreenModel screen;
  screen.MoveCursor(5, 79);
  screen.PrintText(Cp866Text("a") + Code(28) + Cp866Text("b"));
  EXPECT_EQ(DumpScreen(screen), BlankScreenDump(7).Put(6, 1, U"a b", 7).Cursor(6, 4));
}

}  // namespace
}  // namespace klaviatura
