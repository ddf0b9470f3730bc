// Every wait for the pupil is a loop over PollKey, which never waits itself: the
// first key string that is not empty ends it. Keys typed earlier come first, in order.
#pragma once

#include "console/core/console.h"
#include "console/core/key_string.h"

namespace klaviatura {

inline KeyString WaitForKey(Console& console) {
  KeyString key;
  while (key.Empty()) key = console.PollKey();
  return key;
}

}  // namespace klaviatura
