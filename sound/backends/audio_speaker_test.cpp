#include "sound/backends/audio_speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "sound/testing/virtual_clock.h"

namespace klaviatura {
namespace {

// The speaker's calls never wait and nothing is ever printed, whether the device is
// missing or never blocks; the speaker also goes away cleanly in both cases.
TEST(AudioSpeaker, NeitherAMissingDeviceNorOneThatNeverBlocksShows) {
  struct Row {
    const char* device;
    bool opens;
  };
  const Row rows[] = {{"klaviatura_no_such_device", false}, {"null", true}};
  char errorPattern[] = "/tmp/klaviatura-speaker-stderr-XXXXXX";
  const int made = mkstemp(errorPattern);
  ASSERT_GE(made, 0);
  close(made);
  const std::filesystem::path errorPath = errorPattern;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    setenv("AUDIODEV", row.device, 1);
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    {
      VirtualClock clock;
      AudioSpeaker speaker(clock);
      if (row.opens) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!speaker.DeviceOpen() && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      EXPECT_EQ(speaker.DeviceOpen(), row.opens);
      // Far more events than the hand-over ring holds: the surplus is dropped.
      for (int run = 0; run < 3; ++run) {
        speaker.BeginRun(1);
        for (Tick tick = 1; tick < 3000; tick += 2) speaker.Sound(tick, 2, 440);
        speaker.Cut(3001);
      }
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(std::filesystem::file_size(errorPath), 0u);
  }
  std::filesystem::remove(errorPath);
  unsetenv("AUDIODEV");
}

}  // namespace
}  // namespace klaviatura
