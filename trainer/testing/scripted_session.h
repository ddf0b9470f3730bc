// A scripted session: the real Console (its screen model, on a display that only
// logs) and the real TunePlayer on one virtual clock, fed by a script of timed keys,
// so that a typing exercise or the whole program runs instantly and to the tick.
//
// Writing a scripted session:
//   1. Make a ScriptedSession. Everything starts at tick 0 with the player idle.
//   2. Script the keys: Press(key, tick) for one key typed at `tick`, Type(text, tick)
//      for a run of characters typed together (tick 0 when left out). A key whose
//      tick has not come is not there yet: a poll finds nothing and the clock moves
//      on to it. Keys typed while a tune plays wait and are judged afterwards, in
//      order. Press and Type return the (first) key's index in the script.
//   3. Ask for pictures of the screen: CaptureAtTick(t) for the screen as it stands at
//      the end of tick t, after all the program did at t (the hint that shows while
//      a tune plays, the row blanked just before its last note); CaptureBeforeKey(i)
//      for the screen the pupil sees when key i is taken. A tick past the session's
//      end gets the final screen.
//      RecordEveryScreen() keeps the screen at every wait of the clock and before
//      every key is taken: the program shows its screen at both, so these are the
//      screens the pupil sees (a hint during its tune, a prompt as a key answers it).
//   4. Run the code under test: RunExercise(text) for one TypingExercise with the
//      session's RunCounters (a test may preset them), Run(function) for anything
//      else, such as ProgramFlow. When the script is used up the session ends there:
//      the key source throws InputExhausted and Run catches it.
//   5. Assert: ScreenAtTick(t), ScreenBeforeKey(i) or Screen() against a picture built
//      with BlankScreenDump().Put(...) (console/core/screen_dump.h) or the workspace
//      pictures of screen_pictures.h; the sound log of Speaker() (start tick,
//      duration and Hz of every entry); the bell ticks of GetDisplay(); Keys().Taken()
//      (when each key was taken); Counters(); Clock().Now() at the end.
//
//   ScriptedSession session;
//   session.Type("W"_cp866);                      // a Latin W where Ш is expected
//   session.CaptureAtTick(100);                   // while the warning tune plays
//   session.RunExercise("Школа"_cp866);           // ends when the keys run out
//   EXPECT_EQ(session.ScreenAtTick(100).glyphs[18].substr(16, 1), U"А");
//
// Nothing waits in real time: the whole session is deterministic to the tick.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/cp866_text.h"
#include "console/core/console.h"
#include "console/core/screen_dump.h"
#include "sound/core/tune_player.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/virtual_clock.h"
#include "trainer/run_counters.h"
#include "trainer/testing/capturing_clock.h"
#include "trainer/testing/recording_display.h"
#include "trainer/testing/scripted_key_source.h"
#include "trainer/typing_exercise.h"

namespace klaviatura::testing {

// How a run of the code under test ended.
enum class SessionEnd { Returned, InputExhausted };

class ScriptedSession {
 public:
  ScriptedSession();
  ScriptedSession(const ScriptedSession&) = delete;
  ScriptedSession& operator=(const ScriptedSession&) = delete;

  // The script.
  std::size_t Press(const KeyString& key, Tick arrival = 0);
  std::size_t Press(int code, Tick arrival = 0);
  // Every character of `text` as its own key, all typed at `arrival`; returns the
  // index of the first one.
  std::size_t Type(const Cp866Text& text, Tick arrival = 0);
  std::size_t Type(std::string_view cp866Bytes, Tick arrival = 0);

  // Pictures to take while it runs.
  void CaptureAtTick(Tick tick);
  void CaptureBeforeKey(std::size_t keyIndex);
  void RecordEveryScreen();

  SessionEnd Run(const std::function<void(Console&, TunePlayer&)>& program);
  // One TypingExercise; no result when the script ran out first.
  std::optional<ExerciseResult> RunExercise(const Cp866Text& targetText);
  std::optional<ExerciseResult> RunExercise(std::string_view cp866Bytes);

  // Taken pictures; a picture that was not asked for (or not reached) is a test fault
  // and throws std::out_of_range.
  const ScreenDump& ScreenAtTick(Tick tick) const { return atTick_.at(tick).value(); }
  const ScreenDump& ScreenBeforeKey(std::size_t keyIndex) const {
    return beforeKey_.at(keyIndex).value();
  }
  ScreenDump Screen() const { return DumpScreen(console_.Screen()); }
  // With RecordEveryScreen: the screens at every wait and before every key, each
  // only once in a row, then the final screen.
  const std::vector<ScreenDump>& RecordedScreens() const { return recorded_; }

  TunePlayer& Player() { return player_; }
  RecordingSpeaker& Speaker() { return speaker_; }
  RecordingDisplay& GetDisplay() { return display_; }
  VirtualClock& Clock() { return virtualClock_; }
  ScriptedKeySource& Keys() { return keys_; }
  RunCounters& Counters() { return counters_; }

 private:
  void Record();

  VirtualClock virtualClock_;
  CapturingClock clock_{virtualClock_};
  RecordingSpeaker speaker_;
  TunePlayer player_{clock_, speaker_};
  RecordingDisplay display_{clock_};
  ScriptedKeySource keys_{clock_};
  Console console_{display_, keys_, player_};
  RunCounters counters_;
  std::map<Tick, std::optional<ScreenDump>> atTick_;
  std::map<std::size_t, std::optional<ScreenDump>> beforeKey_;
  bool recording_ = false;
  std::vector<ScreenDump> recorded_;
};

}  // namespace klaviatura::testing
