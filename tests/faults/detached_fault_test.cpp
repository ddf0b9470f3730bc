// No controlling terminal at all: started in a session of its own with standard input
// and output redirected, the trainer takes its keys from the input, writes nothing
// (standard output is for the fatal error report only) and ends with status 0 at the
// input's end or at the farewell.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/faults/fault_session.h"

namespace klaviatura::testing {
namespace {

enum class InputKind { File, Pipe };

struct DetachedRun {
  std::optional<int> status;  // nothing if it had to be killed
  std::string output;
  std::string errors;
};

DetachedRun RunDetached(const std::string& input, InputKind kind) {
  int inputFd = -1;
  int inputPipe[2] = {-1, -1};
  if (kind == InputKind::File) {
    char path[] = "/tmp/klaviatura-input-XXXXXX";
    inputFd = mkstemp(path);
    unlink(path);
    EXPECT_EQ(write(inputFd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(inputFd, 0, SEEK_SET);
  } else {
    EXPECT_EQ(pipe(inputPipe), 0);
    inputFd = inputPipe[0];
  }
  int outputPipe[2];
  int errorPipe[2];
  EXPECT_EQ(pipe(outputPipe), 0);
  EXPECT_EQ(pipe(errorPipe), 0);
  std::string program = ProgramPath();
  std::string term = "TERM=xterm-256color";
  char* argv[] = {program.data(), nullptr};
  char* envp[] = {term.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(inputFd, 0);
    dup2(outputPipe[1], 1);
    dup2(errorPipe[1], 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  close(outputPipe[1]);
  close(errorPipe[1]);
  if (kind == InputKind::Pipe) {
    close(inputPipe[0]);
    EXPECT_EQ(write(inputPipe[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(inputPipe[1]);
  } else {
    close(inputFd);
  }

  DetachedRun run;
  const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
  pollfd outputs[2] = {{outputPipe[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && SteadyClock::now() < deadline) {
    if (poll(outputs, 2, 100) <= 0) continue;
    for (pollfd& output : outputs) {
      if (output.fd < 0 || output.revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(output.fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(output.fd);
        output.fd = -1;
        --open;
      } else {
        (output.fd == outputPipe[0] ? run.output : run.errors)
            .append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  int status = 0;
  while (SteadyClock::now() < deadline && waitpid(pid, &status, WNOHANG) == 0) usleep(10000);
  if (waitpid(pid, &status, WNOHANG) == pid || kill(pid, 0) != 0) {
    run.status = status;
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  for (const pollfd& output : outputs) {
    if (output.fd >= 0) close(output.fd);
  }
  return run;
}

TEST(DetachedFault, RunsOnRedirectedInputWithoutATerminal) {
  // Each byte of the input is one key, a code page 866 code.
  const std::string firstKeys = std::string(" ") + "\x98\xaa";  // SPACE, then "Шк"
  struct Case {
    const char* name;
    std::string input;
    InputKind kind;
  };
  const Case cases[] = {
      {"no input at all", "", InputKind::File},
      {"input ends in an exercise (file)", firstKeys, InputKind::File},
      {"input ends in an exercise (pipe)", firstKeys, InputKind::Pipe},
      {"ESC leaves through the farewell; the rest is never read", firstKeys + "\x1b" + "more",
       InputKind::Pipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DetachedRun run = RunDetached(c.input, c.kind);
    ASSERT_TRUE(run.status.has_value()) << "did not end by itself";
    EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 0)
        << "status " << *run.status;
    EXPECT_EQ(run.output, "") << "standard output is for the fatal error report only";
    EXPECT_EQ(run.errors, "");
  }
}

}  // namespace
}  // namespace klaviatura::testing
