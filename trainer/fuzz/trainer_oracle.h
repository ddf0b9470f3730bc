// A model of what the trainer must do, key by key, checked against what it does: the
// fuzz target and the long run hand every key to the program through this oracle.
//
// The oracle walks its own copy of the exercise list and keeps its own idea of the
// exercise (the target, how much of it is typed, the counters), moved on by every key
// by the rules of ProgramFlow and TypingExercise. Each time the program polls for a
// key, the screen, the run's counters, the list cursor, the number of bells and the
// number of error clicks sounded must agree with that idea:
//   - the title, pause prompt, group-end remark and menu screens show their texts in
//     their places and colours;
//   - in an exercise, row 6 shows the typed part of the target in dark grey and the
//     rest in white, row 11 the typed part, rows 19 and 20 are blank, both frames
//     stand, `errorCount` is below five;
//   - after Enter on a whole text, row 17 holds it and the command buffer is empty;
//   - after the farewell the screen says goodbye with the cursor at row 13, column 1.
// A disagreement throws OracleViolation, whose message holds the screen.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/cp866_text.h"
#include "console/core/key_string.h"
#include "console/core/screen_model.h"
#include "exercises/list_cursor.h"
#include "trainer/program_flow.h"

namespace klaviatura::testing {

struct OracleViolation : std::logic_error {
  using std::logic_error::logic_error;
};

// Where the program stands while it polls.
enum class Phase { Title, Exercise, Completed, GroupEnd, Menu, Farewell };

// What the oracle has seen: enough to tell that a run went through the whole list.
struct WalkCounts {
  std::int64_t keys = 0;
  std::int64_t exercisesStarted = 0;
  std::int64_t exercisesCompleted = 0;
  std::int64_t restarts = 0;  // after five errors
  std::int64_t groupEnds = 0;
  std::int64_t listRestarts = 0;
  std::int64_t menus = 0;
  std::int64_t bells = 0;
  std::int64_t errors = 0;  // counted errors, each with its click
};

class TrainerOracle {
 public:
  // `clickCount`: how many error clicks the speaker has been given so far.
  TrainerOracle(const ScreenModel& screen, const ProgramFlow& flow, const int& bellCount,
                const std::int64_t& clickCount);

  // The program polls: everything it shows must be as the model says.
  void BeforeKey() const;
  // The key handed to the program; the model moves on as the program must.
  void KeyGiven(const KeyString& key);
  // ProgramFlow::Run returned: it must have been on its way to the farewell.
  void AfterFarewell() const;

  Phase CurrentPhase() const { return phase_; }
  // The key that moves the program on: the next character of the exercise (Enter
  // when it is all typed), SPACE at a pause prompt, "1" in the menu.
  KeyString RightKey() const;
  // The exercise's next character, or empty when none is left (or no exercise runs).
  KeyString ExpectedCharacter() const;
  const WalkCounts& Counts() const { return counts_; }

 private:
  void ReadNextItem();
  void JudgeExerciseKey(const KeyString& key);
  void CountError();
  void Beep();

  [[noreturn]] void Fail(const std::string& what) const;
  void ExpectText(int row, int column, std::string_view cp866Bytes, int colour,
                  const char* what) const;
  void ExpectBlank(int row, int fromColumn, int toColumn, const char* what) const;
  void CheckExercise() const;

  const ScreenModel& screen_;
  const ProgramFlow& flow_;
  const int& bellCount_;
  const std::int64_t& clickCount_;

  ListCursor list_;
  Phase phase_ = Phase::Title;
  Cp866Text target_;
  int typed_ = 0;
  int errorCount_ = 0;
  int extraKeyCount_ = 0;
  bool judged_ = false;  // a key has been judged in this exercise
  KeyString lastKey_;
  WalkCounts counts_;
};

}  // namespace klaviatura::testing
