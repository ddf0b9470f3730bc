// Where the Console's keys come from: the terminal's keyboard in the program, a script
// of timed keys in tests. The source keeps every key typed, in order, until it is
// taken; nothing flushes it.
#pragma once

#include "console/core/key_string.h"

namespace klaviatura {

// Thrown by a key source whose input has ended for good (standard input redirected
// from a file or a pipe, and exhausted): the program ends at once, as at its normal
// end, without the farewell.
struct InputExhausted {};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The oldest waiting key, or the empty KeyString when none is waiting. Returns at
  // once when a key waits; with none it may wait for one, to spare the CPU, and
  // returns the empty key when a signal ends the wait.
  virtual KeyString NextKey() = 0;
  // Stops taking input in the background, so that another reader may take the next
  // key from the input itself (the fatal report's wait for one key).
  virtual void StopReading() {}
};

}  // namespace klaviatura
