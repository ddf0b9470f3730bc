#include "trainer/program_flow.h"

#include "exercises/exercise_list.h"
#include "trainer/program_texts.h"
#include "trainer/screen_layout.h"
#include "trainer/typing_exercise.h"
#include "trainer/wait_for_key.h"

namespace klaviatura {

namespace {

constexpr int kEscapeCode = 27;

bool Is(const Cp866Text& text, std::string_view bytes) { return text == Cp866Text(bytes); }

}  // namespace

void ProgramFlow::Run() {
  Step step = Title();
  while (step != Step::Farewell) {
    switch (step) {
      case Step::Intro:
        step = Intro();
        break;
      case Step::Next:
        step = Next();
        break;
      case Step::Menu:
        step = ContinueMenu();
        break;
      case Step::Farewell:
        break;
    }
  }
  Farewell();
}

ProgramFlow::Step ProgramFlow::Title() {
  namespace layout = screen_layout;
  console_.ClearScreen();
  PrintPlaced(console_, layout::kTitle);
  PrintPlaced(console_, layout::kTopic);
  PrintPlaced(console_, layout::kAuthorLabel);
  // The author's name is the list's first items, one character code each; reading
  // them leaves the cursor on the first exercise text.
  const ScreenPlace credit = layout::kAuthorCreditLine.place;
  for (int i = 0; i < static_cast<int>(layout::kAuthorCreditLine.text.size()); ++i) {
    const float code = cursor_.readNextNumber();
    MoveTo(console_, {credit.row, credit.column + i, credit.colour});
    console_.PrintText(Cp866Text::FromCode(static_cast<int>(code)));
  }
  PrintPlaced(console_, layout::kMakerCreditLine);
  return PausePrompt() == PauseAnswer::Leave ? Step::Farewell : Step::Intro;
}

// PlayTune returns just before the tune's last note, which sounds on while the next
// screen is drawn.
ProgramFlow::Step ProgramFlow::Intro() {
  console_.ClearScreen();
  player_.PlayTune(program_tunes::kIntro);
  return Step::Next;
}

ProgramFlow::Step ProgramFlow::Next() {
  console_.ClearScreen();
  const Cp866Text item = cursor_.readNextText();
  if (Is(item, kGroupEndMarker)) return GroupEnd();
  if (Is(item, kListEndMarker)) {
    cursor_.restart();
    return Step::Menu;
  }
  if (TypingExercise(console_, player_, counters_, item, recorder_) == ExerciseResult::Quit) {
    return Step::Farewell;
  }
  // The workspace, with the confirmed text in the memory panel, stays under the prompt.
  return PausePrompt() == PauseAnswer::Leave ? Step::Farewell : Step::Next;
}

// Shown at every group end, whatever the pupil did: nothing is measured.
ProgramFlow::Step ProgramFlow::GroupEnd() {
  console_.ClearScreen();
  PrintPlaced(console_, screen_layout::kGroupEndRemark);
  return PausePrompt() == PauseAnswer::Leave ? Step::Farewell : Step::Menu;
}

// The menu sets no colour of its own: it always follows a pause prompt, so it is drawn
// in the prompt's yellow.
ProgramFlow::Step ProgramFlow::ContinueMenu() {
  using namespace screen_layout;
  console_.ClearScreen();
  PrintPlaced(console_, kMenuQuestion);
  PrintPlaced(console_, kMenuAnswerYes);
  PrintPlaced(console_, kMenuAnswerNo);
  PrintPlaced(console_, kMenuInstruction);
  for (;;) {
    const KeyString key = WaitForKey(console_);
    if (Is(key, "1")) {
      console_.ClearScreen();
      return Step::Intro;
    }
    if (Is(key, "2")) return Step::Farewell;
    console_.Beep();  // ESC included: only the answer 2 leaves from here
  }
}

ProgramFlow::PauseAnswer ProgramFlow::PausePrompt() {
  PrintPlaced(console_, screen_layout::kPausePrompt);
  for (;;) {
    const KeyString key = WaitForKey(console_);
    if (key == Cp866Text::FromCode(kEscapeCode)) return PauseAnswer::Leave;
    if (Is(key, " ")) return PauseAnswer::Continue;
    console_.Beep();
  }
}

void ProgramFlow::Farewell() {
  // From here on no key is taken: what the pupil types goes to the shell.
  console_.StopTakingKeys();
  console_.ClearScreen();
  PrintPlaced(console_, screen_layout::kFarewell);
  player_.PlayTune(program_tunes::kFarewell);
}

}  // namespace klaviatura
