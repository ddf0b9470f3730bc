#include "trainer/typing_exercise.h"

#include "trainer/exercise_tunes.h"
#include "trainer/hints.h"
#include "trainer/key_judgement.h"
#include "trainer/screen_layout.h"
#include "trainer/wait_for_key.h"
#include "trainer/workspace.h"

namespace klaviatura {

namespace {

constexpr int kEscapeCode = 27;
constexpr int kEnterCode = 13;

bool IsKey(const KeyString& key, int code) { return key == Cp866Text::FromCode(code); }

// The state of one exercise. `remainingColumn` is always the target line's column
// plus the length of `typedText`: where the untyped rest stands on that line.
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
  int remainingColumn_ = screen_layout::kTarget.column;
};

void Exercise::Start() {
  remainingText_ = targetText_;
  typedText_ = Cp866Text();
  remainingColumn_ = screen_layout::kTarget.column;
  DrawWorkspace(console_, remainingText_);
}

void Exercise::Accept(const KeyString& key) {
  using namespace screen_layout;
  ++remainingColumn_;
  typedText_ += key;
  remainingText_ = remainingText_.Right(remainingText_.Length() - 1);
  recorder_.KeyAccepted();

  // The target line keeps the whole text in place: the typed part in the typed
  // colour, the rest in the line's own. The blanks take the colour still current.
  PrintBlanks(console_, kTargetBlank);
  MoveTo(console_, {kTarget.row, kTarget.column, kTypedColour});
  console_.PrintLine(typedText_);
  MoveTo(console_, {kTarget.row, remainingColumn_, kTarget.colour});
  console_.PrintLine(remainingText_);

  PrintBlanks(console_, kCommandBufferBlank);
  MoveTo(console_, kCommandBuffer);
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
  PrintBlanks(console_, screen_layout::kCommandBufferBlank);
  MoveTo(console_, screen_layout::kMemory);
  console_.PrintLine(typedText_);
}

// Nothing typed so far is lost: the pupil carries on from where the Enter came.
void Exercise::PrematureEnter() {
  ++counters_.errorCount;
  recorder_.ErrorCounted(ErrorKind::PrematureEnter);
  PrintPlaced(console_, screen_layout::kPrematureEnterMessage);
  player_.PlayTune(exercise_tunes::kPrematureEnter);
  PrintBlanks(console_, screen_layout::kPrematureEnterBlank);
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
  PrintPlaced(console_, screen_layout::kRepeatMessage);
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
