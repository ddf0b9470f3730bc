// Any string either plays or raises the fatal error, never crashes, and never queues
// more than two entries (a sound and a gap) per note or rest command in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/fatal_error.h"
#include "sound/core/tune_player.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/virtual_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klaviatura;
  const std::string_view tune(reinterpret_cast<const char*>(data), size);
  std::size_t commands = 0;
  for (const char c : tune)
    commands += std::string_view("ABCDEFGNPabcdefgnp").find(c) != std::string_view::npos;
  VirtualClock clock;
  RecordingSpeaker speaker;
  TunePlayer player(clock, speaker);
  try {
    player.PlayTune(tune);
  } catch (const FatalError&) {
  }
  player.PlayTune("");  // starts whatever a faulty string left queued, so it is counted
  player.WaitTuneIdle();
  if (speaker.Spans().size() > 2 * commands || player.Playing()) std::abort();
  return 0;
}
