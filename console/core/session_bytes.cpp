#include "console/core/session_bytes.h"

#include <string_view>

namespace klaviatura {

namespace {

constexpr std::string_view kEnterModes = "\x1b[?2004h\x1b[?1036h";
// A crash may come inside a synchronized update: end it first, or the terminal would
// keep holding back its display.
constexpr std::string_view kLeaveModes = "\x1b[?2026l\x1b[?2004l\x1b[0m";
constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036h";
constexpr std::string_view kMetaSendsEscapeOff = "\x1b[?1036l";

}  // namespace

std::string SessionEnterBytes(const TerminalTraits& traits) {
  return traits.autowrapOff + traits.hideCursor + std::string(kEnterModes);
}

std::string SessionRestoreBytes(const TerminalTraits& traits, std::optional<TerminalPosition> place,
                                bool metaSendsEscapeWasSet) {
  std::string bytes(kLeaveModes);
  bytes += metaSendsEscapeWasSet ? kMetaSendsEscapeOn : kMetaSendsEscapeOff;
  if (place)
    bytes += "\x1b[" + std::to_string(place->row) + ';' + std::to_string(place->column) + 'H';
  bytes += traits.autowrapOn;
  bytes += traits.showCursor;
  return bytes;
}

}  // namespace klaviatura
