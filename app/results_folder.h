// The class folder of --results: each session leaves one file of its own there, whole
// or not at all, so that any number of accounts on any number of machines can share
// one folder (on a file server too): no appends, no locks.
//
// Before the lesson the folder is opened (refused unless it is a folder the program
// can write into) and a hidden temporary file is made in it with O_EXCL. At the end
// the session is written into that file, flushed to disk, and the file is given its
// own name, made from the pupil, the machine and the start: "Иванов_Пётр_pc07_
// 2026-12-22_10-15-03.jsonl", with "-2", "-3"... when that name is taken. The rename
// never replaces a file (renameat2 RENAME_NOREPLACE; where the file system lacks it, a
// hard link; where it lacks those too, a name with the process's id in it).
//
// In a folder with the set-group-ID bit (a class's folder owned by the teacher's
// group) the file belongs to that group and is made readable and writable by it.
//
// Publish uses async-signal-safe calls only, so a session ended by a signal is saved
// as well.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "trainer/session_report.h"

namespace klaviatura {

inline constexpr std::string_view kResultsFileSuffix = ".jsonl";

class ResultsFolder {
 public:
  // `nameBase` is the file's name without the suffix, as ResultsFileName gives it.
  ResultsFolder(const std::string& path, std::string nameBase);
  ~ResultsFolder();
  ResultsFolder(const ResultsFolder&) = delete;
  ResultsFolder& operator=(const ResultsFolder&) = delete;

  // Why the folder cannot take the session, as one line for a teacher; empty when it can.
  const std::string& Problem() const { return problem_; }

  // Async-signal-safe: writes the pieces, one after the other, and gives the file its
  // name; once. 0, or the errno of the failure.
  int Publish(std::span<const std::string_view> pieces);

 private:
  bool Rename(const char* name, int mode);

  int folderFd_ = -1;
  int fd_ = -1;
  std::string temporaryName_;
  std::string nameBase_;
  std::string problem_;
};

// The file name, without its suffix, for a session of `pupil` on `machine` started
// at `start`: each of them with every character that a file server or a shell could
// stumble on (blanks, slashes, controls, quotes, ...) made "_", and at most 60 bytes.
std::string ResultsFileName(std::string_view pupil, std::string_view machine,
                            const CalendarTime& start);

}  // namespace klaviatura
