// The typing exercise's tunes, as music strings for TunePlayer::PlayTune. Each sets the
// length (and, where it has letter notes, the octave) it needs, so it sounds the same
// whatever played before it.
#pragma once

#include "base/cp866_literal.h"

namespace klaviatura::exercise_tunes {

// With every hint, just before the hint row is blanked.
inline constexpr auto kWarning = "o4l11FFFGFECCCGGABA"_cp866;

// Every counted error: two low tones, F and D of octave 0.
inline constexpr auto kErrorClick = "L15N6N3"_cp866;

// Enter before the whole text was typed.
inline constexpr auto kPrematureEnter = "O3l5C.EG.ED.G.CEFG.FC."_cp866;

// The fifth error, before the exercise starts over.
inline constexpr auto kRepeat = "o3l10aeaeag#g#"_cp866;

}  // namespace klaviatura::exercise_tunes
