#include "trainer/typing_exercise.h"

#include "trainer/exercise_texts.h"
#include "trainer/exercise_tunes.h"
#include "trainer/hints.h"
#include "trainer/key_judgement.h"
#include "trainer/wait_for_key.h"
#include "trainer/workspace.h"

namespace klaviatura {

namespace {

constexpr int kEscapeCode = 27;
constexpr int kEnterCode = 13;
constexpr int kMessageColour = 15;

bool IsKey(const KeyString& key, int code) { return key == Cp866Text::FromCode(code); }

// The state of one exercise. `remainingColumn` is always kTextColumn plus the length
// of `typedText`: where the untyped rest stands on row 6.
class Exercise {
 public:
  Exercise(Console& console, TunePlayer& player, RunCounters& counters, const Cp866Text& targetText,
           SessionRecorder& recorder)
      : console_(console),
        player_(player),
        counters_(counters),
        recorder_(recorder),
        targetText_(targetText) {}

  ExerciseResult Run();

 private:
  void Start();
  void Accept(const KeyString& key);
  void JudgeWrongKey(const KeyString& key);
  void StoreInMemory();
  void PrematureEnter();
  void CheckCount();

  Console& console_;
  TunePlayer& player_;
  RunCounters& counters_;
  SessionRecorder& recorder_;
  const Cp866Text& targetText_;
  Cp866Text remainingText_;
  Cp866Text typedText_;
  int remainingColumn_ = workspace::kTextColumn;
};

void Exercise::Start() {
  remainingText_ = targetText_;
  typedText_ = Cp866Text();
  remainingColumn_ = workspace::kTextColumn;
  DrawWorkspace(console_, remainingText_);
}

void Exercise::Accept(const KeyString& key) {
  using namespace workspace;
  ++remainingColumn_;
  typedText_ += key;
  remainingText_ = remainingText_.Right(remainingText_.Length() - 1);

  // Row 6 keeps the whole target in place: typed part dark grey, the rest white.
  console_.MoveCursor(kTargetRow, kTextColumn);
  console_.PrintSpaces(kTextWidth);
  console_.SetColour(kTypedColour);
  console_.MoveCursor(kTargetRow, kTextColumn);
  console_.PrintLine(typedText_);
  console_.SetColour(kTextColour);
  console_.MoveCursor(kTargetRow, remainingColumn_);
  console_.PrintLine(remainingText_);

  console_.MoveCursor(kCommandBufferRow, kTextColumn);
  console_.PrintSpaces(kTextWidth);
  console_.MoveCursor(kCommandBufferRow, kTextColumn);
  console_.PrintLine(typedText_);
}

void Exercise::JudgeWrongKey(const KeyString& key) {
  ++counters_.errorCount;
  const int expectedCode = remainingText_.FirstCode();
  const int typedCode = key.FirstCode();  // 0 for a key that produces no character
  if (IsWrongAlphabet(expectedCode, typedCode)) {
    recorder_.ErrorCounted(ErrorKind::WrongAlphabet);
    ShowWrongAlphabetHint(console_, player_);
  } else if (IsMissingSpace(expectedCode) && !IsKey(key, kBlankCode)) {
    recorder_.ErrorCounted(ErrorKind::MissingSpace);
    ShowMissingSpaceHint(console_, player_);
  } else {
    recorder_.ErrorCounted(ErrorKind::OtherWrongKey);
  }
  CheckCount();
}

// The confirmed text leaves the command buffer and stands in the memory panel.
void Exercise::StoreInMemory() {
  console_.MoveCursor(workspace::kCommandBufferRow, workspace::kTextColumn);
  console_.PrintSpaces(workspace::kTextWidth);
  console_.SetColour(workspace::kTextColour);
  console_.MoveCursor(workspace::kMemoryRow, workspace::kTextColumn);
  console_.PrintLine(typedText_);
}

// Nothing typed so far is lost: the pupil carries on from where the Enter came.
void Exercise::PrematureEnter() {
  console_.SetColour(kMessageColour);
  console_.MoveCursor(workspace::kMessageRow, 7);
  ++counters_.errorCount;
  recorder_.ErrorCounted(ErrorKind::PrematureEnter);
  console_.PrintLine(Text(exercise_texts::kPrematureEnterMessage));
  player_.PlayTune(exercise_tunes::kPrematureEnter);
  console_.MoveCursor(workspace::kMessageRow, 7);
  console_.PrintSpaces(64);
  CheckCount();
}

// Every counted error ends here: the click, and at the fifth error the exercise
// starts over. The repeat message is written while the click's second tone sounds;
// the screen is cleared and redrawn while the repeat tune's last note sounds.
void Exercise::CheckCount() {
  player_.PlayTune(exercise_tunes::kErrorClick);
  if (counters_.errorCount < RunCounters::kErrorLimit) return;
  counters_.errorCount = 0;
  recorder_.ExerciseRestarted();
  console_.SetColour(kMessageColour);
  console_.MoveCursor(workspace::kMessageRow, 25);
  console_.PrintLine(Text(exercise_texts::kRepeatMessage));
  player_.PlayTune(exercise_tunes::kRepeat);
  console_.ClearScreen();
  Start();
}

ExerciseResult Exercise::Run() {
  recorder_.ExerciseStarted(targetText_);
  Start();
  for (;;) {
    const KeyString key = WaitForKey(console_);
    if (IsKey(key, kEscapeCode)) return ExerciseResult::Quit;
    if (IsKey(key, kEnterCode)) {
      counters_.extraKeyCount = 0;
      if (typedText_ == targetText_) {
        StoreInMemory();
        recorder_.ExerciseCompleted();
        return ExerciseResult::Completed;
      }
      PrematureEnter();
    } else if (remainingText_.Empty()) {
      ++counters_.extraKeyCount;
      ShowEnterHint(console_, player_, counters_);
    } else if (remainingText_.Left(1) == key) {
      Accept(key);
    } else {
      JudgeWrongKey(key);
    }
  }
}

}  // namespace

ExerciseResult TypingExercise(Console& console, TunePlayer& player, RunCounters& counters,
                              const Cp866Text& targetText, SessionRecorder& recorder) {
  return Exercise(console, player, counters, targetText, recorder).Run();
}

}  // namespace klaviatura
