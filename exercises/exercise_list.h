// ExerciseList: the trainer's whole content, a fixed, read-only table of 121 items at
// positions 1..121, each the exact code page 866 text that reading it returns.
//
//   1..13    the author credit as decimal character codes ("130", "46", ...)
//   14..120  102 exercise texts in six groups, each group closed by the group end
//            marker "Q" (positions 59, 74, 83, 94, 107)
//   121      the list end marker "Q1", the last item and the only one of its kind
//
// The table stores no kind for an item: the reader tells markers from texts by exact
// comparison, so no exercise text is "Q" or "Q1". Every exercise text is 3..60
// characters long, has no leading, trailing or doubled blank and uses only the blank,
// Latin and Russian letters, digits and ! % ( ) * + , - . / : < = > ? _
// The items are read in order through ListCursor (list_cursor.h).
#pragma once

#include <span>
#include <string_view>

namespace klaviatura {

inline constexpr int kExerciseListLength = 121;

inline constexpr std::string_view kGroupEndMarker = "Q";
inline constexpr std::string_view kListEndMarker = "Q1";

// The item at position p is ExerciseList()[p - 1]; the views stay valid for the run.
std::span<const std::string_view, kExerciseListLength> ExerciseList();

}  // namespace klaviatura
