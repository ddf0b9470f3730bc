/*
 * Looks messages up in the program's gettext domain and fills printf formats in two passes,
 * measuring first, then writing.
 */
#include "base/teacher_language.h"

#include <libintl.h>

#include <cstdarg>
#include <cstdio>

namespace klaviatura {

const char* Translated(const char* message) { return dgettext(kTextDomain, message); }

std::string Formatted(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::va_list again;
  // Measuring uses up `values`, so writing needs its own copy.
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  std::string text;
  if (length > 0) {
    // One byte more for vsnprintf's closing NUL, cut off afterwards.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace klaviatura
