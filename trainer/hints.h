// The hint lines of the typing exercise. Every hint is written on the hint row and then
// handed to WarnAndClear, which plays the warning tune and blanks the row: since
// PlayTune returns just before the tune's last note, the hint stays readable while the
// tune plays and the row is blanked while that last note still sounds.
#pragma once

#include "console/core/console.h"
#include "sound/core/tune_player.h"
#include "trainer/run_counters.h"

namespace klaviatura {

// Plays the warning tune, then blanks the hint row's span (screen_layout::kHintBlank).
void WarnAndClear(Console& console, TunePlayer& player);

void ShowWrongAlphabetHint(Console& console, TunePlayer& player);
void ShowMissingSpaceHint(Console& console, TunePlayer& player);

// The hint for a key typed after the whole text instead of Enter: the weak one for
// the first and second such key, the strong one from the third on (counted by
// `extraKeyCount`, raised before the hint is shown).
void ShowEnterHint(Console& console, TunePlayer& player, const RunCounters& counters);

}  // namespace klaviatura
