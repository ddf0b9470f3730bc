/*
 * Checks which layout SessionLayout picks by laying out a temporary folder with real sockets and
 * one plain file, then asking for each row of a table. A row gives three environment variables
 * their values through ScopedVariable guards, which live for one pass of the loop, so no row sees
 * what another one set.
 */
#include "sound/backends/alsa_output.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace klaviatura {
namespace {

// Sets an environment variable for the life of the object, then puts back what was.
class ScopedVariable {
 public:
  // An empty value removes the variable, so a table row can express "not set" with "". The old
  // value is copied before the change, because setenv and unsetenv may invalidate the pointer
  // getenv gave. Only the pointer to the name is kept, so the name must outlive the object; a
  // literal does.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  }
  ~ScopedVariable() {
    // A variable that was set to an empty string comes back empty, while one that was missing is
    // removed again.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A listening-free socket bound at `path`; the descriptor is closed, the file stays.
bool MakeSocket(const std::string& path) {
  const int made = socket(AF_UNIX, SOCK_STREAM, 0);
  if (made < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and its last byte is never written, so the path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const bool bound = bind(made, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(made);
  return bound;
}

bool IsPipeWireLayout(const PeriodLayout& layout) {
  return layout.bufferTime == kPipeWireLayout.bufferTime &&
         layout.periods == kPipeWireLayout.periods;
}

// The longer buffer goes to a session whose runtime folder holds PipeWire's socket,
// and only there.
TEST(SessionLayout, TheLongerBufferOnlyWherePipeWireServes) {
  char pattern[] = "/tmp/klaviatura-layout-XXXXXX";
  // mkdtemp replaces the X's in place, so the pattern is a writable array and is copied to a
  // string only afterwards.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string other = folder + "/other";
  std::filesystem::create_directory(other);
  ASSERT_TRUE(MakeSocket(folder + "/pipewire-0"));
  ASSERT_TRUE(MakeSocket(other + "/named-remote"));
  std::ofstream(other + "/pipewire-0") << "not a socket";

  struct Row {
    const char* name;
    std::string runtime;
    std::string pipeWireRuntime;
    std::string remote;
    bool pipeWire;
  };
  // folder + "/none" is never created, so it stands for a runtime folder without any socket.
  const Row rows[] = {
      {"the session's folder holds the socket", folder, "", "", true},
      {"no runtime folder at all", "", "", "", false},
      {"a folder without the socket (PulseAudio alone)", folder + "/none", "", "", false},
      {"a plain file where the socket would be", other, "", "", false},
      {"PipeWire's own folder comes first", folder + "/none", folder, "", true},
      {"a remote of another name", other, "", "named-remote", true},
      {"a remote that is not there", folder, "", "missing", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", row.runtime);
    const ScopedVariable pipeWireRuntime("PIPEWIRE_RUNTIME_DIR", row.pipeWireRuntime);
    const ScopedVariable remote("PIPEWIRE_REMOTE", row.remote);
    EXPECT_EQ(IsPipeWireLayout(SessionLayout()), row.pipeWire);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace klaviatura
