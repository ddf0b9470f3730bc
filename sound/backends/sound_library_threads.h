// The speaker's threads that may still be inside the sound library when the program
// ends. A device call can block for ever on a frozen sound server, so such a thread is
// left behind rather than waited for. While one runs, the process must not run its
// exit-time destructors: the libraries the sound server's configuration loads (the
// X11 client library among them) would be torn down under that thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace klaviatura {

// Held from before such a thread is created until its last call has come back; the
// creator makes it and hands it to the thread, so no moment between is uncounted.
class SoundLibraryThread {
 public:
  SoundLibraryThread();
  ~SoundLibraryThread();
  SoundLibraryThread(const SoundLibraryThread&) = delete;
  SoundLibraryThread& operator=(const SoundLibraryThread&) = delete;
};

// One hold, to be captured by the thread's function (which may be copied).
inline std::shared_ptr<const SoundLibraryThread> HoldForSoundLibraryThread() {
  return std::make_shared<const SoundLibraryThread>();
}

// The stack of every thread of the speaker's that calls into the sound library. The
// library and its plugins run deep on it and keep buffers of their own there; a
// thread's default stack follows the process's stack limit, which may be set low.
inline constexpr std::size_t kSoundLibraryStackBytes = std::size_t{8} << 20;

// Runs `body` on a detached thread with a stack of kSoundLibraryStackBytes below a
// guard, whatever the stack limit says, counted as a SoundLibraryThread from before
// it is created until `body` has returned and what it captured is gone. The thread
// inherits the caller's scheduling. Returns false when no thread could be had.
bool StartSoundLibraryThread(std::function<void()> body);

// Whether any such thread may still be inside the sound library.
bool SoundLibraryThreadsRunning();

}  // namespace klaviatura
