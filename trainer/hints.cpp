#include "trainer/hints.h"

#include "trainer/exercise_texts.h"
#include "trainer/exercise_tunes.h"
#include "trainer/workspace.h"

namespace klaviatura {

namespace {

constexpr int kHintColour = 15;
constexpr int kEnterHintColour = 3;

}  // namespace

void WarnAndClear(Console& console, TunePlayer& player) {
  player.PlayTune(exercise_tunes::kWarning);
  console.MoveCursor(workspace::kHintRow, 1);
  console.PrintSpaces(workspace::kHintWidth);
}

void ShowWrongAlphabetHint(Console& console, TunePlayer& player) {
  console.SetColour(kHintColour);
  console.MoveCursor(workspace::kHintRow, 17);
  console.PrintLine(Text(exercise_texts::kWrongAlphabetHint));
  WarnAndClear(console, player);
}

void ShowMissingSpaceHint(Console& console, TunePlayer& player) {
  console.SetColour(kHintColour);
  console.MoveCursor(workspace::kHintRow, 21);
  console.PrintLine(Text(exercise_texts::kMissingSpaceHint));
  WarnAndClear(console, player);
}

void ShowEnterHint(Console& console, TunePlayer& player, const RunCounters& counters) {
  console.SetColour(kEnterHintColour);
  if (counters.extraKeyCount >= RunCounters::kStrongEnterHintFrom) {
    // Written without a line end: the cursor stays on row 19 after it.
    console.MoveCursor(workspace::kHintRow, 21);
    console.PrintText(Text(exercise_texts::kStrongEnterHint));
  } else {
    console.MoveCursor(workspace::kHintRow, 9);
    console.PrintLine(Text(exercise_texts::kWeakEnterHint));
  }
  WarnAndClear(console, player);
}

}  // namespace klaviatura
