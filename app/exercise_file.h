// A teacher's exercise file, read whole before anything is drawn: the list, or every
// fault as a "FILE:LINE: what is wrong" line for standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exercises/teacher_list.h"

namespace klaviatura {

// The exit status of a run stopped by a bad list (as for a bad command line).
inline constexpr int kBadExerciseFileStatus = 2;

struct ExerciseFile {
  std::optional<TeacherList> list;
  std::vector<std::string> faults;
};

// Refuses what cannot be read, a directory and a file larger than
// kMaxExerciseFileBytes before reading it; then checks the bytes.
ExerciseFile LoadExerciseFile(const std::string& path);

// Each fault on its own line of standard error.
void PrintFaults(const ExerciseFile& file);

// --check-exercises: the summary line on standard output and status 0, or the faults
// on standard error and kBadExerciseFileStatus.
int CheckExerciseFile(const std::string& path);

}  // namespace klaviatura
