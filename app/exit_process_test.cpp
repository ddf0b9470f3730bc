// The process's end: the exit-time destructors run unless a speaker thread may still
// be inside the sound library, and the status and buffered output get out either way.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/program.h"
#include "sound/backends/sound_library_threads.h"

namespace klaviatura {
namespace {

int writeEnd = -1;

void MarkExitHandlersRun() { [[maybe_unused]] const ssize_t written = write(writeEnd, "x", 1); }

struct Ending {
  int status = -1;
  bool exitHandlersRan = false;
  std::string output;
};

// Ends a child with ExitProcess(7), a sound library thread held or not, and tells how
// it ended: its status, whether its exit handlers ran, what it left in stdio's buffer.
Ending EndAChild(bool threadInLibrary) {
  int marks[2];
  int output[2];
  if (pipe(marks) != 0 || pipe(output) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(marks[0]);
    close(output[0]);
    writeEnd = marks[1];
    std::atexit(MarkExitHandlersRun);
    dup2(output[1], STDOUT_FILENO);
    std::optional<SoundLibraryThread> held;
    if (threadInLibrary) held.emplace();
    std::fputs("buffered", stdout);  // a pipe: fully buffered until flushed
    ExitProcess(7);
  }
  close(marks[1]);
  close(output[1]);
  Ending ending;
  char buffer[64];
  ssize_t got = 0;
  while ((got = read(output[0], buffer, sizeof buffer)) > 0)
    ending.output.append(buffer, static_cast<std::size_t>(got));
  ending.exitHandlersRan = read(marks[0], buffer, 1) == 1;
  close(marks[0]);
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
  return ending;
}

TEST(ExitProcess, SkipsExitHandlersOnlyWhileASoundLibraryThreadRuns) {
  for (const bool threadInLibrary : {false, true}) {
    SCOPED_TRACE(threadInLibrary ? "a thread in the sound library" : "none");
    const Ending ending = EndAChild(threadInLibrary);
    EXPECT_EQ(ending.status, 7);
    EXPECT_EQ(ending.output, "buffered");
    EXPECT_EQ(ending.exitHandlersRan, !threadInLibrary);
  }
}

}  // namespace
}  // namespace klaviatura
