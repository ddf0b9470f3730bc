/*
 * Formats in two passes, one to measure and one to write.
 */
#include "app/formatted.h"

#include <cstdarg>
#include <cstdio>

namespace klaviatura {

std::string Formatted(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // Measuring uses up `arguments`, so writing needs this copy.
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text;
  if (size > 0) {
    // One more for vsnprintf's terminating null: "abc" takes 4, pop_back leaves 3.
    text.resize(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
  }
  va_end(again);
  return text;
}

}  // namespace klaviatura
