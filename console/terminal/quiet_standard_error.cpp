/*
 * Swaps standard error for /dev/null and back; saved_ below zero means that nothing was swapped.
 */
#include "console/terminal/quiet_standard_error.h"

#include <fcntl.h>
#include <unistd.h>

namespace klaviatura {

QuietStandardError::QuietStandardError() {
  if (isatty(STDERR_FILENO) != 1) return;
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0) return;
  // The copy gets number 3 or higher, never a standard descriptor's place.
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (saved_ >= 0) dup2(quiet, STDERR_FILENO);
  close(quiet);
}

QuietStandardError::~QuietStandardError() {
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace klaviatura
