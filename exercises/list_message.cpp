/*
 * Fills message formats in one left-to-right pass; inserted values are not scanned again, so a %
 * inside a value stays as it is.
 */
#include "exercises/list_message.h"

namespace klaviatura {

std::string FillIn(std::string_view format, std::span<const std::string> values) {
  std::string filled;
  std::size_t next = 0;
  for (std::size_t at = 0; at < format.size(); ++at) {
    if (format[at] != '%' || at + 1 == format.size()) {
      filled += format[at];
      continue;
    }
    if (format[at + 1] == '%') {
      filled += '%';
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    std::size_t number = 0;
    while (end < format.size() && format[end] >= '0' && format[end] <= '9') {
      number = number * 10 + static_cast<std::size_t>(format[end] - '0');
      ++end;
    }
    std::size_t index = next;
    if (end > at + 1) {
      if (end >= format.size() || format[end] != '$' || number == 0) {
        // Only the % is copied here; the rest of the malformed directive follows as plain text.
        filled += format[at];
        continue;
      }
      index = number - 1;
      ++end;
    }
    if (end >= format.size() || format[end] != 's' || index >= values.size()) {
      filled += format[at];
      continue;
    }
    filled += values[index];
    // A numbered directive also moves the plain ones: "%2$s %s" takes the second value, then the
    // third.
    next = index + 1;
    at = end;
  }
  return filled;
}

std::string EnglishText(const ListMessage& message) {
  std::string text = FillIn(message.format, message.values);
  // The span views text itself, which works because FillIn builds a separate string before the
  // assignment.
  if (message.kind == ListMessage::Kind::Note) text = FillIn(kNoteFormat, std::span(&text, 1));
  return text;
}

}  // namespace klaviatura
