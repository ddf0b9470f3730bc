// Waiting for and reading input on a file descriptor without changing its flags: the
// descriptor (the terminal, or a redirected standard input) is shared with the shell
// and other programs, so it is never switched to non-blocking; poll() says when a
// read will not block, and only then is it read.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace klaviatura {

enum class InputWait : unsigned char {
  kReady,  // a read will not block: there are bytes, or the input has ended
  kTimedOut,
  kInterrupted,  // a signal came (a terminal resize, a stop and continue)
};

// Waits at most `timeout` (zero: only looks; none: without a time-out) for `fd` to be
// readable.
InputWait WaitForInput(int fd, std::optional<std::chrono::milliseconds> timeout);

enum class InputRead : unsigned char {
  kBytes,    // at least one byte was appended
  kNothing,  // none for now (interrupted, or nothing there after all)
  kEnded,    // end of input, a hung-up terminal or an unreadable descriptor
};

// One read of at most `limit` bytes appended to `bytes`; call it when WaitForInput
// said kReady.
InputRead ReadInput(int fd, std::string& bytes, std::size_t limit);

}  // namespace klaviatura
