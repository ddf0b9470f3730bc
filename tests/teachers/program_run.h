// The program run to its end with no terminal: standard input from /dev/null, its
// standard output and standard error caught apart, its exit status.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace klaviatura {

struct ProgramRun {
  std::string output;
  std::string errors;
  std::optional<int> exitStatus;  // nothing when it did not exit normally
  bool killed = false;            // silent and still running after a minute, and killed
};

// An account to run the program as (the test runs as root), with its groups.
struct RunAccount {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// How the program is run beyond its arguments: standard input from a file instead of
// /dev/null, another account, NAME=VALUE entries set over the test's own environment
// (NAME= alone removes NAME).
struct RunSetup {
  std::optional<std::string> inputPath;
  std::optional<RunAccount> account;
  std::vector<std::string> environment;
};

// Runs `arguments` (the program first). `outputPath` replaces the output pipe with a
// file opened for writing (such as /dev/full) when given.
ProgramRun RunToEnd(const std::vector<std::string>& arguments,
                    const std::optional<std::string>& outputPath = std::nullopt,
                    const RunSetup& setup = {});

// The same with `environment`'s NAME=VALUE entries set over the test's own environment
// (NAME= alone removes NAME).
ProgramRun RunToEndWith(const std::vector<std::string>& environment,
                        const std::vector<std::string>& arguments);

// A file in a fresh temporary folder that is removed with it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The path of `name` in the folder, written with `content`.
  std::string Write(const std::string& name, const std::string& content) const;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Folder() const { return path_; }
  static std::string Read(const std::string& path);

 private:
  std::string path_;
};

}  // namespace klaviatura
