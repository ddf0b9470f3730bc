// Where everything on the trainer's screens stands: every fixed text with its row,
// column and colour, the lines whose text changes (the target, the command buffer, the
// memory panel, the author credit), the frames, and the spans that are blanked to take
// a text away again. The drawing code (workspace.cpp, typing_exercise.cpp, hints.cpp,
// program_flow.cpp) places everything from here and nothing from numbers of its own;
// the tests check the screens the program draws against the same table.
//
// Rows 1..25 and columns 1..80, as the Console counts them. The texts themselves are in
// exercise_texts.h and program_texts.h.
#pragma once

#include <string_view>

#include "console/core/console.h"
#include "exercises/credits.h"
#include "exercises/teacher_list.h"
#include "trainer/exercise_texts.h"
#include "trainer/program_texts.h"

namespace klaviatura {

// A place on the screen with the colour written there. kCurrentColour: no colour of
// its own, the text takes whatever colour the screen before it left set.
struct ScreenPlace {
  int row;
  int column;
  int colour;
};
inline constexpr int kCurrentColour = -1;

// A fixed text at its place.
struct PlacedText {
  std::string_view text;  // code page 866 bytes
  ScreenPlace place;
};

// Columns `column` .. `column + width - 1` of `row`, written over with blanks in the
// current colour.
struct BlankedSpan {
  int row;
  int column;
  int width;
};

namespace screen_layout {

// The typing exercise's workspace.
inline constexpr PlacedText kHeading{exercise_texts::kHeading, {3, 10, 12}};
inline constexpr PlacedText kEscapeKey{exercise_texts::kEscapeKey, {22, 6, 12}};
inline constexpr PlacedText kEscapeLegend{exercise_texts::kEscapeLegend, {22, 12, 15}};
inline constexpr PlacedText kCommandBufferTitle{exercise_texts::kCommandBufferTitle, {9, 25, 10}};
inline constexpr PlacedText kMemoryTitle{exercise_texts::kMemoryTitle, {15, 21, 12}};

// The lines of the exercise's own text. The target line shows the whole text: the
// typed part in kTypedColour, the rest after it in the place's colour. The command
// buffer shows what has been typed, the memory panel the confirmed text. The target
// line and the command buffer are blanked over the longest exercise text before
// they are written again.
inline constexpr ScreenPlace kTarget{6, 10, 15};
inline constexpr int kTypedColour = 8;
inline constexpr ScreenPlace kCommandBuffer{11, 10, kCurrentColour};
inline constexpr ScreenPlace kMemory{17, 10, 15};
inline constexpr int kTextWidth = kMaxExerciseTextLength;
inline constexpr BlankedSpan kTargetBlank{kTarget.row, kTarget.column, kTextWidth};
inline constexpr BlankedSpan kCommandBufferBlank{kCommandBuffer.row, kCommandBuffer.column,
                                                 kTextWidth};

// The two panels: a double frame of five rows over columns 6..72, in the colour of
// its title, drawn after the title.
inline constexpr int kFrameLeft = 6;
inline constexpr int kFrameRight = 72;
inline constexpr int kCommandBufferFrameTop = 8;
inline constexpr int kMemoryFrameTop = 14;

// The hints, all on one row; every hint is taken away by blanking kHintBlank.
inline constexpr PlacedText kWrongAlphabetHint{exercise_texts::kWrongAlphabetHint, {19, 17, 15}};
inline constexpr PlacedText kMissingSpaceHint{exercise_texts::kMissingSpaceHint, {19, 21, 15}};
inline constexpr PlacedText kWeakEnterHint{exercise_texts::kWeakEnterHint, {19, 9, 3}};
// Written without a line end: the cursor stays on the hint row after it.
inline constexpr PlacedText kStrongEnterHint{exercise_texts::kStrongEnterHint, {19, 21, 3}};
inline constexpr BlankedSpan kHintBlank{19, 1, 71};

// The messages, on the row below the hints. The premature-Enter message is blanked
// after its tune; the repeat message goes with the screen, cleared for the new start.
inline constexpr PlacedText kPrematureEnterMessage{exercise_texts::kPrematureEnterMessage,
                                                   {20, 7, 15}};
inline constexpr BlankedSpan kPrematureEnterBlank{20, 7, 64};
inline constexpr PlacedText kRepeatMessage{exercise_texts::kRepeatMessage, {20, 25, 15}};

// The title screen. The title line has no colour of its own: it shows in the colour
// the screen starts with. The author credit is written one character at a time from
// the exercise list's first items, from this place on.
inline constexpr PlacedText kTitle{program_texts::kTitle, {9, 10, kCurrentColour}};
inline constexpr PlacedText kTopic{program_texts::kTopic, {11, 19, 4}};
inline constexpr PlacedText kAuthorLabel{program_texts::kAuthorLabel, {17, 55, 2}};
inline constexpr PlacedText kAuthorCreditLine{klaviatura::kAuthorCredit, {17, 61, 10}};
inline constexpr PlacedText kMakerCreditLine{klaviatura::kMakerCredit, {18, 51, 5}};

// The program's other screens. The pause prompt stands under whatever screen it
// pauses; the continue menu has no colour of its own and so shows in the prompt's.
inline constexpr PlacedText kGroupEndRemark{program_texts::kGroupEndRemark, {13, 16, 13}};
inline constexpr PlacedText kPausePrompt{program_texts::kPausePrompt, {20, 20, 14}};
inline constexpr PlacedText kMenuQuestion{program_texts::kMenuQuestion, {10, 27, kCurrentColour}};
inline constexpr PlacedText kMenuAnswerYes{program_texts::kMenuAnswerYes, {12, 33, kCurrentColour}};
inline constexpr PlacedText kMenuAnswerNo{program_texts::kMenuAnswerNo, {13, 33, kCurrentColour}};
inline constexpr PlacedText kMenuInstruction{program_texts::kMenuInstruction,
                                             {15, 24, kCurrentColour}};
inline constexpr PlacedText kFarewell{program_texts::kFarewell, {12, 32, 14}};

}  // namespace screen_layout

// Sets the place's colour (unless it keeps the current one) and moves the cursor there.
void MoveTo(Console& console, const ScreenPlace& place);
// The text at its place, with a line end after it.
void PrintPlaced(Console& console, const PlacedText& placed);
// The text at its place, the cursor left just after it.
void PrintPlacedWithoutLineEnd(Console& console, const PlacedText& placed);
void PrintBlanks(Console& console, const BlankedSpan& span);

}  // namespace klaviatura
