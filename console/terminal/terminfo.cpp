#include "console/terminal/terminfo.h"

#include "console/terminal/locale_charset.h"

#include <cstdlib>
#include <mutex>

// term.h defines a macro for every capability name (lines, columns, bell, ...): it is
// included last, and nothing below uses such a name.
#include <curses.h>
#include <term.h>

namespace klaviatura {

namespace {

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
  entry.cursorAddressing = !StringCapability("cup").empty();
  entry.backColourErase = tigetflag("bce") > 0;
  del_curterm(cur_term);
  cur_term = nullptr;
  return entry;
}

TerminalTraits DetectTerminalTraits() {
  const std::string term = Environment("TERM");
  TerminalTraits traits =
      DecideTerminalTraits(term, Environment("COLORTERM"), LookUpTerminfo(term));
  std::string locale = Environment("LC_ALL");
  if (locale.empty()) locale = Environment("LC_CTYPE");
  if (locale.empty()) locale = Environment("LANG");
  traits.glyphsSingleWidth = GlyphsSingleWidthIn(locale);
  const std::string charset = LocaleCharset();
  if (!SpeaksUtf8(charset)) traits.glyphs = MakeGlyphTable(charset);
  return traits;
}

}  // namespace klaviatura
