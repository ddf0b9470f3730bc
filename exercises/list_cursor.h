// ListCursor: the one read position in an exercise list, 1..N+1 for a list of N items,
// where N+1 means past the last item. The list is the built-in one (exercise_list.h)
// unless a teacher's list is given (teacher_list.h); either ends with the list end
// marker. It starts at 1 and moves forward by exactly one item per read, whatever the
// item is; restart() is the only other way it changes. restart() puts it back to 1, or,
// for a teacher's list, to the teacher's first text after the credit codes.
//
// Reading with the cursor past the last item, and readNextNumber on an item that is
// not a decimal number, are the system's fatal error (RaiseIllegalFunctionCall with
// kExerciseModule). Neither arises in the trainer: it restarts the list as soon as it
// reads the list end marker, and reads numbers only from the 13 credit codes.
//
// Unlike the rest of the code, the reading operations have lower-case names: they are
// the names under which ProgramFlow, the oracle and the tests speak of reading the list.
#pragma once

#include <span>
#include <string_view>

#include "base/cp866_text.h"

namespace klaviatura {

// The items of a list, in order; the views must outlive every cursor over them.
using ExerciseItems = std::span<const std::string_view>;

class ListCursor {
 public:
  // Past the last item of the built-in list.
  static constexpr int kPastEnd = 122;

  ListCursor();
  explicit ListCursor(ExerciseItems items, int restartPosition = 1)
      : items_(items), restartPosition_(restartPosition) {}

  // The item at the cursor as text, exactly as stored: a credit code gives its digits
  // with no blank around them, a marker gives "Q" or "Q1".
  Cp866Text readNextText();
  // The item at the cursor read as a decimal number; a credit code gives its exact
  // whole value 0..255.
  float readNextNumber();
  // Back to position 1, the first credit code, or to the restart position given.
  void restart();

  int Position() const { return position_; }
  int PastEnd() const { return static_cast<int>(items_.size()) + 1; }

 private:
  std::string_view TakeItem();

  ExerciseItems items_;
  int restartPosition_ = 1;
  int position_ = 1;
};

}  // namespace klaviatura
