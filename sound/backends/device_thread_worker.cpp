#include "sound/backends/device_thread_worker.h"

#include <pthread.h>

#include <mutex>
#include <utility>

#include "sound/backends/sound_library_threads.h"

namespace klaviatura {

struct ThreadDeviceWorker::Shared {
  Shared(std::shared_ptr<AudioDevice> given, std::function<void()> wakeCall)
      : device(std::move(given)), wake(std::move(wakeCall)) {}

  const std::shared_ptr<AudioDevice> device;
  const std::function<void()> wake;
  std::mutex mutex;
  bool busy = false;
  bool abandoned = false;
  Report last = Report::Idle;
};

namespace {

enum class Job { Open, Close };

void Work(ThreadDeviceWorker::Shared& shared, Job job, ConfigReload reload) {
  pthread_setname_np(pthread_self(), "speaker-device");
  if (job == Job::Open) {
    const bool opened = shared.device->Open(reload) == 0;
    bool abandoned = false;
    {
      std::lock_guard lock(shared.mutex);
      abandoned = shared.abandoned;
    }
    // Still busy while it closes: nobody else touches the device meanwhile.
    if (abandoned && opened) shared.device->Close();
    std::lock_guard lock(shared.mutex);
    shared.last = abandoned
                      ? DeviceWorker::Report::Idle
                      : (opened ? DeviceWorker::Report::Opened : DeviceWorker::Report::Failed);
    shared.busy = false;
  } else {
    shared.device->Close();
    std::lock_guard lock(shared.mutex);
    shared.last = DeviceWorker::Report::Idle;
    shared.busy = false;
  }
  shared.wake();
}

// The thread inherits the audio thread's scheduling, and so does the sound library's
// own thread that an open starts from it.
void Launch(const std::shared_ptr<ThreadDeviceWorker::Shared>& shared, Job job,
            ConfigReload reload) {
  {
    std::lock_guard lock(shared->mutex);
    shared->busy = true;
    shared->abandoned = false;
  }
  // The device may be closed by the last share of it going: the thread's count
  // ends after.
  if (!StartSoundLibraryThread([owner = shared, job, reload] { Work(*owner, job, reload); })) {
    // No thread to be had: an open fails; a close is left undone rather than made
    // here, where it could block.
    std::lock_guard lock(shared->mutex);
    shared->busy = false;
    shared->last = job == Job::Open ? DeviceWorker::Report::Failed : DeviceWorker::Report::Idle;
  }
}

}  // namespace

ThreadDeviceWorker::ThreadDeviceWorker(std::shared_ptr<AudioDevice> device,
                                       std::function<void()> wake)
    : shared_(std::make_shared<Shared>(std::move(device), std::move(wake))) {}

void ThreadDeviceWorker::BeginOpen(ConfigReload reload) { Launch(shared_, Job::Open, reload); }

void ThreadDeviceWorker::BeginClose() { Launch(shared_, Job::Close, ConfigReload::Keep); }

void ThreadDeviceWorker::Abandon() {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->busy) {
      shared_->abandoned = true;
      return;
    }
    if (shared_->last != Report::Opened) return;
  }
  // The open came back just now, after the engine last looked: the device goes.
  BeginClose();
}

DeviceWorker::Report ThreadDeviceWorker::Poll() {
  std::lock_guard lock(shared_->mutex);
  return shared_->busy ? Report::Busy : shared_->last;
}

}  // namespace klaviatura
