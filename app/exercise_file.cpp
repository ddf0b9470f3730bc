#include "app/exercise_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/command_line_output.h"
#include "base/teacher_language.h"

namespace klaviatura {

namespace {

ExerciseFile FileFault(const std::string& path, const std::string& what) {
  ExerciseFile file;
  file.faults.push_back(FormatListFault(EscapeControlCharacters(path), {0, what}));
  return file;
}

std::string CannotRead(int error) { return std::string("cannot be read: ") + std::strerror(error); }

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

ExerciseFile LoadExerciseFile(const std::string& path) {
  const OpenFile opened(path);
  if (opened.Fd() < 0) return FileFault(path, CannotRead(errno));
  struct stat status {};
  if (fstat(opened.Fd(), &status) != 0) return FileFault(path, CannotRead(errno));
  if (S_ISDIR(status.st_mode)) return FileFault(path, "is a directory, not a file");
  const std::string tooLarge = "is larger than 1 MiB; an exercise list is far smaller";
  if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) > kMaxExerciseFileBytes) {
    return FileFault(path, tooLarge);
  }
  // A pipe or a device has no size to ask: read one byte past the limit to tell.
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(opened.Fd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileFault(path, CannotRead(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > kMaxExerciseFileBytes) return FileFault(path, tooLarge);
  }
  TeacherListReading reading = ReadTeacherList(bytes);
  ExerciseFile file;
  file.list = std::move(reading.list);
  const std::string shownPath = EscapeControlCharacters(path);
  for (const ListFault& fault : reading.faults)
    file.faults.push_back(FormatListFault(shownPath, fault));
  return file;
}

void PrintFaults(const ExerciseFile& file) {
  for (const std::string& fault : file.faults) std::fprintf(stderr, "%s\n", fault.c_str());
}

int CheckExerciseFile(const std::string& path) {
  const ExerciseFile file = LoadExerciseFile(path);
  if (!file.list) {
    PrintFaults(file);
    return kBadExerciseFileStatus;
  }
  const std::string summary =
      SummariseTeacherList(EscapeControlCharacters(path), *file.list) + "\n";
  return WriteStandardOutput(summary, N_("summary")) ? 0 : 1;
}

}  // namespace klaviatura
