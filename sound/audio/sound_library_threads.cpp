/*
 * Keeps one process-wide count of live holds, atomic because a hold may be released on another
 * thread.
 */
#include "sound/audio/sound_library_threads.h"

#include <atomic>

namespace klaviatura {
namespace {

std::atomic<int> running{0};

}  // namespace

SoundLibraryThread::SoundLibraryThread() { running.fetch_add(1); }

SoundLibraryThread::~SoundLibraryThread() { running.fetch_sub(1); }

bool SoundLibraryThreadsRunning() { return running.load() > 0; }

}  // namespace klaviatura
