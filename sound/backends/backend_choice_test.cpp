/*
 * Checks the backend choice in two stages: first the pure rules, fed with hand-made settings, then
 * the look at the session that produces such settings. The second stage builds a temporary runtime
 * folder with real Unix sockets, points the environment at it, and passes what SessionSoundSetting
 * returns on to ChooseBackend. Environment variables belong to the whole process, so that test
 * clears the ones it uses before its first row and after each row, and puts the caller's values
 * back at the end.
 */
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

TEST(BackendChoice, PipeWireThenPulseAudioThenAlsaUnlessForcedOrNamed) {
  struct Row {
    // Names the row in a failure's trace; it takes no part in the choice.
    const char* what;
    SoundSetting setting;
    BackendChoice expected;
  };
  // Each setting lists forced, alsaDevice, pipeWire and pulse in that order. The expected device
  // follows AUDIODEV even where the backend is not ALSA: forced "pipewire" with "hw:0" gives
  // PipeWire and still carries "hw:0".
  const Row rows[] = {
      {"nothing there", {"", "", kAbsent, kAbsent}, {SoundBackend::Alsa, "default"}},
      {"PipeWire", {"", "", kAccepted, kAbsent}, {SoundBackend::PipeWire, "default"}},
      {"PipeWire and its pulse server",
       {"", "", kAccepted, kAccepted},
       {SoundBackend::PipeWire, "default"}},
      {"PulseAudio", {"", "", kAbsent, kAccepted}, {SoundBackend::Pulse, "default"}},
      {"a stale PipeWire socket", {"", "", kRefused, kAbsent}, {SoundBackend::Alsa, "default"}},
      {"a stale PipeWire socket, PulseAudio",
       {"", "", kRefused, kAccepted},
       {SoundBackend::Pulse, "default"}},
      {"a stale PulseAudio socket", {"", "", kAbsent, kRefused}, {SoundBackend::Alsa, "default"}},
      {"AUDIODEV names a device", {"", "hw:1", kAccepted, kAccepted}, {SoundBackend::Alsa, "hw:1"}},
      {"AUDIODEV=default", {"", "default", kAccepted, kAccepted}, {SoundBackend::Alsa, "default"}},
      {"AUDIODEV=null", {"", "null", kAccepted, kAccepted}, {SoundBackend::None, "null"}},
      {"forced pulse", {"pulse", "", kAccepted, kAbsent}, {SoundBackend::Pulse, "default"}},
      {"forced pulse, no server",
       {"pulse", "", kAbsent, kAbsent},
       {SoundBackend::Pulse, "default"}},
      {"forced pipewire",
       {"pipewire", "", kAbsent, kAccepted},
       {SoundBackend::PipeWire, "default"}},
      {"forced alsa", {"alsa", "", kAccepted, kAccepted}, {SoundBackend::Alsa, "default"}},
      {"forced alsa on a named device",
       {"alsa", "null", kAccepted, kAccepted},
       {SoundBackend::Alsa, "null"}},
      {"forced none", {"none", "", kAccepted, kAccepted}, {SoundBackend::None, "default"}},
      {"forced over AUDIODEV",
       {"pipewire", "hw:0", kAbsent, kAbsent},
       {SoundBackend::PipeWire, "hw:0"}},
      {"an unknown value is ignored",
       {"oss", "", kAbsent, kAbsent},
       {SoundBackend::Alsa, "default"}},
      {"the value is exact",
       {"Pulse", "", kAccepted, kAbsent},
       {SoundBackend::PipeWire, "default"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Compares backend and device together, so a right backend with a wrong device fails too.
    EXPECT_EQ(ChooseBackend(row.setting), row.expected);
  }
}

// A folder standing for the session's runtime folder, with sockets that listen or
// are left behind by a server that has gone.
class SessionFolder {
 public:
  SessionFolder() {
    // mkdtemp writes the final name over the six X's, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/klaviatura-session-XXXXXX";
    path_ = mkdtemp(pattern);
    // bind does not create folders, so "pulse" must exist before a socket can be made at
    // "pulse/native".
    std::filesystem::create_directory(path_ / "pulse");
  }
  ~SessionFolder() {
    for (const int descriptor : listening_) close(descriptor);
    std::filesystem::remove_all(path_);
  }
  // A copy would close the same descriptors and remove the same folder a second time.
  SessionFolder(const SessionFolder&) = delete;
  SessionFolder& operator=(const SessionFolder&) = delete;

  // A socket at `name`; one that does not listen is a stale one.
  void Socket(const std::string& name, bool listening) {
    const std::string at = (path_ / name).string();
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed above and the copy leaves out the last byte, so the path stays
    // terminated even at full length.
    std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
    // A failed assertion returns from this helper only; the calling test runs on, already marked
    // as failed.
    ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (listening) {
      // Nobody accepts here: the kernel completes a connection into the backlog, which is enough
      // for the socket to count as taking one.
      ASSERT_EQ(listen(descriptor, 4), 0);
      // The descriptor stays open until the folder goes, since closing it would turn the socket
      // into a stale one.
      listening_.push_back(descriptor);
    } else {
      // Closing does not remove the name from the folder, so a connection finds the socket file
      // but is refused.
      close(descriptor);
    }
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  std::vector<int> listening_;
};

// What the session offers, as SessionSoundSetting finds it in a runtime folder.
TEST(BackendChoice, SessionSettingTriesEachSocketOnlyWhenItMatters) {
  struct Row {
    const char* what;
    int pipeWire;  // 0 absent, 1 stale, 2 listening
    int pulse;
    const char* forced;
    const char* audiodev;
    // PULSE_SERVER, or PULSE_RUNTIME_PATH when it begins with '+' (the rest of it
    // in the session's folder); "@" stands for the session's folder.
    const char* pulseServer;
    // The answers expected in the setting, which differ from the sockets present where one is not
    // tried: with both listening, PipeWire accepts and pulse stays Absent.
    SocketAnswer pipeWireAnswer;
    SocketAnswer pulseAnswer;
    SoundBackend chosen;
  };
  // The "tcp:" row expects Accepted with no socket at all, because a server elsewhere is left to
  // the library.
  const Row rows[] = {
      {"no sockets", 0, 0, nullptr, nullptr, nullptr, kAbsent, kAbsent, SoundBackend::Alsa},
      {"PipeWire listening", 2, 2, nullptr, nullptr, nullptr, kAccepted, kAbsent,
       SoundBackend::PipeWire},
      {"PipeWire stale, pulse listening", 1, 2, nullptr, nullptr, nullptr, kRefused, kAccepted,
       SoundBackend::Pulse},
      {"PulseAudio listening", 0, 2, nullptr, nullptr, nullptr, kAbsent, kAccepted,
       SoundBackend::Pulse},
      {"PulseAudio stale", 0, 1, nullptr, nullptr, nullptr, kAbsent, kRefused, SoundBackend::Alsa},
      {"PULSE_SERVER names the socket", 0, 2, nullptr, nullptr, "unix:@/pulse/native", kAbsent,
       kAccepted, SoundBackend::Pulse},
      {"PULSE_SERVER names a path", 0, 2, nullptr, nullptr, "@/pulse/native", kAbsent, kAccepted,
       SoundBackend::Pulse},
      {"PULSE_SERVER names a socket that is not there", 0, 2, nullptr, nullptr,
       "unix:@/pulse/other", kAbsent, kAbsent, SoundBackend::Alsa},
      {"PULSE_SERVER names a server elsewhere", 0, 0, nullptr, nullptr, "tcp:sound.example:4713",
       kAbsent, kAccepted, SoundBackend::Pulse},
      {"PULSE_RUNTIME_PATH", 0, 2, nullptr, nullptr, "+pulse", kAbsent, kAccepted,
       SoundBackend::Pulse},
      {"PULSE_RUNTIME_PATH elsewhere", 0, 2, nullptr, nullptr, "+other", kAbsent, kAbsent,
       SoundBackend::Alsa},
      {"PulseAudio listening, forced pulse", 0, 2, "pulse", nullptr, nullptr, kAbsent, kAbsent,
       SoundBackend::Pulse},
      {"forced: nothing tried", 2, 2, "alsa", nullptr, nullptr, kAbsent, kAbsent,
       SoundBackend::Alsa},
      {"AUDIODEV: nothing tried", 2, 2, nullptr, "hw:0", nullptr, kAbsent, kAbsent,
       SoundBackend::Alsa},
  };
  const char* names[] = {"XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE",
                         "PULSE_SERVER",    "PULSE_RUNTIME_PATH",   "KLAVIATURA_SOUND",
                         "AUDIODEV"};
  // Holds copies, as the pointer getenv gives need not stay valid once the variable is unset.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : names) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh folder for each row, so no socket is carried over; it lives until the row's checks
    // are done.
    SessionFolder folder;
    if (row.pipeWire != 0) folder.Socket("pipewire-0", row.pipeWire == 2);
    if (row.pulse != 0) folder.Socket("pulse/native", row.pulse == 2);
    setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    if (row.forced != nullptr) setenv("KLAVIATURA_SOUND", row.forced, 1);
    if (row.audiodev != nullptr) setenv("AUDIODEV", row.audiodev, 1);
    if (row.pulseServer != nullptr) {
      std::string value = row.pulseServer;
      // With the folder at /tmp/x, "unix:@/pulse/native" becomes "unix:/tmp/x/pulse/native".
      if (const std::size_t at = value.find('@'); at != std::string::npos) {
        value.replace(at, 1, folder.Path());
      }
      if (value.front() == '+') {
        // "+pulse" gives the folder's "pulse", where the native socket lies; "+other" gives a
        // folder that was never made, hence Absent.
        setenv("PULSE_RUNTIME_PATH", (folder.Path() + "/" + value.substr(1)).c_str(), 1);
      } else {
        setenv("PULSE_SERVER", value.c_str(), 1);
      }
    }
    const SoundSetting setting = SessionSoundSetting();
    EXPECT_EQ(setting.pipeWire, row.pipeWireAnswer);
    EXPECT_EQ(setting.pulse, row.pulseAnswer);
    EXPECT_EQ(ChooseBackend(setting).backend, row.chosen);
    EXPECT_EQ(setting.forced, row.forced == nullptr ? "" : row.forced);
    EXPECT_EQ(setting.alsaDevice, row.audiodev == nullptr ? "" : row.audiodev);
    // The next row sets only the variables it names, so leftovers would change its outcome.
    for (const char* name : names) unsetenv(name);
  }
  // Variables that were unset at the start are not in the list and stay unset.
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace klaviatura
