// A private PulseAudio server for the benchmark, as root and without a sound card:
// a null sink in a temporary runtime folder, so that klaviatura runs with its audio
// output really open (its memory and wake-ups then include the audio path). A keeper
// stream stays connected so that the program's first stream does not stall.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace klaviatura {

class PrivateAudioServer {
 public:
  PrivateAudioServer();  // Running() tells whether it came up
  ~PrivateAudioServer();
  PrivateAudioServer(const PrivateAudioServer&) = delete;
  PrivateAudioServer& operator=(const PrivateAudioServer&) = delete;

  bool Running() const { return running_; }
  // What a client needs in its environment to reach the server.
  std::vector<std::string> Environment() const;

 private:
  pid_t Spawn(const std::vector<std::string>& arguments);

  std::string folder_;
  std::string socket_;
  pid_t server_ = -1;
  pid_t keeper_ = -1;
  bool running_ = false;
};

}  // namespace klaviatura
