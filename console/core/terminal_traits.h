// What differs between terminals and matters to the renderer and the session: the
// colour mode, how the bright colours are made, and the control strings for the
// cursor and autowrap, decided from TERM, COLORTERM and the terminal's terminfo entry
// (looked up in console/terminal/terminfo.h); built-in xterm strings stand in when
// TERM has no terminfo entry.
#pragma once

#include <memory>
#include <string>

#include "console/core/colour_codes.h"
#include "console/core/glyph_bytes.h"

namespace klaviatura {

struct TerminalTraits {
  ColourMode colourMode = ColourMode::kIndexed256;
  BrightStyle brightStyle = BrightStyle::kBrightCodes;
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
  std::string autowrapOff = "\x1b[?7l";
  std::string autowrapOn = "\x1b[?7h";
  // The terminal can move its cursor anywhere (terminfo's "cup"): without that
  // (TERM=dumb, a printing terminal) there is no full screen to draw on.
  bool cursorAddressing = true;
  // The terminal erases in the current background colour (terminfo's "bce"): an
  // erase with the black background set leaves black cells, so blanks need not be
  // written one by one. Without it erased cells take the terminal's own background.
  bool backColourErase = false;
  // Every code page 866 glyph takes one column: so in every locale but the East Asian
  // ones, where box drawing and Cyrillic are of ambiguous width and may take two.
  bool glyphsSingleWidth = false;
  // The glyphs in the terminal's character set when that is not UTF-8; null: UTF-8.
  std::shared_ptr<const GlyphTable> glyphs;
};

// What terminfo says of one terminal type; the parts of it that the traits use.
struct TerminfoEntry {
  bool found = false;
  int colours = -1;               // "colors", -1 when absent
  bool directColour = false;      // the "RGB" or "Tc" flag
  std::string hideCursor;         // "civis"; empty when absent
  std::string showCursor;         // "cnorm"
  std::string autowrapOff;        // "rmam"
  std::string autowrapOn;         // "smam"
  bool cursorAddressing = false;  // "cup" present
  bool backColourErase = false;   // the "bce" flag
};

// The decision itself, kept apart from the environment so that it can be tested:
// 24-bit colour when COLORTERM is "truecolor" or "24bit", terminfo has RGB or Tc, or
// TERM ends in "-direct"; else the 256-colour entries when terminfo offers 256 colours
// or more (or TERM is unknown, taken as xterm-256color); else the 16 ANSI colours.
// A known terminal without cursor addressing has none; an unknown one is taken to.
// Erasing in the background colour only where terminfo says so.
TerminalTraits DecideTerminalTraits(const std::string& term, const std::string& colourTerm,
                                    const TerminfoEntry& entry);

// Whether the locale named (LC_ALL, else LC_CTYPE, else LANG; "" for none) draws the
// code page 866 glyphs one column wide: all but the Chinese, Japanese and Korean ones.
bool GlyphsSingleWidthIn(const std::string& localeName);

}  // namespace klaviatura
