// What the command line asks of a run of the trainer. Every field's default is the
// trainer exactly as it is without options.
#pragma once

#include <optional>
#include <string>

namespace klaviatura {

inline constexpr int kFullVolumePercent = 100;

struct ProgramOptions {
  // --exercises FILE: a teacher's list instead of the built-in one.
  std::optional<std::string> exercisesFile;
  // --report FILE: the session appended to FILE at the program's end.
  std::optional<std::string> reportFile;
  // --volume N: 0 (silent, same timing) to 100 (as without the option).
  int volumePercent = kFullVolumePercent;
};

}  // namespace klaviatura
