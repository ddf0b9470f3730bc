// Standard input, output and error as the program found them. A descriptor among 0, 1
// and 2 that was closed at start is reserved on /dev/null first, before anything else
// is opened, so that none of the program's own descriptors (the terminal, an eventfd)
// is ever taken for one of them and read or written as standard input or output.
// Which were closed is remembered: a closed standard input is not a redirected one,
// the keys then come from the controlling terminal.
#pragma once

namespace klaviatura {

struct ClosedStandardDescriptors {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Call once, first thing at start.
ClosedStandardDescriptors ReserveClosedStandardDescriptors();

}  // namespace klaviatura
