// A teacher's own exercise list, read from the bytes of a plain UTF-8 text file.
//
// The file holds one exercise text per line. A line holding only "Q" ends a group
// (the group-end remark and the continue menu follow, as in the built-in list); the
// end of the file is the list's end (the list end marker "Q1" is implied). Lines that
// begin with "#" are comments; lines of blanks only are ignored; CR LF line ends and a
// leading byte-order mark are accepted.
//
// The list that the trainer reads keeps the built-in author credit codes first, so the
// title screen and every later pass of the list behave as with the built-in list:
//
//   1..13    the credit codes of the built-in list
//   14..     the teacher's texts and group end markers, in the file's order
//   last     the list end marker "Q1"
//
// Reading checks the whole file and gives every fault it finds, each with its line
// (0 for a fault of the whole file), in the order of the lines; a list comes out only
// when there is none. The bytes are all the reader sees: opening and reading the file
// is the caller's, and so is the size limit, which it applies before reading on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exercises/list_cursor.h"

namespace klaviatura {

// Larger files are refused unread: no teacher's list comes near it.
inline constexpr std::size_t kMaxExerciseFileBytes = std::size_t{1} << 20;
// Texts longer than this do not fit the workspace's target line.
inline constexpr int kMaxExerciseTextLength = 60;

struct ListFault {
  int line = 0;  // 1-based; 0 for the whole file
  std::string what;

  bool operator==(const ListFault&) const = default;
};

// "FILE:LINE: what", or "FILE: what" for a fault of the whole file.
std::string FormatListFault(std::string_view fileName, const ListFault& fault);

class TeacherList {
 public:
  // `texts` and markers in code page 866, in the file's order, without the credit codes
  // and the list end marker.
  explicit TeacherList(std::vector<std::string> items);
  TeacherList(const TeacherList&) = delete;
  TeacherList& operator=(const TeacherList&) = delete;
  // Moving keeps the views valid: the strings stay where the vector put them.
  TeacherList(TeacherList&&) = default;
  TeacherList& operator=(TeacherList&&) = default;

  // The whole list the cursor runs over, credit codes first and "Q1" last.
  ExerciseItems Items() const { return views_; }

  int TextCount() const { return textCount_; }
  // Groups closed by "Q", and the last one that the list's end closes.
  int GroupCount() const { return groupCount_; }
  int LongestText() const { return longestText_; }

 private:
  std::vector<std::string> items_;
  std::vector<std::string_view> views_;
  int textCount_ = 0;
  int groupCount_ = 0;
  int longestText_ = 0;
};

struct TeacherListReading {
  std::optional<TeacherList> list;
  std::vector<ListFault> faults;
};

TeacherListReading ReadTeacherList(std::string_view fileBytes);

// The one-line summary of a list that passed: "FILE: 12 texts in 2 groups, the longest
// 45 characters".
std::string SummariseTeacherList(std::string_view fileName, const TeacherList& list);

}  // namespace klaviatura
