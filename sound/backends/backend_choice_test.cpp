#include "sound/backends/backend_choice.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace klaviatura {
namespace {

constexpr auto kAbsent = SocketAnswer::Absent;
constexpr auto kRefused = SocketAnswer::Refused;
constexpr auto kAccepted = SocketAnswer::Accepted;

TEST(BackendChoice, PipeWireThenAlsaUnlessForcedOrNamed) {
  struct Row {
    const char* what;
    SoundSetting setting;
    BackendChoice expected;
  };
  const Row rows[] = {
      {"nothing there", {"", "", kAbsent}, {SoundBackend::Alsa, "default"}},
      {"PipeWire", {"", "", kAccepted}, {SoundBackend::PipeWire, "default"}},
      // Also where a PulseAudio server answers: ALSA's pulse plugin, not a stream of
      // the program's own.
      {"a stale PipeWire socket", {"", "", kRefused}, {SoundBackend::Alsa, "default"}},
      {"AUDIODEV names a device", {"", "hw:1", kAccepted}, {SoundBackend::Alsa, "hw:1"}},
      {"AUDIODEV=default", {"", "default", kAccepted}, {SoundBackend::Alsa, "default"}},
      {"AUDIODEV=null", {"", "null", kAccepted}, {SoundBackend::None, "null"}},
      {"forced pulse", {"pulse", "", kAccepted}, {SoundBackend::Pulse, "default"}},
      {"forced pulse, no PipeWire", {"pulse", "", kAbsent}, {SoundBackend::Pulse, "default"}},
      {"forced pipewire", {"pipewire", "", kAbsent}, {SoundBackend::PipeWire, "default"}},
      {"forced alsa", {"alsa", "", kAccepted}, {SoundBackend::Alsa, "default"}},
      {"forced alsa on a named device", {"alsa", "null", kAccepted}, {SoundBackend::Alsa, "null"}},
      {"forced none", {"none", "", kAccepted}, {SoundBackend::None, "default"}},
      {"forced over AUDIODEV", {"pipewire", "hw:0", kAbsent}, {SoundBackend::PipeWire, "hw:0"}},
      {"an unknown value is ignored", {"oss", "", kAbsent}, {SoundBackend::Alsa, "default"}},
      {"the value is exact", {"Pulse", "", kAccepted}, {SoundBackend::PipeWire, "default"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ChooseBackend(row.setting), row.expected);
  }
}

// A folder standing for the session's runtime folder, with sockets that listen or
// are left behind by a server that has gone.
class SessionFolder {
 public:
  SessionFolder() {
    char pattern[] = "/tmp/klaviatura-session-XXXXXX";
    path_ = mkdtemp(pattern);
    std::filesystem::create_directory(path_ / "pulse");
  }
  ~SessionFolder() {
    for (const int descriptor : listening_) close(descriptor);
    std::filesystem::remove_all(path_);
  }
  SessionFolder(const SessionFolder&) = delete;
  SessionFolder& operator=(const SessionFolder&) = delete;

  // A socket at `name`; one that does not listen is a stale one.
  void Socket(const std::string& name, bool listening) {
    const std::string at = (path_ / name).string();
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (listening) {
      ASSERT_EQ(listen(descriptor, 4), 0);
      listening_.push_back(descriptor);
    } else {
      close(descriptor);
    }
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  std::vector<int> listening_;
};

// What the session offers, as SessionSoundSetting finds it in a runtime folder.
TEST(BackendChoice, SessionSettingTriesPipeWiresSocketOnlyWhenItMatters) {
  struct Row {
    const char* what;
    int pipeWire;  // 0 absent, 1 stale, 2 listening
    int pulse;
    const char* forced;
    const char* audiodev;
    SocketAnswer pipeWireAnswer;
    SoundBackend chosen;
  };
  const Row rows[] = {
      {"no sockets", 0, 0, nullptr, nullptr, kAbsent, SoundBackend::Alsa},
      {"PipeWire listening", 2, 2, nullptr, nullptr, kAccepted, SoundBackend::PipeWire},
      {"PipeWire stale, pulse listening", 1, 2, nullptr, nullptr, kRefused, SoundBackend::Alsa},
      {"PulseAudio listening", 0, 2, nullptr, nullptr, kAbsent, SoundBackend::Alsa},
      {"PulseAudio listening, forced pulse", 0, 2, "pulse", nullptr, kAbsent, SoundBackend::Pulse},
      {"forced: nothing tried", 2, 2, "alsa", nullptr, kAbsent, SoundBackend::Alsa},
      {"AUDIODEV: nothing tried", 2, 2, nullptr, "hw:0", kAbsent, SoundBackend::Alsa},
  };
  const char* names[] = {"XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE",
                         "PULSE_SERVER",    "PULSE_RUNTIME_PATH",   "KLAVIATURA_SOUND",
                         "AUDIODEV"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : names) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SessionFolder folder;
    if (row.pipeWire != 0) folder.Socket("pipewire-0", row.pipeWire == 2);
    if (row.pulse != 0) folder.Socket("pulse/native", row.pulse == 2);
    setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    if (row.forced != nullptr) setenv("KLAVIATURA_SOUND", row.forced, 1);
    if (row.audiodev != nullptr) setenv("AUDIODEV", row.audiodev, 1);
    const SoundSetting setting = SessionSoundSetting();
    EXPECT_EQ(setting.pipeWire, row.pipeWireAnswer);
    EXPECT_EQ(ChooseBackend(setting).backend, row.chosen);
    EXPECT_EQ(setting.forced, row.forced == nullptr ? "" : row.forced);
    EXPECT_EQ(setting.alsaDevice, row.audiodev == nullptr ? "" : row.audiodev);
    for (const char* name : names) unsetenv(name);
  }
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace klaviatura
