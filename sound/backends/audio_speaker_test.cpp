#include "sound/backends/audio_speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>

#include "sound/backends/alsa_output.h"
#include "sound/core/audio_device.h"
#include "sound/testing/virtual_clock.h"

namespace klaviatura {
namespace {

// What the speaker did with its ALSA device, seen from the test's thread.
struct DeviceCalls {
  std::atomic<int> opensBack{0};    // opens that have come back, failed or not
  std::atomic<int> opensFailed{0};  // of those, the failed ones
  std::atomic<int> streamCalls{0};  // any call that uses an open stream
};

// The speaker's own ALSA device, every call counted on the way through.
class WatchedDevice final : public AudioDevice {
 public:
  WatchedDevice(std::shared_ptr<AudioDevice> device, std::shared_ptr<DeviceCalls> calls)
      : device_(std::move(device)), calls_(std::move(calls)) {}

  int Open(ConfigReload reload) override {
    const int result = device_->Open(reload);
    if (result != 0) calls_->opensFailed.fetch_add(1);
    calls_->opensBack.fetch_add(1);
    return result;
  }
  void Close() override { device_->Close(); }
  Frames PeriodFrames() const override { return Counted(device_->PeriodFrames()); }
  Frames BufferFrames() const override { return Counted(device_->BufferFrames()); }
  Frames Available() override { return Counted(device_->Available()); }
  Frames Write(const std::int16_t* samples, Frames frames) override {
    return Counted(device_->Write(samples, frames));
  }
  int Recover(int error) override { return Counted(device_->Recover(error)); }
  int Pause() override { return Counted(device_->Pause()); }
  int Resume() override { return Counted(device_->Resume()); }
  int Status(DeviceStatus& status) override { return Counted(device_->Status(status)); }
  int WakeDescriptors(pollfd* descriptors, int capacity) override {
    return Counted(device_->WakeDescriptors(descriptors, capacity));
  }
  void TakeWake(pollfd* descriptors, int count) override {
    calls_->streamCalls.fetch_add(1);
    device_->TakeWake(descriptors, count);
  }

 private:
  template <typename Result>
  Result Counted(Result result) const {
    calls_->streamCalls.fetch_add(1);
    return result;
  }

  std::shared_ptr<AudioDevice> device_;
  std::shared_ptr<DeviceCalls> calls_;
};

// Waits, on the real clock, for `done` (10 s at most); whether it came.
template <typename Predicate>
bool AwaitCondition(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// The speaker's calls never wait and nothing is ever printed, whether the device is
// missing or never blocks; the speaker also goes away cleanly in both cases. A missing
// device is judged once the speaker has tried it: its open came back failed, and the
// speaker never used it as a stream.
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
    const auto calls = std::make_shared<DeviceCalls>();
    {
      VirtualClock clock;
      AudioSpeakerOptions options;
      options.makeDevice = [calls](const PeriodLayout& layout) -> std::shared_ptr<AudioDevice> {
        return std::make_shared<WatchedDevice>(
            std::make_shared<AlsaOutput>(AudioDeviceName(), layout), calls);
      };
      AudioSpeaker speaker(clock, std::move(options));
      if (row.opens) {
        EXPECT_TRUE(AwaitCondition([&] { return speaker.DeviceOpen(); }));
      } else {
        EXPECT_TRUE(AwaitCondition([&] { return calls->opensBack.load() > 0; }));
        EXPECT_FALSE(speaker.DeviceOpen());
      }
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
    if (!row.opens) {
      EXPECT_EQ(calls->opensFailed.load(), calls->opensBack.load()) << "a missing device opened";
      EXPECT_EQ(calls->streamCalls.load(), 0) << "a device that never opened was used";
    }
  }
  std::filesystem::remove(errorPath);
  unsetenv("AUDIODEV");
}

}  // namespace
}  // namespace klaviatura
