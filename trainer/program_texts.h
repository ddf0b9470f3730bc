// The fixed texts and tunes of the program's own screens: the title, the pause
// prompt, the group-end remark, the continue menu and the farewell. The places and
// colours they are shown in are in screen_layout.h. The two credits shown on the
// title screen come from the exercise list (exercises/credits.h and the list's first
// 13 items), since they name the same people and school as the list's texts.
#pragma once

#include "trainer/fixed_text.h"

namespace klaviatura::program_texts {

// Title screen.
inline constexpr auto kTitle =
    "Эта программа предназначена для тренировки учащихся по теме :"_cp866;
inline constexpr auto kTopicWords = " К Л А В И А Т У Р А   К О М П Ь Ю Т Е Р А "_cp866;
inline constexpr auto kTopic = Join(kQuote, kTopicWords, kQuote);
inline constexpr auto kAuthorLabel = "автор"_cp866;

inline constexpr auto kGroupEndRemark = "Господи,как же медленно Вы печатаете."_cp866;
inline constexpr auto kPausePrompt = "Для продолжения нажмите ПРОБЕЛ"_cp866;

// The continue menu.
inline constexpr auto kMenuQuestion = "Продолжим тренировку ?"_cp866;
inline constexpr auto kMenuAnswerYes = "1. Да"_cp866;
inline constexpr auto kMenuAnswerNo = "2. Нет"_cp866;
inline constexpr auto kMenuInstruction = "нажмите соответствующую ЦИФРУ"_cp866;

inline constexpr auto kFarewell = "До свидания."_cp866;

static_assert(kTitle.Length() == 61);
static_assert(kTopicWords.Length() == 43);
static_assert(kTopic.Length() == 45);

}  // namespace klaviatura::program_texts

namespace klaviatura::program_tunes {

// After the title's pause prompt and after the answer 1 in the continue menu.
inline constexpr auto kIntro = "O4L13EFGA.GA."_cp866;
// Ends in a long rest, so PlayTune returns as the last A is about to stop; the
// program then ends and silences the player, cutting off only that rest.
inline constexpr auto kFarewell = "o4l9a.ga.ga.agf.egaP1"_cp866;

}  // namespace klaviatura::program_tunes
