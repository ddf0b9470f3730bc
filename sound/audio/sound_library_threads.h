// The speaker's threads that may still be inside the sound library when the program
// ends. A device call can block for ever on a frozen sound server, so such a thread is
// left behind rather than waited for. While one runs, the process must not run its
// exit-time destructors: the libraries the sound server's configuration loads (the
// X11 client library among them) would be torn down under that thread.
#pragma once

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

// Whether any such thread may still be inside the sound library.
bool SoundLibraryThreadsRunning();

}  // namespace klaviatura
