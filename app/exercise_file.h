// A teacher's exercise file, read whole before anything is drawn: the list, and what the
// checker says about it, each as a "FILE:LINE: what" line in the teacher's language.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exercises/teacher_list.h"

namespace klaviatura {

// The exit status of a run stopped by a bad list (as for a bad command line).
inline constexpr int kBadExerciseFileStatus = 2;

struct ExerciseFile {
  std::optional<TeacherList> list;
  // The notes, and the faults that keep the list out, in the order of the lines,
  // translated.
  std::vector<std::string> messages;
};

// Refuses at once, unread, whatever is not a regular file (a directory, a FIFO, a
// device: opened without waiting, so a FIFO with no writer cannot hold the program)
// and a file larger than kMaxExerciseFileBytes; then checks the bytes.
ExerciseFile LoadExerciseFile(const std::string& path);

// Each message on its own line of standard error.
void PrintFaults(const ExerciseFile& file);

// --check-exercises: the notes and the summary line on standard output and status 0, or
// the notes and faults on standard error and kBadExerciseFileStatus.
int CheckExerciseFile(const std::string& path);

// One message of the checker as the teacher reads it: "FILE:LINE: what", "FILE: what"
// for the whole file, a note's text in its frame; translated.
std::string FormatListMessage(std::string_view shownPath, const ListMessage& message);

// The one-line summary of a list that passed: "FILE: 12 texts in 2 groups, the longest
// 45 characters", translated.
std::string SummariseTeacherList(std::string_view shownPath, const TeacherList& list);

}  // namespace klaviatura
