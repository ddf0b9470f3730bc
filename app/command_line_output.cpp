#include "app/command_line_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/teacher_language.h"

namespace klaviatura {

bool WriteStandardOutput(std::string_view text, std::string_view what) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const bool flushed = std::fflush(stdout) == 0;
  if (written && flushed) return true;
  const int error = errno;
  // TRANSLATORS: the first value is "help", "version", "summary" or "settings" as
  // translated on its own, the second what went wrong.
  const std::string message =
      Formatted(_("klaviatura: cannot write the %s: %s\n"), Translated(std::string(what).c_str()),
                std::strerror(error));
  std::fputs(message.c_str(), stderr);
  return false;
}

}  // namespace klaviatura
