#include "console/terminal/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace klaviatura {

namespace {

bool IsClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The lowest free descriptor is the closed one: open() takes it. Without /dev/null
// the descriptor stays closed, and the program's first open() may still land there.
void Reserve(int fd) {
  const int opened = open("/dev/null", O_RDWR);
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

}  // namespace

ClosedStandardDescriptors ReserveClosedStandardDescriptors() {
  ClosedStandardDescriptors closed;
  closed.input = IsClosed(STDIN_FILENO);
  closed.output = IsClosed(STDOUT_FILENO);
  closed.error = IsClosed(STDERR_FILENO);
  // In order, so that each open() takes the lowest closed one.
  if (closed.input) Reserve(STDIN_FILENO);
  if (closed.output) Reserve(STDOUT_FILENO);
  if (closed.error) Reserve(STDERR_FILENO);
  return closed;
}

}  // namespace klaviatura
