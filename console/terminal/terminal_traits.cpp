#include "console/terminal/terminal_traits.h"

#include <cstdlib>
#include <mutex>

// term.h defines a macro for every capability name (lines, columns, bell, ...): it is
// included last, and nothing below uses such a name.
#include <curses.h>
#include <term.h>

namespace klaviatura {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr answers (char*)-1 for a name that is not a string capability.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

TerminfoEntry LookUpTerminfo(const std::string& term) {
  TerminfoEntry entry;
  if (term.empty()) return entry;
  // setupterm keeps one current terminal per process.
  static std::mutex lookUpMutex;
  const std::lock_guard lock(lookUpMutex);
  int status = 0;
  // The descriptor only serves setupterm's own size query; -1 keeps it from any tty.
  if (setupterm(term.c_str(), -1, &status) != OK || status != 1) return entry;
  entry.found = true;
  entry.colours = tigetnum("colors");
  entry.directColour = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
  entry.hideCursor = StringCapability("civis");
  entry.showCursor = StringCapability("cnorm");
  entry.autowrapOff = StringCapability("rmam");
  entry.autowrapOn = StringCapability("smam");
  del_curterm(cur_term);
  cur_term = nullptr;
  return entry;
}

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
  return traits;
}

TerminalTraits DetectTerminalTraits() {
  const std::string term = Environment("TERM");
  return DecideTerminalTraits(term, Environment("COLORTERM"), LookUpTerminfo(term));
}

}  // namespace klaviatura
