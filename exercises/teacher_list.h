// A teacher's own exercise list, read from the bytes of a plain text file.
//
// The file holds one exercise text per line. A line holding only "Q" ends a group
// (the group-end remark and the continue menu follow, as in the built-in list); the
// end of the file is the list's end (the list end marker "Q1" is implied), and a "Q"
// after the last text is that end too, so the menu comes once. Lines that begin with
// "#" are comments; lines of blanks only (no-break spaces too) are ignored; CR LF line
// ends and DOS's end-of-file mark (Ctrl+Z) after the last line are accepted.
//
// The file may be in UTF-8 (with or without a byte-order mark), UTF-16 with its mark,
// Windows-1251 or code page 866 (list_encoding.h says how it is told); a note names
// the encoding when it is not UTF-8. Each line is then read as a pupil would type it:
//   - a letter written as a base letter and a combining mark is composed (NFC), so
//     "е" + U+0308 is "ё";
//   - typographic characters that editors such as Word put in are replaced by what
//     the keyboard types: « » „ " " to ", ‘ ’ to ', — – − to -, … to ..., a no-break
//     or thin space to a blank, and a soft hyphen is left out;
//   - what is left must be typed on the Russian or the US keyboard: the blank, the
//     printable ASCII characters, А..я, Ё, ё and №.
// Each replacement is a note; a character no keyboard types is a fault.
//
// The list the trainer reads keeps the built-in author credit codes first, for the
// title screen, which reads them as numbers. When the list starts again it starts
// from the teacher's first text (RestartPosition):
//
//   1..13    the credit codes of the built-in list, read once by the title
//   14..     the teacher's texts and group end markers, in the file's order
//   last     the list end marker "Q1"
//
// Reading checks the whole file and gives every fault and note it finds, each with its
// line (0 for the whole file), in the order of the lines; a list comes out only when
// there is no fault. The bytes are all the reader sees: opening and reading the file
// is the caller's, and so is the size limit, which it applies before reading on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exercises/list_cursor.h"
#include "exercises/list_encoding.h"
#include "exercises/list_message.h"

namespace klaviatura {

// Larger files are refused unread: no teacher's list comes near it.
inline constexpr std::size_t kMaxExerciseFileBytes = std::size_t{1} << 20;
// Texts longer than this do not fit the workspace's target line.
inline constexpr int kMaxExerciseTextLength = 60;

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
  // Where the list starts again after its end: the teacher's first text.
  static constexpr int RestartPosition() { return 14; }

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
  // The encoding the file was read in; nothing when none fits.
  std::optional<ListEncoding> encoding;
  // Faults and notes in the order of the lines, the whole file's first.
  std::vector<ListMessage> messages;

  bool HasFaults() const;
};

TeacherListReading ReadTeacherList(std::string_view fileBytes);

}  // namespace klaviatura
