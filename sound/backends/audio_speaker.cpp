#include "sound/backends/audio_speaker.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include "base/monotonic_time.h"
#include "sound/backends/audio_loop.h"
#include "sound/backends/device_thread_worker.h"
#include "sound/backends/sound_library_threads.h"
#include "sound/backends/speaker_event_queue.h"
#include "sound/core/speaker_engine.h"

namespace klaviatura {

// What the program's thread and the audio thread share. The audio thread keeps it
// alive for as long as it runs, so that a thread left behind at the program's end
// never touches freed memory.
struct AudioSpeaker::Shared {
  explicit Shared(AudioSpeakerOptions given) : options(std::move(given)) {}

  const AudioSpeakerOptions options;
  SpeakerEventQueue queue;
  std::atomic<bool> stopping{false};
  std::atomic<bool> open{false};
  std::atomic<std::int64_t> periodFrames{0};
  std::atomic<std::int64_t> bufferFrames{0};
  std::mutex mutex;
  std::condition_variable finishedSignal;
  bool finished = false;
};

namespace {

std::shared_ptr<AudioDevice> MakeDevice(const AudioSpeakerOptions& options) {
  const PeriodLayout layout = options.layout.value_or(SessionLayout());
  if (options.makeDevice) return options.makeDevice(layout);
  return std::make_shared<AlsaOutput>(AudioDeviceName(), layout);
}

void Play(const std::shared_ptr<AudioSpeaker::Shared>& owner) {
  AudioSpeaker::Shared& shared = *owner;
  const std::shared_ptr<AudioDevice> device = MakeDevice(shared.options);
  if (!device) return;
  // The worker's threads wake this one when a call comes back; they keep the queue
  // alive for as long as they may.
  ThreadDeviceWorker worker(device, [owner] { owner->queue.Wake(); });
  SpeakerEngine engine(*device, worker, shared.options.volume, MonotonicClock::now());
  PollingWaiter waiter(shared.queue);
  RunAudioLoop({shared.queue, engine, *device, waiter, shared.stopping,
                [&shared, &device](const SpeakerEngine& stepped) {
                  shared.open.store(stepped.DeviceOpen());
                  // The device is the worker's while it is not open: its sizes are
                  // read only then.
                  if (stepped.DeviceOpen()) {
                    shared.periodFrames.store(device->PeriodFrames().Count());
                    shared.bufferFrames.store(device->BufferFrames().Count());
                  }
                }});
}

// The stream holds 15 to 25 ms: on a busy machine a thread of ordinary priority misses its
// period and the sound stops for a moment. So the thread asks for the lowest
// real-time priority, round-robin, where it may have it (as root, or with an
// RLIMIT_RTPRIO); the sound library's own thread, started from it, inherits it. It
// sleeps most of the time and its work per period is bounded, so it cannot take a
// processor for itself. Refused, it runs as before.
void AskForRealTime() {
  sched_param parameters{};
  parameters.sched_priority = sched_get_priority_min(SCHED_RR);
  pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
}

void Run(const std::shared_ptr<AudioSpeaker::Shared>& shared) {
  pthread_setname_np(pthread_self(), "speaker");
  AskForRealTime();
  try {
    Play(shared);
  } catch (...) {
    // Whatever failed here, the program goes on without sound: events still
    // arrive, fill the ring and are dropped, and nothing waits for this thread.
  }
  shared->open.store(false);
  std::lock_guard lock(shared->mutex);
  shared->finished = true;
  shared->finishedSignal.notify_all();
}

}  // namespace

AudioSpeaker::AudioSpeaker(const TickClock& clock, Volume volume)
    : AudioSpeaker(clock, AudioSpeakerOptions{volume, {}, {}}) {}

AudioSpeaker::AudioSpeaker(const TickClock& clock, AudioSpeakerOptions options)
    : clock_(clock), shared_(std::make_shared<Shared>(std::move(options))) {
  // The device may be closed by the last share of it going: the thread's count ends
  // after.
  if (!StartSoundLibraryThread([shared = shared_] { Run(shared); })) {
    // No thread to be had: as std::thread says it, so that the caller can do
    // without this speaker (and the memory it holds).
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "no audio thread");
  }
}

AudioSpeaker::~AudioSpeaker() {
  shared_->stopping.store(true);
  shared_->queue.Wake();
  // The engine lets the sound be heard up to kEndGrace past the last entry's end,
  // then waits a moment for the close; a thread still inside a device call after
  // that is left behind, holding its own share of the state.
  const MonotonicTime now = MonotonicClock::now();
  const MonotonicTime until =
      std::max(now + kExitWait, lastEntryEnd_ + SpeakerEngine::kEndGrace + kExitWait);
  std::unique_lock lock(shared_->mutex);
  shared_->finishedSignal.wait_for(lock, until - now, [this] { return shared_->finished; });
}

void AudioSpeaker::BeginRun(Tick firstTick) {
  shared_->queue.Push({SpeakerEvent::Kind::BeginRun, firstTick, 0, 0, clock_.TimeOf(firstTick)});
}

void AudioSpeaker::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) {
  if (durationTicks > 0) {
    lastEntryEnd_ = std::max(lastEntryEnd_, clock_.TimeOf(startTick + durationTicks));
  }
  shared_->queue.Push({SpeakerEvent::Kind::Sound, startTick, durationTicks, hz, {}});
}

void AudioSpeaker::Cut(Tick tick) {
  lastEntryEnd_ = std::min(lastEntryEnd_, std::max(clock_.TimeOf(tick), MonotonicTime{}));
  shared_->queue.Push({SpeakerEvent::Kind::Cut, tick, 0, 0, {}});
}

bool AudioSpeaker::DeviceOpen() const { return shared_->open.load(); }

Frames AudioSpeaker::PeriodFrames() const { return Frames(shared_->periodFrames.load()); }

Frames AudioSpeaker::BufferFrames() const { return Frames(shared_->bufferFrames.load()); }

}  // namespace klaviatura
