/*
 * Checks how TERM, COLORTERM and a terminfo entry become terminal traits, and how a locale name
 * settles glyph width. Entries are built by hand, so the results depend on neither the environment
 * nor an installed terminfo database. Each test hands its inputs straight to DecideTerminalTraits
 * or GlyphsSingleWidthIn and compares what comes back; they share no state and can run in any
 * order.
 */
#include "console/core/terminal_traits.h"

#include <gtest/gtest.h>

#include <array>

namespace klaviatura {
namespace {

// A terminal that terminfo knows and that can address its cursor. Its control strings stay empty,
// so the traits keep their xterm defaults. The opposite case is a plain TerminfoEntry{}: with
// found false, its colour count of -1 is not consulted.
TerminfoEntry Entry(int colours, bool directColour = false) {
  TerminfoEntry entry;
  entry.found = true;
  entry.colours = colours;
  entry.directColour = directColour;
  entry.cursorAddressing = true;
  return entry;
}

struct TraitsCase {
  const char* term;
  const char* colourTerm;
  TerminfoEntry entry;
  ColourMode mode;
  BrightStyle bright;
};

TEST(TerminalTraits, ColourModeAndBrightStyle) {
  const std::array cases = {
      // 24-bit: any of COLORTERM, the terminfo flag, a -direct name
      TraitsCase{"xterm-256color", "truecolor", Entry(256), ColourMode::kDirect,
                 BrightStyle::kBrightCodes},
      TraitsCase{"xterm-256color", "24bit", Entry(256), ColourMode::kDirect,
                 BrightStyle::kBrightCodes},
      TraitsCase{"xterm-direct", "", Entry(0x1000000, true), ColourMode::kDirect,
                 BrightStyle::kBrightCodes},
      TraitsCase{"vendor-direct", "", TerminfoEntry{}, ColourMode::kDirect,
                 BrightStyle::kBrightCodes},
      // 256 colours; an unknown TERM is taken as xterm-256color
      TraitsCase{"xterm-256color", "", Entry(256), ColourMode::kIndexed256,
                 BrightStyle::kBrightCodes},
      TraitsCase{"no-such-terminal", "", TerminfoEntry{}, ColourMode::kIndexed256,
                 BrightStyle::kBrightCodes},
      TraitsCase{"xterm-256color", "yes", Entry(256), ColourMode::kIndexed256,
                 BrightStyle::kBrightCodes},
      // 16 colours: 90..97 where 16 are claimed, bold on the Linux console and below 16
      TraitsCase{"rxvt-16color", "", Entry(16), ColourMode::kAnsi16, BrightStyle::kBrightCodes},
      TraitsCase{"linux", "", Entry(8), ColourMode::kAnsi16, BrightStyle::kBold},
      TraitsCase{"linux-16color", "", Entry(16), ColourMode::kAnsi16, BrightStyle::kBold},
      TraitsCase{"xterm", "", Entry(8), ColourMode::kAnsi16, BrightStyle::kBold},
      TraitsCase{"linux", "truecolor", Entry(8), ColourMode::kDirect, BrightStyle::kBold},
  };
  for (const TraitsCase& row : cases) {
    // The std::string makes the first + a concatenation; two character pointers cannot be added.
    SCOPED_TRACE(std::string(row.term) + " COLORTERM=" + row.colourTerm);
    const TerminalTraits traits = DecideTerminalTraits(row.term, row.colourTerm, row.entry);
    // Mode and bright style are decided apart, so each row states both: for "linux" with
    // "truecolor", COLORTERM gives kDirect while the name still gives kBold. "linux-16color" is
    // bold by its name alone, as 16 is not below 16.
    EXPECT_EQ(traits.colourMode, row.mode);
    EXPECT_EQ(traits.brightStyle, row.bright);
  }
}

TEST(TerminalTraits, EraseInTheBackgroundColourOnlyWhereTerminfoSaysSo) {
  TerminfoEntry withBce = Entry(256);
  withBce.backColourErase = true;
  EXPECT_TRUE(DecideTerminalTraits("xterm-256color", "", withBce).backColourErase);
  EXPECT_FALSE(DecideTerminalTraits("screen-256color", "", Entry(256)).backColourErase);
  // An unknown terminal gets 256 colours but not this flag, which needs a found entry.
  EXPECT_FALSE(DecideTerminalTraits("no-such-terminal", "", TerminfoEntry{}).backColourErase);
}

TEST(TerminalTraits, AFullScreenNeedsCursorAddressing) {
  TerminfoEntry dumb;
  // Entry() would set cursorAddressing, so this one is filled by hand. Found must be true here: an
  // entry not found counts as able to address the cursor.
  dumb.found = true;
  EXPECT_FALSE(DecideTerminalTraits("dumb", "", dumb).cursorAddressing);
  EXPECT_TRUE(DecideTerminalTraits("xterm-256color", "", Entry(256)).cursorAddressing);
  // An unknown terminal is taken for xterm, which can.
  EXPECT_TRUE(DecideTerminalTraits("no-such-terminal", "", TerminfoEntry{}).cursorAddressing);
}

TEST(TerminalTraits, GlyphsAreOneColumnWideOutsideEastAsianLocales) {
  for (const char* single :
       {"", "C", "C.UTF-8", "POSIX", "ru_RU.UTF-8", "ru_RU.KOI8-R", "en_US.UTF-8", "uk_UA"}) {
    SCOPED_TRACE(single);
    EXPECT_TRUE(GlyphsSingleWidthIn(single));
  }
  // The name's first two letters decide, so the encoding after the dot changes nothing.
  for (const char* ambiguous :
       {"zh_CN.UTF-8", "zh_TW.Big5", "ja_JP.UTF-8", "ja_JP.eucJP", "ko_KR.UTF-8"}) {
    SCOPED_TRACE(ambiguous);
    EXPECT_FALSE(GlyphsSingleWidthIn(ambiguous));
  }
}

TEST(TerminalTraits, ControlStringsFromTerminfoOrXterm) {
  // No entry: xterm's strings.
  const TerminalTraits fallback = DecideTerminalTraits("no-such-terminal", "", TerminfoEntry{});
  EXPECT_EQ(fallback.hideCursor, "\x1b[?25l");
  EXPECT_EQ(fallback.showCursor, "\x1b[?25h");
  EXPECT_EQ(fallback.autowrapOff, "\x1b[?7l");
  EXPECT_EQ(fallback.autowrapOn, "\x1b[?7h");
  // The Linux console's civis changes the cursor's shape too: its cnorm undoes that.
  TerminfoEntry linuxEntry = Entry(8);
  // Differs from the plain hide string, so the entry's showCursor is taken over.
  linuxEntry.hideCursor = "\x1b[?25l\x1b[?1c";
  linuxEntry.showCursor = "\x1b[?25h\x1b[?0c";
  EXPECT_EQ(DecideTerminalTraits("linux", "", linuxEntry).showCursor, "\x1b[?25h\x1b[?0c");
  // xterm's cnorm would also stop a blinking cursor: plain visibility keeps the shape.
  TerminfoEntry xtermEntry = Entry(256);
  // Equals the plain hide string exactly, so the entry's showCursor is passed over and the default
  // stays.
  xtermEntry.hideCursor = "\x1b[?25l";
  xtermEntry.showCursor = "\x1b[?12l\x1b[?25h";
  EXPECT_EQ(DecideTerminalTraits("xterm-256color", "", xtermEntry).showCursor, "\x1b[?25h");
}

}  // namespace
}  // namespace klaviatura
