// The fixed texts of the typing exercise; where each is shown, and in which colour, is
// in screen_layout.h. Every text is exact code page 866; the lengths below are part of
// the screen layout (a hint must fit its row, the panel titles stand centred inside
// their frames), so each one is checked here at compile time and again by the tests.
#pragma once

#include "trainer/fixed_text.h"

namespace klaviatura::exercise_texts {

// Above the target line.
inline constexpr auto kHeading = "Введите данное слово или предложение в память компьютера :"_cp866;

// The bottom line: the key, then what it does.
inline constexpr auto kEscapeKey = "ESC -"_cp866;
inline constexpr auto kEscapeLegend = "выход из программы"_cp866;

// The titles of the two panels.
inline constexpr auto kCommandBufferTitle = "Б у ф е р    к о м а н д"_cp866;
inline constexpr auto kMemoryTitle = "П а м я т ь   к о м п ь ю т е р а"_cp866;

// A Latin key where a Russian one was expected, or the other way round.
inline constexpr auto kWrongAlphabetHint = "А алфавит за Вас тётя будет переключать ?!!"_cp866;

// A blank was expected.
inline constexpr auto kMissingSpaceHint =
    Join("Вы забыли ввести символ "_cp866, kQuote, " ПРОБЕЛ "_cp866, kQuote);

// Keys typed after the whole text instead of Enter: the weak hint first, the strong
// one from the third such key on.
inline constexpr auto kWeakEnterHint =
    "Напечатать информацию и ввести информацию - это две разные вещи"_cp866;
inline constexpr auto kStrongEnterHint =
    Join("Да, нажмите клавишу "_cp866, kQuote, " Enter "_cp866, kQuote, " пора казать"_cp866);

// Enter before the whole text was typed.
inline constexpr auto kPrematureEnterMessage =
    "Тру - тру - тру - у.. Не так быстро залётные. Ещё не всё ввели."_cp866;

// The fifth error; the exercise starts over.
inline constexpr auto kRepeatMessage = "Прийдётся повторить"_cp866;

static_assert(kCommandBufferTitle.Length() == 24);
static_assert(kMemoryTitle.Length() == 33);
static_assert(kMissingSpaceHint.Length() == 34);
static_assert(kWeakEnterHint.Length() == 63);
static_assert(kStrongEnterHint.Length() == 41);
static_assert(kPrematureEnterMessage.Length() == 63);

}  // namespace klaviatura::exercise_texts
