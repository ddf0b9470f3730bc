/*
 * Drives a text screen of 25 rows and 80 columns through cursor moves, colour changes and prints,
 * and compares what it then holds with a dump built by hand. Most tests are tables run by
 * RunCases, which gives each case a fresh, cleared screen, so no case depends on another. An
 * expected dump begins as BlankScreenDump(colour), has text laid over it with Put(row, column,
 * text, colour) and gets its cursor from Cursor(row, column). Since whole dumps are compared, a
 * stray cell, a wrong colour or a misplaced cursor fails as surely as a wrong text. Separate tests
 * cover rejected arguments and the row version counters.
 */
#include "console/core/screen_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/cp866_literal.h"
#include "base/fatal_error.h"
#include "console/core/screen_dump.h"

namespace klaviatura {
namespace {

// The count must not be negative: the cast to an unsigned type would turn -1 into a huge length.
Cp866Text Repeat(char character, int count) {
  return Cp866Text(std::string(static_cast<std::size_t>(count), character));
}

std::u32string RepeatGlyph(char32_t glyph, int count) {
  return std::u32string(static_cast<std::size_t>(count), glyph);
}

// Each case starts from a cleared screen in colour 7 and compares the whole screen.
struct WritingCase {
  const char* name;
  // Both are functions, so a case does its work only when its turn comes. Lambdas that capture by
  // reference rely on locals of the calling test, which outlive the RunCases call.
  std::function<void(ScreenModel&)> act;
  std::function<ScreenDump()> expected;
};

void RunCases(const std::vector<WritingCase>& cases) {
  for (const WritingCase& writingCase : cases) {
    // Names the case in a failure message. EXPECT_EQ does not return on a mismatch, so the later
    // cases still run.
    SCOPED_TRACE(writingCase.name);
    ScreenModel screen;
    screen.ClearScreen();
    writingCase.act(screen);
    EXPECT_EQ(DumpScreen(screen), writingCase.expected());
  }
}

TEST(ScreenModel, StartsBlankInLightGreyAtTheTopLeft) {
  // No ClearScreen here: construction alone must give the blank screen, the cursor position and
  // colour 7.
  const ScreenModel screen;
  EXPECT_EQ(DumpScreen(screen), BlankScreenDump(7));
  EXPECT_EQ(screen.Foreground(), 7);
}

// The fit rule: a text longer than the 81 - column cells left in its row starts at column 1 of the
// next row, unless it is at column 1 already. Column 81 means the row is full but the move to the
// next row has not been made yet.
TEST(ScreenModel, FitRuleAndColumn81) {
  RunCases({
      // A text that ends in column 80 leaves the cursor at 81; the line break of a
      // following PrintLine("") is then the only one.
      {"ends at column 80",
       [](ScreenModel& s) {
         // 81 - 71 leaves 10 cells, so the ten letters fill columns 71 to 80.
         s.MoveCursor(3, 71);
         s.PrintText(Repeat('a', 10));
       },
       [] { return BlankScreenDump(7).Put(3, 71, RepeatGlyph(U'a', 10), 7).Cursor(3, 81); }},
      {"ends at column 80, then PrintLine of nothing",
       [](ScreenModel& s) {
         s.MoveCursor(3, 71);
         s.PrintText(Repeat('a', 10));
         // The cursor waits at 3,81, so this break leads to 4,1. Had the row change been made as
         // soon as column 80 was filled, the break would end on row 5 and leave an empty line.
         s.PrintLine(Cp866Text());
       },
       [] { return BlankScreenDump(7).Put(3, 71, RepeatGlyph(U'a', 10), 7).Cursor(4, 1); }},
      {"ends at column 80, then a text starts on the next row",
       [](ScreenModel& s) {
         s.MoveCursor(3, 71);
         s.PrintText(Repeat('a', 10));
         // One character needs a cell and column 81 has none, so the pending row change happens
         // now, before the write.
         s.PrintText(Cp866Text("b"));
       },
       [] {
         return BlankScreenDump(7)
             .Put(3, 71, RepeatGlyph(U'a', 10), 7)
             .Put(4, 1, U"b", 7)
             .Cursor(4, 2);
       }},
      {"PrintLine of nothing changes no cell",
       [](ScreenModel& s) {
         s.MoveCursor(5, 10);
         s.PrintLine(Cp866Text());
       },
       [] { return BlankScreenDump(7).Cursor(6, 1); }},
      {"an empty text fits even at column 81",
       [](ScreenModel& s) {
         s.MoveCursor(5, 80);
         s.PrintText(Cp866Text("x"));
         // Zero characters fit in zero cells, so the cursor must stay at 5,81 and not wrap.
         s.PrintText(Cp866Text());
       },
       [] { return BlankScreenDump(7).Put(5, 80, U"x", 7).Cursor(5, 81); }},
      {"30 characters at 5,60 do not fit in 21 cells",
       [](ScreenModel& s) {
         s.MoveCursor(5, 60);
         s.PrintText(Repeat('c', 30));
       },
       [] { return BlankScreenDump(7).Put(6, 1, RepeatGlyph(U'c', 30), 7).Cursor(6, 31); }},
      {"21 characters at 5,60 fit exactly",
       [](ScreenModel& s) {
         // 81 - 60 = 21: the longest text that still stays on this row.
         s.MoveCursor(5, 60);
         s.PrintText(Repeat('c', 21));
       },
       [] { return BlankScreenDump(7).Put(5, 60, RepeatGlyph(U'c', 21), 7).Cursor(5, 81); }},
      {"30 characters at 5,1 stay in place",
       [](ScreenModel& s) {
         s.MoveCursor(5, 1);
         s.PrintText(Repeat('c', 30));
       },
       [] { return BlankScreenDump(7).Put(5, 1, RepeatGlyph(U'c', 30), 7).Cursor(5, 31); }},
      {"100 characters at column 1 run on to the next row",
       [](ScreenModel& s) {
         // 100 characters fit in no row, and from column 1 a move to the next row would gain
         // nothing. They start in place: 80 fill row 2, 20 go to row 3, and the cursor ends at
         // column 21.
         s.MoveCursor(2, 1);
         s.PrintText(Repeat('d', 100));
       },
       [] {
         return BlankScreenDump(7)
             .Put(2, 1, RepeatGlyph(U'd', 80), 7)
             .Put(3, 1, RepeatGlyph(U'd', 20), 7)
             .Cursor(3, 21);
       }},
      {"the fit rule counts code page 866 characters, not UTF-8 bytes",
       [](ScreenModel& s) {
         // Five cells are left from column 76 and the word has five characters, but ten bytes in
         // UTF-8. A count of bytes would send it to row 8.
         s.MoveCursor(7, 76);
         s.PrintText(Cp866Text("Школа"_cp866));
       },
       [] { return BlankScreenDump(7).Put(7, 76, U"Школа", 7).Cursor(7, 81); }},
  });
}

// Rows 1 to 24 scroll as a block and row 25 stays fixed. The marks on the rows at both edges of
// the block show a scroll that moves too many or too few rows.
TEST(ScreenModel, ScrollingKeepsRow25) {
  // Rows 1, 2, 24 and 25 are marked before each case.
  const auto marked = [](ScreenModel& s) {
    for (int row : {1, 2, 24, 25}) {
      s.MoveCursor(row, 1);
      s.PrintText(Cp866Text("row" + std::to_string(row)));
    }
  };
  const auto expectedMarks = [] {
    return BlankScreenDump(7)
        .Put(1, 1, U"row1", 7)
        .Put(2, 1, U"row2", 7)
        .Put(24, 1, U"row24", 7)
        .Put(25, 1, U"row25", 7);
  };
  // After one scroll: row 2 has moved to row 1, row 24 to row 23.
  const auto scrolledMarks = [] {
    // The mark of row 1 is gone, as that row was pushed out at the top.
    return BlankScreenDump(7).Put(1, 1, U"row2", 7).Put(23, 1, U"row24", 7).Put(25, 1, U"row25", 7);
  };
  RunCases({
      {"a line break on row 23 does not scroll",
       [&](ScreenModel& s) {
         marked(s);
         s.MoveCursor(23, 5);
         s.PrintLine(Cp866Text());
       },
       [&] { return expectedMarks().Cursor(24, 1); }},
      {"a line break on row 24 scrolls; the new row 24 is blank in the current colour",
       [&](ScreenModel& s) {
         marked(s);
         // Column 7 lies behind the mark "row24", which ends in column 5, so both can be seen to
         // move together to row 23.
         s.MoveCursor(24, 7);
         s.PrintText(Cp866Text("z"));
         // The colour changes between the write and the scroll: the 'z' must keep colour 7 on its
         // way up, while the blank row that comes in takes 14.
         s.SetColour(14);
         s.PrintLine(Cp866Text());
       },
       [&] {
         ScreenDump dump = scrolledMarks().Put(23, 7, U"z", 7).Cursor(24, 1);
         // The dump counts rows from 0, so index 23 is row 24. Colours are held as one character
         // per cell, with 'e' for 14.
         dump.colours[23] = std::string(80, 'e');
         return dump;
       }},
      {"PrintLine on row 25 writes there, then scrolls rows 1..24",
       [&](ScreenModel& s) {
         marked(s);
         s.MoveCursor(25, 10);
         // The text is written before the line break, so it lands on row 25 and stays there. The
         // break then scrolls the rows above and puts the cursor on row 24, not on a row 26.
         s.PrintLine(Cp866Text("end"));
       },
       [&] { return scrolledMarks().Put(25, 10, U"end", 7).Cursor(24, 1); }},
      {"a text that does not fit on row 25 goes to row 24 after a scroll",
       [&](ScreenModel& s) {
         marked(s);
         // Only 81 - 75 = 6 cells are left for ten characters. The next row after 25 is row 24,
         // freed by a scroll, so row 25 keeps only its mark.
         s.MoveCursor(25, 75);
         s.PrintText(Repeat('w', 10));
       },
       [&] { return scrolledMarks().Put(24, 1, RepeatGlyph(U'w', 10), 7).Cursor(24, 11); }},
      {"a long text on row 24 runs on into the scrolled-in row",
       [&](ScreenModel& s) {
         marked(s);
         s.MoveCursor(24, 1);
         // The first 80 characters overwrite the mark on row 24. The scroll lifts them to row 23,
         // and the remaining 5 go into the new row 24, with the cursor at column 6.
         s.PrintText(Repeat('v', 85));
       },
       [&] {
         return scrolledMarks()
             .Put(23, 1, RepeatGlyph(U'v', 80), 7)
             .Put(24, 1, RepeatGlyph(U'v', 5), 7)
             .Cursor(24, 6);
       }},
  });
}

TEST(ScreenModel, Colours) {
  RunCases({
      {"ClearScreen in colour 14 leaves colour 14 everywhere",
       [](ScreenModel& s) {
         s.SetColour(14);
         s.PrintText(Cp866Text("x"));
         // The expected dump sets no cursor, so ClearScreen must also bring it back from column 2
         // to the top left.
         s.ClearScreen();
       },
       [] { return BlankScreenDump(14); }},
      {"20 is red blinking; cells already written keep their colour",
       [](ScreenModel& s) {
         s.PrintText(Cp866Text("a"));
         // 20 is 16 + 4: 16 asks for blinking and 4 is red.
         s.SetColour(20);
         s.PrintText(Cp866Text("b"));
       },
       [] { return BlankScreenDump(7).Put(1, 1, U"a", 7).Put(1, 2, U"b", 20).Cursor(1, 3); }},
      {"0 writes black on black",
       [](ScreenModel& s) {
         s.SetColour(0);
         s.PrintText(Cp866Text("a"));
       },
       [] { return BlankScreenDump(7).Put(1, 1, U"a", 0).Cursor(1, 2); }},
      {"31 is white blinking",
       [](ScreenModel& s) {
         // The highest colour accepted, 16 + 15. Spaces carry it too, although they show no glyph.
         s.SetColour(31);
         s.PrintSpaces(2);
       },
       [] { return BlankScreenDump(7).Put(1, 1, U"  ", 31).Cursor(1, 3); }},
  });
  ScreenModel screen;
  screen.SetColour(20);
  screen.PrintText(Cp866Text("b"));
  // The cell keeps blinking in its top bit: 20 = 16 + 4 becomes 0x80 + 4 = 0x84. Foreground()
  // still gives the number that was set.
  EXPECT_EQ(screen.At(1, 1).colour, 0x84);
  EXPECT_EQ(screen.Foreground(), 20);
}

// The count is taken modulo 80, a negative count writes nothing, and the fit rule does not apply.
TEST(ScreenModel, PrintSpaces) {
  // Row 6 is full of 'x' before each case; the spaces are written in colour 2.
  const auto filled = [](ScreenModel& s) {
    s.MoveCursor(6, 1);
    s.PrintText(Repeat('x', 80));
    // Set after the fill, so that the 'x' cells stay in colour 7 and the blanked ones can be told
    // from them by colour as well.
    s.SetColour(2);
  };
  const auto filledRow = [] { return BlankScreenDump(7).Put(6, 1, RepeatGlyph(U'x', 80), 7); };
  RunCases({
      {"60 at 6,10 blank columns 10..69",
       [&](ScreenModel& s) {
         filled(s);
         s.MoveCursor(6, 10);
         s.PrintSpaces(60);
       },
       [&] { return filledRow().Put(6, 10, RepeatGlyph(U' ', 60), 2).Cursor(6, 70); }},
      {"64 at 6,7 blank columns 7..70",
       [&](ScreenModel& s) {
         filled(s);
         s.MoveCursor(6, 7);
         s.PrintSpaces(64);
       },
       [&] { return filledRow().Put(6, 7, RepeatGlyph(U' ', 64), 2).Cursor(6, 71); }},
      {"71 at 6,1 blank columns 1..71",
       [&](ScreenModel& s) {
         filled(s);
         s.MoveCursor(6, 1);
         s.PrintSpaces(71);
       },
       [&] { return filledRow().Put(6, 1, RepeatGlyph(U' ', 71), 2).Cursor(6, 72); }},
      {"85 write 5",
       [&](ScreenModel& s) {
         filled(s);
         s.MoveCursor(6, 10);
         // 85 modulo 80 is 5: columns 10 to 14 are blanked and the cursor stops at 15.
         s.PrintSpaces(85);
       },
       [&] { return filledRow().Put(6, 10, RepeatGlyph(U' ', 5), 2).Cursor(6, 15); }},
      {"80 write none",
       [&](ScreenModel& s) {
         filled(s);
         s.MoveCursor(6, 10);
         // 80 modulo 80 is 0, so one call cannot blank a whole row; 79 is the most it writes.
         s.PrintSpaces(80);
       },
       [&] { return filledRow().Cursor(6, 10); }},
      {"a negative count writes none",
       [&](ScreenModel& s) {
         filled(s);
         s.MoveCursor(6, 10);
         s.PrintSpaces(-5);
       },
       [&] { return filledRow().Cursor(6, 10); }},
      {"no fit rule: they run on from column 78 to the next row, with no line break after",
       [&](ScreenModel& s) {
         filled(s);
         s.MoveCursor(6, 78);
         // Three spaces take columns 78 to 80 and two go to row 7. PrintText with five characters
         // would have moved them to row 7 together.
         s.PrintSpaces(5);
       },
       [&] { return filledRow().Put(6, 78, U"   ", 2).Put(7, 1, U"  ", 2).Cursor(7, 3); }},
      {"ending in column 80 leaves the cursor at 81",
       [&](ScreenModel& s) {
         filled(s);
         s.MoveCursor(6, 78);
         s.PrintSpaces(3);
       },
       [&] { return filledRow().Put(6, 78, U"   ", 2).Cursor(6, 81); }},
  });
}

// Column 81 is refused as an argument even though printing can leave the cursor there.
TEST(ScreenModel, OutOfRangeIsIllegalFunctionCallAndChangesNothing) {
  struct Row {
    const char* name;
    std::function<void(ScreenModel&)> act;
  };
  const Row rows[] = {
      {"SetColour 32", [](ScreenModel& s) { s.SetColour(32); }},
      {"SetColour -1", [](ScreenModel& s) { s.SetColour(-1); }},
      {"MoveCursor row 0", [](ScreenModel& s) { s.MoveCursor(0, 1); }},
      {"MoveCursor row 26", [](ScreenModel& s) { s.MoveCursor(26, 1); }},
      {"MoveCursor row -3", [](ScreenModel& s) { s.MoveCursor(-3, 5); }},
      {"MoveCursor column 0", [](ScreenModel& s) { s.MoveCursor(1, 0); }},
      {"MoveCursor column 81", [](ScreenModel& s) { s.MoveCursor(1, 81); }},
      {"MoveCursor both out of range", [](ScreenModel& s) { s.MoveCursor(26, 81); }},
      {"At column 81", [](ScreenModel& s) { (void)s.At(1, 81); }},
      {"Row 26", [](ScreenModel& s) { (void)s.Row(26); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScreenModel screen;
    // A state unlike that of a new screen: colour 3 and the cursor at 7,79 after "keep". A refused
    // call that reset something or applied half of its arguments would show.
    screen.SetColour(3);
    screen.MoveCursor(7, 75);
    screen.PrintText(Cp866Text("keep"));
    const ScreenDump before = DumpScreen(screen);
    try {
      row.act(screen);
      // Reached only if the call returned without throwing.
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.Message(), "Illegal function call");
      EXPECT_EQ(error.ModuleName(), "CONSOLE");
    }
    EXPECT_EQ(DumpScreen(screen), before);
    // Checked apart, because the dump does not show the colour in force, only the colours of
    // cells.
    EXPECT_EQ(screen.Foreground(), 3);
  }
}

TEST(ScreenModel, RowVersionsChangeOnlyWithTheirRows) {
  ScreenModel screen;
  screen.ClearScreen();  // already blank: nothing changes
  EXPECT_EQ(screen.Version(), 0u);

  screen.MoveCursor(5, 1);
  screen.PrintText(Cp866Text("abc"));
  const auto afterWrite = screen.Version();
  EXPECT_GT(afterWrite, 0u);
  // A row's version is the screen's version at that row's last change, so a reader can compare it
  // with the version it last saw.
  EXPECT_EQ(screen.RowVersion(5), afterWrite);
  EXPECT_EQ(screen.RowVersion(4), 0u);

  // Cursor moves, line breaks without a scroll and rewriting the same cells change no row.
  screen.MoveCursor(5, 1);
  screen.PrintLine(Cp866Text("abc"));
  screen.SetColour(12);
  screen.MoveCursor(9, 1);
  EXPECT_EQ(screen.Version(), afterWrite);

  // A scroll changes the rows whose contents moved (4 and 5 here) and the new row 24
  // (now blank in colour 12), never row 25.
  screen.MoveCursor(25, 1);
  screen.PrintText(Cp866Text("r"));
  const auto row25 = screen.RowVersion(25);
  screen.MoveCursor(24, 1);
  // The text of row 5 moves to row 4, so both change. Row 3 receives the blank row 4 and looks as
  // before, so its version stays 0.
  screen.PrintLine(Cp866Text());
  EXPECT_GT(screen.RowVersion(4), afterWrite);
  EXPECT_GT(screen.RowVersion(5), afterWrite);
  EXPECT_GT(screen.RowVersion(24), afterWrite);
  EXPECT_EQ(screen.RowVersion(3), 0u);
  EXPECT_EQ(screen.RowVersion(25), row25);
  EXPECT_EQ(screen.Version(), screen.RowVersion(24));
}

}  // namespace
}  // namespace klaviatura
