#include "console/core/terminal_traits.h"

namespace klaviatura {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

TerminalTraits DecideTerminalTraits(const std::string& term, const std::string& colourTerm,
                                    const TerminfoEntry& entry) {
  TerminalTraits traits;
  const bool linuxConsole = term == "linux" || term.starts_with("linux-");
  if (colourTerm == "truecolor" || colourTerm == "24bit" || entry.directColour ||
      EndsWith(term, "-direct")) {
    traits.colourMode = ColourMode::kDirect;
  } else if (!entry.found || entry.colours >= 256) {
    traits.colourMode = ColourMode::kIndexed256;
  } else {
    traits.colourMode = ColourMode::kAnsi16;
  }
  // A terminal that claims fewer than 16 colours may not know 90..97; bold brightens
  // on those, as it does on the Linux console.
  if (linuxConsole || (entry.found && entry.colours < 16)) {
    traits.brightStyle = BrightStyle::kBold;
  }
  if (!entry.hideCursor.empty()) traits.hideCursor = entry.hideCursor;
  // xterm's cnorm also stops the cursor blinking, undoing cvvis; the trainer never
  // uses cvvis, so plain visibility leaves the cursor in the shape it had at start.
  // Where civis changes the shape too (the Linux console), cnorm must undo that.
  if (!entry.showCursor.empty() && entry.hideCursor != "\x1b[?25l") {
    traits.showCursor = entry.showCursor;
  }
  if (!entry.autowrapOff.empty()) traits.autowrapOff = entry.autowrapOff;
  if (!entry.autowrapOn.empty()) traits.autowrapOn = entry.autowrapOn;
  traits.cursorAddressing = !entry.found || entry.cursorAddressing;
  traits.backColourErase = entry.found && entry.backColourErase;
  return traits;
}

bool GlyphsSingleWidthIn(const std::string& localeName) {
  for (const char* eastAsian : {"zh", "ja", "ko"}) {
    if (localeName.starts_with(eastAsian)) return false;
  }
  return true;
}

}  // namespace klaviatura
