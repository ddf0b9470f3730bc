/*
 * Each hint function prints its text and ends in WarnAndClear, so it returns with the warning tune
 * nearly over and the row already blank.
 */
#include "trainer/hints.h"

#include "trainer/exercise_tunes.h"
#include "trainer/screen_layout.h"

namespace klaviatura {

void WarnAndClear(Console& console, TunePlayer& player) {
  // The tune must come first: it holds up the return, and blanking before it would wipe the hint
  // before anyone could read it.
  player.PlayTune(exercise_tunes::kWarning);
  PrintBlanks(console, screen_layout::kHintBlank);
}

void ShowWrongAlphabetHint(Console& console, TunePlayer& player) {
  PrintPlaced(console, screen_layout::kWrongAlphabetHint);
  WarnAndClear(console, player);
}

void ShowMissingSpaceHint(Console& console, TunePlayer& player) {
  PrintPlaced(console, screen_layout::kMissingSpaceHint);
  WarnAndClear(console, player);
}

void ShowEnterHint(Console& console, TunePlayer& player, const RunCounters& counters) {
  if (counters.extraKeyCount >= RunCounters::kStrongEnterHintFrom) {
    PrintPlacedWithoutLineEnd(console, screen_layout::kStrongEnterHint);
  } else {
    PrintPlaced(console, screen_layout::kWeakEnterHint);
  }
  WarnAndClear(console, player);
}

}  // namespace klaviatura
