// A printf format filled in, as a std::string: for the teacher's messages, whose
// formats come translated (teacher_language.h) and are checked against their values.
#pragma once

#include <string>

namespace klaviatura {

[[gnu::format(printf, 1, 2)]] std::string Formatted(const char* format, ...);

}  // namespace klaviatura
