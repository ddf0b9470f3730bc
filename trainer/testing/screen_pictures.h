// Pictures of the trainer's screens for tests, drawn independently of the trainer's
// own drawing code: the workspace as a freshly started exercise shows it, and the
// glyphs of a code page 866 text for ScreenDump::Put.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/cp866_text.h"
#include "console/core/screen_dump.h"
#include "sound/testing/recording_speaker.h"

namespace klaviatura::testing {

// What the cells of `cp866Bytes` show, one glyph per byte.
std::u32string Glyphs(std::string_view cp866Bytes);
inline std::u32string Glyphs(const Cp866Text& text) { return Glyphs(text.Bytes()); }

// The workspace of an exercise on `target` before its first key, drawn on a screen
// cleared in colour `clearColour` (7 at the program's start, 14 after a pause
// prompt); the cursor stands at row 19, column 1.
ScreenDump FreshWorkspace(const Cp866Text& target, int clearColour = 7);

// The same workspace after the first `typedCount` characters of `target` have been
// accepted: row 6 shows them in dark grey and the rest in white, row 11 shows them.
// The blanks that rows 6 and 11 were cleared with keep the colour current at the
// time: 12 (left over from the memory frame) on row 6 after the first key, 15 from
// the second on. The cursor stands at row 12, column 1.
ScreenDump TypedWorkspace(const Cp866Text& target, int typedCount, int clearColour = 7);

// The sounding spans of the log (silent gaps and rests left out).
std::vector<SoundSpan> Notes(const RecordingSpeaker& speaker);
// Their frequencies only.
std::vector<int> NoteFrequencies(const RecordingSpeaker& speaker);

}  // namespace klaviatura::testing
