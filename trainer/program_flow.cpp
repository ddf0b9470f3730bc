#include "trainer/program_flow.h"

#include "exercises/credits.h"
#include "exercises/exercise_list.h"
#include "trainer/program_texts.h"
#include "trainer/typing_exercise.h"
#include "trainer/wait_for_key.h"

namespace klaviatura {

namespace {

constexpr int kEscapeCode = 27;
constexpr int kAuthorCreditLength = 13;

constexpr int kTopicColour = 4;
constexpr int kAuthorLabelColour = 2;
constexpr int kAuthorCreditColour = 10;
constexpr int kMakerCreditColour = 5;
constexpr int kRemarkColour = 13;
constexpr int kPromptColour = 14;
constexpr int kFarewellColour = 14;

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
  using namespace program_texts;
  console_.ClearScreen();
  // In the colour the screen starts with: nothing is set before it.
  console_.MoveCursor(9, 10);
  console_.PrintLine(Text(kTitle));
  console_.SetColour(kTopicColour);
  console_.MoveCursor(11, 19);
  console_.PrintLine(Text(kTopic));
  console_.SetColour(kAuthorLabelColour);
  console_.MoveCursor(17, 55);
  console_.PrintLine(Text(kAuthorLabel));
  // The author's name is the list's first 13 items, one character code each; reading
  // them leaves the cursor on the first exercise text.
  console_.SetColour(kAuthorCreditColour);
  for (int i = 1; i <= kAuthorCreditLength; ++i) {
    const float code = cursor_.readNextNumber();
    console_.MoveCursor(17, 60 + i);
    console_.PrintText(Cp866Text::FromCode(static_cast<int>(code)));
  }
  console_.SetColour(kMakerCreditColour);
  console_.MoveCursor(18, 51);
  console_.PrintLine(Text(kMakerCredit));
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
  console_.SetColour(kRemarkColour);
  console_.MoveCursor(13, 16);
  console_.PrintLine(Text(program_texts::kGroupEndRemark));
  return PausePrompt() == PauseAnswer::Leave ? Step::Farewell : Step::Menu;
}

// The menu sets no colour of its own: it always follows a pause prompt, so it is drawn
// in the prompt's yellow.
ProgramFlow::Step ProgramFlow::ContinueMenu() {
  using namespace program_texts;
  console_.ClearScreen();
  console_.MoveCursor(10, 27);
  console_.PrintLine(Text(kMenuQuestion));
  console_.MoveCursor(12, 33);
  console_.PrintLine(Text(kMenuAnswerYes));
  console_.MoveCursor(13, 33);
  console_.PrintLine(Text(kMenuAnswerNo));
  console_.MoveCursor(15, 24);
  console_.PrintLine(Text(kMenuInstruction));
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
  console_.SetColour(kPromptColour);
  console_.MoveCursor(20, 20);
  console_.PrintLine(Text(program_texts::kPausePrompt));
  for (;;) {
    const KeyString key = WaitForKey(console_);
    if (key == Cp866Text::FromCode(kEscapeCode)) return PauseAnswer::Leave;
    if (Is(key, " ")) return PauseAnswer::Continue;
    console_.Beep();
  }
}

void ProgramFlow::Farewell() {
  console_.ClearScreen();
  console_.SetColour(kFarewellColour);
  console_.MoveCursor(12, 32);
  console_.PrintLine(Text(program_texts::kFarewell));
  player_.PlayTune(program_tunes::kFarewell);
}

}  // namespace klaviatura
