// What the command line asks of a run of the trainer. Every field's default is the
// trainer exactly as it is without options.
#pragma once

#include <optional>
#include <string>

#include "console/core/switch_key.h"
#include "sound/core/volume.h"

namespace klaviatura {

// --layout-switch[=KEY]: the built-in Russian layout, switched with KEY; with no KEY
// named, the default for the terminal (RightCtrl where it reports modifier keys
// alone, else F9).
struct LayoutSwitchRequest {
  std::optional<SwitchKey> key;
};

struct ProgramOptions {
  // --exercises FILE: a teacher's list instead of the built-in one.
  std::optional<std::string> exercisesFile;
  // --report FILE: the session appended to FILE at the program's end.
  std::optional<std::string> reportFile;
  // --results DIR: the session written as a file of its own into the class folder DIR.
  std::optional<std::string> resultsFolder;
  // --pupil NAME: the name the report and the results give, instead of the account's.
  std::optional<std::string> pupil;
  // --volume N: 0 (silent, same timing) to 100 (as without the option).
  Volume volume;
  std::optional<LayoutSwitchRequest> layoutSwitch;
};

}  // namespace klaviatura
