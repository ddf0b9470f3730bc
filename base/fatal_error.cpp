/*
 * Turns a failure's message, module and source line into an exception and its one-line report.
 */
#include "base/fatal_error.h"

#include <cstdio>

namespace klaviatura {

FatalError::FatalError(std::string_view message, FatalModule module, std::uint16_t offset)
    : message_(message), module_(module), offset_(offset) {}

std::string FatalError::ReportLine() const {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(module_.segment),
                static_cast<unsigned>(offset_));
  // Cut to 8, then padded to 8: SOUND gains three blanks.
  std::string name(module_.name.substr(0, 8));
  name.resize(8, ' ');
  return message_ + " in module " + name + " at address " + address;
}

void RaiseFatalError(std::string_view message, FatalModule module, std::source_location where) {
  throw FatalError(message, module, static_cast<std::uint16_t>(where.line() & 0xFFFFu));
}

}  // namespace klaviatura
