/*
 * Serves list items one by one through a single step that checks the bound and advances, so text
 * and number reads share one position and differ only in what they make of the item.
 */
#include "exercises/list_cursor.h"

#include <charconv>
#include <system_error>

#include "base/fatal_error.h"
#include "exercises/exercise_list.h"

namespace klaviatura {

namespace {

bool StartsLikeNumber(std::string_view item) {
  if (item.empty()) return false;
  const char first = item.front();
  return (first >= '0' && first <= '9') || first == '-' || first == '.';
}

}  // namespace

ListCursor::ListCursor() : ListCursor(ExerciseList()) {}

std::string_view ListCursor::TakeItem() {
  // Checked before the increment, so a read past the end leaves the position as it was.
  if (position_ >= PastEnd()) RaiseIllegalFunctionCall(kExerciseModule);
  return items_[static_cast<std::size_t>(position_++ - 1)];
}

Cp866Text ListCursor::readNextText() { return Cp866Text(TakeItem()); }

float ListCursor::readNextNumber() {
  const std::string_view item = TakeItem();
  // from_chars alone would also take "inf" and "nan", which are words, not numbers.
  if (!StartsLikeNumber(item)) RaiseIllegalFunctionCall(kExerciseModule);
  float value = 0.0F;
  const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
  // A number must use up the item: "12ab" parses as 12 but stops at the a.
  if (error != std::errc() || end != item.data() + item.size()) {
    RaiseIllegalFunctionCall(kExerciseModule);
  }
  return value;
}

void ListCursor::restart() { position_ = restartPosition_; }

}  // namespace klaviatura
