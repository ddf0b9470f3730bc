#include "sound/audio/alsa_speaker.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/monotonic_time.h"
#include "sound/audio/alsa_output.h"
#include "sound/audio/run_scheduler.h"
#include "sound/audio/speaker_event_queue.h"
#include "sound/audio/write_pacer.h"

namespace klaviatura {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFirstBackOff = std::chrono::milliseconds(500);
constexpr auto kLongestBackOff = std::chrono::seconds(8);
// How often a playing run compares the sound card's clock with the monotonic one,
// and how far they may part before the difference is taken up in a silence: well
// above the jitter of the delay that a sound server reports.
constexpr auto kDriftCheckInterval = std::chrono::milliseconds(500);
constexpr std::int64_t kDriftToleranceSamples = kSampleRate * 5 / 1000;
// A stream that takes nothing for this long is as good as gone, whatever it says (a
// pulse stream whose server was killed reports no error, it only stops taking
// samples). A new stream gets longer: a sound server may take a second or two to
// wake a suspended sink before it asks for the first samples.
constexpr auto kStallLimit = std::chrono::seconds(1);
constexpr auto kStartStallLimit = std::chrono::seconds(4);
// After this long with nothing to play the stream is paused: a running stream wakes
// this thread, and a sound server's plugin thread, for every period of silence.
// Well above what a stream holds (15 ms here, the server's own latency on top), so
// the end of the last note is heard before the pause; and short, because between
// runs the trainer waits for the pupil. The tunes of one key follow each other in
// one run, and resuming costs no more than a run's usual latency.
constexpr auto kIdleLinger = std::chrono::milliseconds(150);
// A new stream is first paused once it has taken this much audio (see PauseWhenIdle).
constexpr std::int64_t kFramesBeforeFirstPause = kSampleRate * 3 / 2;
// Underruns recovered in one go before the stream is given up as broken.
constexpr int kMostRecoveries = 3;
// The longest the end of the program waits for the sound written before it.
constexpr auto kFlushLimit = std::chrono::milliseconds(40);

timespec PollTimeout(std::int64_t nanoseconds) {
  return {static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
}

std::int64_t SamplesOfNanoseconds(std::int64_t nanoseconds) {
  const Int128 numerator = static_cast<Int128>(nanoseconds) * kSampleRate;
  Int128 quotient = numerator / 1'000'000'000;
  if (numerator % 1'000'000'000 < 0) quotient -= 1;
  return static_cast<std::int64_t>(quotient);
}

}  // namespace

// Everything on the audio thread's side. Only the queue and `open_` are shared.
class AlsaSpeaker::AudioThread {
 public:
  AudioThread() : thread_([this] { Run(); }) {}

  ~AudioThread() {
    stopping_.store(true);
    queue_.Wake();
    thread_.join();
  }

  SpeakerEventQueue& Queue() { return queue_; }
  bool DeviceOpen() const { return open_.load(); }

 private:
  void Run() {
    pthread_setname_np(pthread_self(), "speaker");
    try {
      TryOpen();
      // Events are looked for only when the queue woke this thread: it does so
      // whenever an event arrives in an empty queue, so an event pushed after the
      // wait ended wakes the next wait at once.
      bool woken = true;
      while (!stopping_.load()) {
        if (woken) {
          queue_.ClearWake();
          HandleEvents();
        }
        if (output_.IsOpen() && !paused_) {
          Feed();
          if (reanchorPending_) Reanchor();
          CheckDrift();
          if (output_.IsOpen() && Stalled()) Lose();
          if (output_.IsOpen()) PauseWhenIdle();
        }
        woken = Wait();
      }
      Flush();
    } catch (...) {
      // Whatever failed here, the program goes on without sound: events still
      // arrive, fill the ring and are dropped, and nothing waits for this thread.
    }
    output_.Close();
    open_.store(false);
  }

  void TryOpen() {
    const ConfigReload reload = attempted_ ? ConfigReload::Reload : ConfigReload::Keep;
    attempted_ = true;
    if (output_.Open(AudioDeviceName(), reload) < 0) {
      nextAttempt_ = Clock::now() + backOff_;
      backOff_ = std::min<Clock::duration>(backOff_ * 2, kLongestBackOff);
      return;
    }
    backOff_ = kFirstBackOff;
    buffer_.assign(static_cast<std::size_t>(output_.PeriodFrames()), 0);
    bufferedFrames_ = 0;
    lastProgress_ = Clock::now();
    framesSinceOpen_ = 0;
    framesSinceDeviceOpen_ = 0;
    paused_ = false;
    idleSince_ = Clock::now();
    pacer_ = WritePacer(output_.BufferFrames());
    StartPacer();
    open_.store(true);
    // Fill the buffer with silence at once: the stream starts, and a run that begins
    // now finds it playing.
    Feed();
  }

  void Lose() {
    output_.Close();
    open_.store(false);
    runAudible_ = false;
    // The wave that was sounding went with the stream: a new stream starts from
    // rest, not with the old tone's last samples.
    scheduler_ = RunScheduler(scheduler_.NextSample());
    bufferedFrames_ = 0;
    nextAttempt_ = Clock::now() + backOff_;
    backOff_ = std::min<Clock::duration>(backOff_ * 2, kLongestBackOff);
  }

  void HandleEvents() {
    if (queue_.TakeLoss()) {
      // Events were lost: what is queued no longer adds up to the tune.
      runAudible_ = false;
      scheduler_.Clear();
    }
    SpeakerEvent event;
    while (queue_.Pop(event)) {
      switch (event.kind) {
        case SpeakerEvent::Kind::BeginRun:
          BeginRun(event.tick, event.nanoseconds);
          break;
        case SpeakerEvent::Kind::Sound:
          if (runAudible_ && !scheduler_.Sound(event.tick, event.durationTicks, event.hz)) {
            runAudible_ = false;
            scheduler_.Clear();
          }
          break;
        case SpeakerEvent::Kind::Cut:
          if (runAudible_) scheduler_.Cut(event.tick);
          break;
      }
    }
  }

  void BeginRun(Tick firstTick, std::int64_t firstTickNanoseconds) {
    runAudible_ = false;
    scheduler_.Clear();
    if (!output_.IsOpen() && Clock::now() >= nextAttempt_) TryOpen();
    if (output_.IsOpen() && paused_) Unpause();
    if (!output_.IsOpen()) return;
    runNanoseconds_ = firstTickNanoseconds;
    std::int64_t heardAnchor = 0;
    if (!HeardAnchor(heardAnchor)) {
      // The stream cannot say where it is (a plugin just set up): place the run on
      // the first sample that can still change.
      heardAnchor = scheduler_.EarliestAnchor();
    }
    const std::int64_t anchor = std::max(heardAnchor, scheduler_.EarliestAnchor());
    runOffset_ = anchor - heardAnchor;
    scheduler_.BeginRun(firstTick, anchor);
    runAudible_ = true;
    nextDriftCheck_ = Clock::now() + kDriftCheckInterval;
  }

  // The sample that is heard at the run's first tick by the stream's own account.
  bool HeardAnchor(std::int64_t& anchor) {
    StreamPosition position;
    if (output_.Measure(position) < 0) return false;
    const std::int64_t written = scheduler_.NextSample() - bufferedFrames_;
    anchor = written - position.queuedFrames + SamplesOfNanoseconds(runNanoseconds_ - position.nanoseconds);
    return true;
  }

  void Feed() {
    // At most a buffer's worth at a time, and never further ahead of real time than
    // the pacer allows: a device that never blocks (ALSA's null device) would
    // otherwise keep this thread busy for ever.
    int recoveries = 0;
    const std::int64_t chunk = output_.PeriodFrames();
    for (std::int64_t fed = 0; fed < output_.BufferFrames();) {
      const std::int64_t available = output_.Available();
      if (available < 0) {
        if (++recoveries > kMostRecoveries) {
          Lose();
          return;
        }
        if (!Recover(static_cast<int>(available))) return;
        continue;
      }
      const std::int64_t now = MonotonicNanoseconds();
      deviceRoom_ = available;
      const std::int64_t room = std::min(available, pacer_.Room(now));
      if (bufferedFrames_ == 0) {
        if (room < chunk) return;
        scheduler_.Render(buffer_);
        bufferedFrames_ = static_cast<std::int64_t>(buffer_.size());
      }
      if (room <= 0) return;
      const std::int64_t offset = static_cast<std::int64_t>(buffer_.size()) - bufferedFrames_;
      const std::int64_t written = output_.Write(buffer_.data() + offset, std::min(bufferedFrames_, room));
      if (written == -EAGAIN) {
        deviceRoom_ = 0;
        return;
      }
      if (written < 0) {
        if (++recoveries > kMostRecoveries) {
          Lose();
          return;
        }
        if (!Recover(static_cast<int>(written))) return;
        continue;
      }
      bufferedFrames_ -= written;
      fed += written;
      if (written == 0) return;
      pacer_.Wrote(written, now);
      deviceRoom_ = available - written;
      roomDue_ = 0;
      lastProgress_ = Clock::now();
      framesSinceOpen_ += written;
      framesSinceDeviceOpen_ += written;
      // Neither account has room for another period: no need to ask the device.
      if (bufferedFrames_ == 0 && std::min(deviceRoom_, pacer_.Room(now)) < chunk) return;
    }
  }

  // The pacer's account starts again from what the stream holds now.
  void StartPacer() {
    const std::int64_t available = output_.Available();
    const std::int64_t queued = available < 0 ? 0 : output_.BufferFrames() - available;
    pacer_.Start(MonotonicNanoseconds(), queued);
    deviceRoom_ = available < 0 ? 0 : available;
    roomDue_ = 0;
  }

  // An underrun or a suspend is recovered; anything else means the device is gone.
  // Returns whether it goes on.
  bool Recover(int error) {
    if ((error != -EPIPE && error != -ESTRPIPE) || output_.Recover(error) < 0) {
      Lose();
      return false;
    }
    reanchorPending_ = runAudible_;
    StartPacer();
    return true;
  }

  // After an underrun the stream's clock has jumped: once the buffer is full again
  // the rest of the run is placed anew on it, with the latency it had.
  void Reanchor() {
    reanchorPending_ = false;
    std::int64_t heardAnchor = 0;
    if (runAudible_ && HeardAnchor(heardAnchor)) scheduler_.MoveAnchor(heardAnchor + runOffset_);
  }

  // Before the stream closes, what was written up to the player's last word (the cut
  // of StopTunes, as a rule) is let play, for at most the latency of a run.
  void Flush() {
    HandleEvents();
    if (!output_.IsOpen() || paused_ || !runAudible_) return;
    const std::int64_t last = scheduler_.NextSample() - bufferedFrames_;
    const auto deadline = Clock::now() + kFlushLimit;
    while (output_.IsOpen() && Clock::now() < deadline) {
      StreamPosition position;
      if (output_.Measure(position) < 0) return;
      const std::int64_t heard = scheduler_.NextSample() - bufferedFrames_ - position.queuedFrames;
      if (heard >= last) return;
      Feed();
      std::array<pollfd, 8> descriptors{};
      const int count = output_.PollDescriptors(descriptors.data(), static_cast<int>(descriptors.size()));
      poll(descriptors.data(), static_cast<nfds_t>(count), 5);
    }
  }

  void PauseWhenIdle() {
    if (runAudible_ && !scheduler_.Idle()) {
      idleSince_ = Clock::now();
      return;
    }
    if (Clock::now() - idleSince_ < kIdleLinger) return;
    // A sound server may hold back a new stream's first samples for half a second or
    // more; paused before it has really started, the stream would bring that stall to
    // the first tune. So a new stream plays silence until it has taken a while of it.
    if (framesSinceDeviceOpen_ < kFramesBeforeFirstPause) return;
    // A device that cannot pause (ALSA's null device) is stopped instead; what it
    // drops is silence. One that can do neither runs on.
    if (output_.Pause() == 0 || output_.Stop() == 0) paused_ = true;
    idleSince_ = Clock::now();
  }

  void Unpause() {
    paused_ = false;
    if (output_.Resume() < 0) {
      Lose();
      return;
    }
    // The stream counts as new again for the stall limit, and gets its buffer full
    // before the run is placed on it.
    lastProgress_ = Clock::now();
    framesSinceOpen_ = 0;
    StartPacer();
    Feed();
  }

  bool Stalled() const {
    const bool flowing = framesSinceOpen_ > output_.BufferFrames();
    return Clock::now() - lastProgress_ > (flowing ? kStallLimit : kStartStallLimit);
  }

  void CheckDrift() {
    if (!runAudible_ || scheduler_.Idle() || Clock::now() < nextDriftCheck_) return;
    nextDriftCheck_ = Clock::now() + kDriftCheckInterval;
    std::int64_t heardAnchor = 0;
    if (!HeardAnchor(heardAnchor)) return;
    const std::int64_t drift =
        heardAnchor + runOffset_ - (scheduler_.AnchorSample() + scheduler_.PendingAdjustment());
    if (std::abs(drift) > kDriftToleranceSamples) scheduler_.AdjustAnchor(drift);
  }

  // While the stream runs, the thread sleeps until the next period fits by both the
  // device's account and the clock's, so it wakes about once per period. The
  // device's descriptors are polled only when that time has passed and the device
  // still has no room (a sound server's plugin counts its room in steps, as the
  // server asks for more): they tell when it comes. They are not polled otherwise,
  // because through a plugin they report ready far more often than once a period.
  // Returns whether the queue woke the thread.
  bool Wait() {
    std::array<pollfd, 8> descriptors{};
    descriptors[0] = {queue_.WakeDescriptor(), POLLIN, 0};
    int count = 1;
    timespec timeout{};
    timespec* limit = nullptr;
    if (output_.IsOpen() && !paused_) {
      const std::int64_t now = MonotonicNanoseconds();
      std::int64_t wait = 0;
      if (roomDue_ != 0 && now >= roomDue_) {
        count += output_.PollDescriptors(descriptors.data() + 1, static_cast<int>(descriptors.size()) - 1);
        // Bounds the wait on a plugin whose descriptors say nothing.
        wait = output_.PeriodFrames() * 1'000'000'000 / kSampleRate / 4;
      } else {
        roomDue_ = pacer_.WakeTime(now, deviceRoom_, output_.PeriodFrames());
        wait = roomDue_ - now;
      }
      timeout = PollTimeout(std::max<std::int64_t>(wait, 0));
      limit = &timeout;
    }
    if (ppoll(descriptors.data(), static_cast<nfds_t>(count), limit, nullptr) <= 0) return false;
    // Asking the plugin clears its descriptors' state.
    if (count > 1) output_.Ready(descriptors.data() + 1, count - 1);
    return descriptors[0].revents != 0;
  }

  SpeakerEventQueue queue_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> open_{false};

  AlsaOutput output_;
  RunScheduler scheduler_;
  std::vector<std::int16_t> buffer_;
  WritePacer pacer_;
  // The device's room as last seen, less what was written since.
  std::int64_t deviceRoom_ = 0;
  // When the last sleep expected a period to fit; 0 once something was written.
  std::int64_t roomDue_ = 0;
  // Rendered frames at the end of `buffer_` that the stream has not taken yet.
  std::int64_t bufferedFrames_ = 0;

  bool attempted_ = false;
  Clock::time_point nextAttempt_{};
  Clock::time_point lastProgress_{};
  std::int64_t framesSinceOpen_ = 0;
  // Frames the device has taken since it was opened (not reset by a pause).
  std::int64_t framesSinceDeviceOpen_ = 0;
  bool paused_ = false;
  bool reanchorPending_ = false;
  Clock::time_point idleSince_{};
  Clock::duration backOff_ = kFirstBackOff;

  bool runAudible_ = false;
  std::int64_t runNanoseconds_ = 0;
  // How much later than the stream's own account the run was placed, so that
  // re-placing it keeps the same latency.
  std::int64_t runOffset_ = 0;
  Clock::time_point nextDriftCheck_{};

  // Last: the thread starts once everything above is built.
  std::thread thread_;
};

AlsaSpeaker::AlsaSpeaker(const TickClock& clock)
    : clock_(clock), audio_(std::make_unique<AudioThread>()) {}

AlsaSpeaker::~AlsaSpeaker() = default;

void AlsaSpeaker::BeginRun(Tick firstTick) {
  audio_->Queue().Push({SpeakerEvent::Kind::BeginRun, firstTick, 0, 0, clock_.NanosecondsOf(firstTick)});
}

void AlsaSpeaker::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) {
  audio_->Queue().Push({SpeakerEvent::Kind::Sound, startTick, durationTicks, hz, 0});
}

void AlsaSpeaker::Cut(Tick tick) { audio_->Queue().Push({SpeakerEvent::Kind::Cut, tick, 0, 0, 0}); }

bool AlsaSpeaker::DeviceOpen() const { return audio_->DeviceOpen(); }

}  // namespace klaviatura
