#include "sound/backends/sound_library_threads.h"

#include <pthread.h>

#include <atomic>
#include <new>
#include <utility>

namespace klaviatura {
namespace {

std::atomic<int> running{0};

}  // namespace

SoundLibraryThread::SoundLibraryThread() { running.fetch_add(1); }

SoundLibraryThread::~SoundLibraryThread() { running.fetch_sub(1); }

namespace {

struct ThreadStart {
  std::function<void()> body;
  std::shared_ptr<const SoundLibraryThread> held;
};

void* RunThread(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  std::shared_ptr<const SoundLibraryThread> held = std::move(start->held);
  try {
    start->body();
  } catch (...) {
    // The body catches what it can; nothing may end the process from here.
  }
  // What the body captured (shares of the device) goes before the count does.
  delete start;
  held.reset();
  return nullptr;
}

}  // namespace

bool StartSoundLibraryThread(std::function<void()> body) {
  auto* start = new (std::nothrow) ThreadStart{std::move(body), HoldForSoundLibraryThread()};
  if (start == nullptr) return false;
  pthread_attr_t attributes;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_t thread{};
    started = pthread_attr_setstacksize(&attributes, kSoundLibraryStackBytes) == 0 &&
              pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
              pthread_create(&thread, &attributes, RunThread, start) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) delete start;
  return started;
}

bool SoundLibraryThreadsRunning() { return running.load() > 0; }

}  // namespace klaviatura
