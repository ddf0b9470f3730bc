// A program run in a pseudo-terminal the way an interactive shell runs it: the
// terminal is the program's controlling terminal, the program has a process group of
// its own that is the terminal's foreground group, and a small session leader waits
// for it (so a stop signal really stops it, as it does under a shell). Tests and
// benchmarks write keys into the terminal, read what the program draws (fed to a
// TerminalEmulator as it arrives, with the emulator's replies written back), resize
// the terminal, send signals and read the program's figures from /proc.
//
// Every wait takes a time-out, so a program that hangs fails a test instead of
// blocking it. Destroying a PtyProcess kills a program that is still running.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/pty/process_statistics.h"
#include "tests/pty/terminal_emulator.h"

namespace klaviatura {

using SteadyClock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

struct PtyOptions {
  std::vector<std::string> arguments;  // the program first
  PtySize size{};
  // Added to a small clean environment (TERM=xterm-256color, LANG=C.UTF-8, PATH, HOME),
  // whose variable of the same name it replaces.
  std::vector<std::string> environment;
  // Whether the terminal answers the program's queries (false: a terminal, or a link,
  // that never answers; the test may write answers itself).
  bool answers = true;
};

class PtyProcess {
 public:
  // `typedBeforeStart`: keys typed before the program starts, which the terminal takes
  // in its own (cooked) mode as a shell leaves it, an Enter among them becoming a line
  // feed. Throws std::runtime_error.
  explicit PtyProcess(const PtyOptions& options, std::string_view typedBeforeStart = {});
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t Pid() const { return pid_; }
  TerminalEmulator& Screen() { return screen_; }
  // Every byte the program has written so far.
  const std::string& Output() const { return output_; }

  // Writes all of `bytes` as typed keys, reading the program's output meanwhile so
  // that neither side blocks the other. False if not all was taken within `timeout`.
  bool Write(std::string_view bytes, Milliseconds timeout = Milliseconds{10000});

  // Waits up to `timeout` for output, or for the program to end, and reads what is
  // there; the number of bytes.
  std::size_t ReadOnce(Milliseconds timeout);
  // Reads until `done()` holds (checked after every read) or `timeout` passes. Once the
  // program has ended, what it wrote last is read before `done()` is asked a last time.
  template <typename Predicate>
  bool ReadUntil(Predicate done, Milliseconds timeout = Milliseconds{10000}) {
    const auto deadline = SteadyClock::now() + timeout;
    while (!done()) {
      const auto left = std::chrono::duration_cast<Milliseconds>(deadline - SteadyClock::now());
      if (left.count() <= 0) return false;
      if (ReadOnce(left) == 0 && !Alive()) {
        while (ReadOnce(Milliseconds{20}) > 0) {
        }
        return done();
      }
    }
    return true;
  }
  // Reads until no byte has come for `quiet`, or `timeout` passes; bytes read.
  std::size_t ReadUntilQuiet(Milliseconds quiet, Milliseconds timeout = Milliseconds{10000});

  // Changes the terminal's size (the program gets SIGWINCH) and the emulator's.
  void Resize(PtySize size);
  void Signal(int signal);

  // Whether the program has not yet ended (it may be stopped).
  bool Alive();
  // Whether the program is stopped (state T in /proc).
  bool Stopped() const;
  // The program's wait status once it has ended, reading its last output meanwhile;
  // nothing if it is still running after `timeout`.
  std::optional<int> WaitForExit(Milliseconds timeout = Milliseconds{10000});

  // The terminal's settings as the program sees them, and as they were before it
  // started (a new terminal's defaults, as a shell leaves them).
  termios TerminalSettings() const;
  const termios& InitialTerminalSettings() const { return initialSettings_; }
  // How many bytes the terminal holds that no program has read: what a shell after
  // the program would read as typed.
  std::size_t UnreadInput() const;
  ProcessStatistics Statistics() const { return ReadProcessStatistics(pid_); }

  // The terminal stops taking the program's output, as a terminal told to stop (^S
  // under flow control) does: the program's writes wait until ResumeOutput.
  void StopOutput();
  void ResumeOutput();
  // The number of the system call the program's main thread waits in (from /proc),
  // -1 while it runs or when it cannot be read.
  long MainThreadSystemCall() const;
  // How many bytes the program's thread called `name` has read so far (its rchar, as
  // /proc counts it), looked for in the program and in the programs it started (as a
  // shell running it does); nothing while there is no such thread.
  std::optional<long long> BytesReadByThread(std::string_view name) const;

 private:
  void Consume(const char* bytes, std::size_t count);
  void CollectStatus(Milliseconds timeout);

  int master_ = -1;
  int slave_ = -1;
  int statusPipe_ = -1;  // the session leader reports the program's pid, then its status
  pid_t leader_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool answers_ = true;
  termios initialSettings_{};
  TerminalEmulator screen_;
  std::string output_;
};

// Whether two terminal settings are the same in every field a program can change.
bool SameTerminalSettings(const termios& a, const termios& b);
// The settings as text, flag words and control characters, for failure messages.
std::string DescribeTerminalSettings(const termios& settings);

}  // namespace klaviatura
