#include "console/terminal/quiet_standard_error.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace klaviatura {
namespace {

// What a child writes on its standard error, which is a terminal, while the guard
// lives and after: only the second reaches the terminal. With standard error in a
// pipe, both reach the pipe.
std::string ShownOnStandardError(bool errorIsTerminal) {
  int master = -1;
  int pipeEnds[2] = {-1, -1};
  if (!errorIsTerminal) {
    EXPECT_EQ(pipe(pipeEnds), 0);
  }
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (!errorIsTerminal) dup2(pipeEnds[1], STDERR_FILENO);
    {
      const QuietStandardError quiet;
      (void)!write(STDERR_FILENO, "noise;", 6);
    }
    (void)!write(STDERR_FILENO, "back", 4);
    _exit(0);
  }
  const int reader = errorIsTerminal ? master : pipeEnds[0];
  if (!errorIsTerminal) close(pipeEnds[1]);
  std::string shown;
  for (;;) {
    pollfd ready{reader, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) break;
    char buffer[64];
    const ssize_t count = read(reader, buffer, sizeof buffer);
    if (count <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(count));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  if (!errorIsTerminal) close(pipeEnds[0]);
  return shown;
}

TEST(QuietStandardError, NothingReachesTheTerminalWhileItLives) {
  EXPECT_EQ(ShownOnStandardError(true), "back");
  EXPECT_EQ(ShownOnStandardError(false), "noise;back");
}

}  // namespace
}  // namespace klaviatura
