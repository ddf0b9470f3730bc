// ListCursor: the one read position in the exercise list (exercise_list.h), 1..122,
// where 122 means past the last item. It starts at 1 and moves forward by exactly one
// item per read, whatever the item is; restart() is the only other way it changes.
//
// Reading with the cursor past the last item, and readNextNumber on an item that is
// not a decimal number, are the system's fatal error (RaiseIllegalFunctionCall with
// kExerciseModule). Neither arises in the trainer: it restarts the list as soon as it
// reads the list end marker, and reads numbers only from the 13 credit codes.
//
// Unlike the rest of the code, the reading operations have lower-case names: they are
// the names under which ProgramFlow, the oracle and the tests speak of reading the list.
#pragma once

#include "base/cp866_text.h"

namespace klaviatura {

class ListCursor {
 public:
  static constexpr int kPastEnd = 122;

  // The item at the cursor as text, exactly as stored: a credit code gives its digits
  // with no blank around them, a marker gives "Q" or "Q1".
  Cp866Text readNextText();
  // The item at the cursor read as a decimal number; a credit code gives its exact
  // whole value 0..255.
  float readNextNumber();
  // Back to position 1, the first credit code.
  void restart();

  int Position() const { return position_; }

 private:
  std::string_view TakeItem();

  int position_ = 1;
};

}  // namespace klaviatura
