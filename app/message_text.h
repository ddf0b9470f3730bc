// Small helpers for the program's own messages on its standard streams.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace klaviatura {

// The bytes of a user's argument made safe to print on a terminal: control characters
// (which could move the cursor or change the terminal's modes) become \xNN; the rest,
// UTF-8 included, is kept.
std::string EscapeControlCharacters(std::string_view bytes);

// Writes `text` to `stream` and flushes it; on failure (a closed pipe, a full disk)
// says so on standard error. Gives the exit status: 0, or 1 when the write failed.
int WriteOrReport(std::FILE* stream, std::string_view text);

}  // namespace klaviatura
