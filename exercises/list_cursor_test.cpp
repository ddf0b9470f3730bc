/*
 * Drives the cursor through whole passes of the built-in list and through one small list of its
 * own. The tests pin positions, counts and exact texts, so an edit to the built-in list can fail
 * them although the cursor is unchanged. The expected credit codes come from the author's credit
 * bytes, not from the list, so the two are checked against each other.
 */
#include "exercises/list_cursor.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp866_literal.h"
#include "base/fatal_error.h"
#include "exercises/credits.h"
#include "exercises/exercise_list.h"

namespace klaviatura {
namespace {

Cp866Text Text(std::string_view bytes) { return Cp866Text(bytes); }

int CreditCode(std::size_t index) {
  // Goes through unsigned char so that a byte above 127 stays in 128..255 where char is signed,
  // instead of turning negative.
  return static_cast<unsigned char>(kAuthorCredit.View()[index]);
}

// Fails both when the read returns normally and when the error carries another message or module
// name.
template <typename Read>
void ExpectExerciseFatal(Read read) {
  try {
    read();
    ADD_FAILURE() << "the read went through";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Message(), kIllegalFunctionCall);
    EXPECT_EQ(error.ModuleName(), kExerciseModule.name);
  }
}

// Reads as text until the next read is the item at `position`.
void MoveTo(ListCursor& cursor, int position) {
  while (cursor.Position() < position) cursor.readNextText();
}

TEST(ListCursor, FreshStartReadsTheCreditAsNumbersThenTheFirstExercise) {
  ListCursor cursor;
  EXPECT_EQ(cursor.Position(), 1);
  for (std::size_t i = 0; i < 13; ++i) {
    SCOPED_TRACE(i + 1);
    const float number = cursor.readNextNumber();
    EXPECT_EQ(number, static_cast<float>(CreditCode(i)));
  }
  EXPECT_EQ(cursor.readNextText(), Text("Школа"_cp866));
}

TEST(ListCursor, FirstPassReadsEveryItemOnceInOrder) {
  ListCursor cursor;
  for (int i = 0; i < 13; ++i) cursor.readNextNumber();
  int exercises = 0;
  // 14 to 121 is 108 items: five Q markers, the closing Q1 and the 102 exercises counted below.
  for (int position = 14; position <= 121; ++position) {
    SCOPED_TRACE(position);
    const Cp866Text text = cursor.readNextText();
    EXPECT_EQ(text.Bytes(), ExerciseList()[static_cast<std::size_t>(position - 1)]);
    const bool marker =
        position == 59 || position == 74 || position == 83 || position == 94 || position == 107;
    if (position == 57) {
      EXPECT_EQ(text, Text("Ёли-пали,шо ж я наделал ?!!"_cp866));
      EXPECT_EQ(text.Length(), 27);
    }
    if (position == 66) {
      EXPECT_EQ(text.Length(), 60);
    }
    if (marker) {
      EXPECT_EQ(text, Text("Q"));
    }
    if (position == 121) {
      EXPECT_EQ(text, Text("Q1"));
    }
    if (!marker && position != 121) ++exercises;
  }
  EXPECT_EQ(exercises, 102);
  EXPECT_EQ(cursor.Position(), ListCursor::kPastEnd);
}

TEST(ListCursor, LaterPassesServeTheCreditCodesAsDigitTexts) {
  ListCursor cursor;
  for (int i = 0; i < 13; ++i) cursor.readNextNumber();
  MoveTo(cursor, ListCursor::kPastEnd);
  cursor.restart();
  EXPECT_EQ(cursor.Position(), 1);
  for (std::size_t i = 0; i < 13; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(cursor.readNextText(), Text(std::to_string(CreditCode(i))));
  }
  EXPECT_EQ(cursor.readNextText(), Text("Школа"_cp866));
  // Fourteen reads have left the cursor at 15, so this reads 21 more items to reach 36.
  MoveTo(cursor, 36);
  EXPECT_EQ(cursor.readNextText(), Text("MeMoRy"));
}

TEST(ListCursor, SecondPassYields115ExercisesWith58BeforeTheFirstGroupEnd) {
  ListCursor cursor;
  MoveTo(cursor, ListCursor::kPastEnd);
  cursor.restart();
  int exercises = 0;
  int beforeFirstGroupEnd = -1;
  for (Cp866Text text = cursor.readNextText(); text != Text("Q1"); text = cursor.readNextText()) {
    if (text == Text("Q")) {
      // The -1 lets only the first Q record its count.
      if (beforeFirstGroupEnd < 0) beforeFirstGroupEnd = exercises;
    } else {
      ++exercises;
    }
  }
  // Read as texts, the 13 credit codes count as exercises too: 13 + 102 = 115. With the first Q at
  // position 59, 58 items come before it.
  EXPECT_EQ(exercises, 115);
  EXPECT_EQ(beforeFirstGroupEnd, 58);
}

TEST(ListCursor, ReadingPastTheLastItemIsFatal) {
  ListCursor cursor;
  MoveTo(cursor, ListCursor::kPastEnd);
  ExpectExerciseFatal([&] { cursor.readNextText(); });
  ExpectExerciseFatal([&] { cursor.readNextNumber(); });
  // Neither failed read may move the cursor.
  EXPECT_EQ(cursor.Position(), ListCursor::kPastEnd);
  cursor.restart();
  EXPECT_EQ(cursor.readNextNumber(), static_cast<float>(CreditCode(0)));
}

TEST(ListCursor, ReadingATextAsANumberIsFatal) {
  struct Case {
    int position;
    const char* why;
  };
  // The word and the two markers fail on their first character. Positions 53 and 55 begin with
  // digits, so they pass that check and are refused for the characters left over.
  const Case cases[] = {
      {14, "a word"},
      {53, "digits followed by symbols: a number must take the whole item"},
      {55, "digits, then <>"},
      {59, "the group end marker"},
      {121, "the list end marker"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    ListCursor cursor;
    MoveTo(cursor, row.position);
    ExpectExerciseFatal([&] { cursor.readNextNumber(); });
  }
}

// A teacher's list starts again from the restart position it gives, its first text.
TEST(ListCursor, RestartGoesToTheRestartPositionGiven) {
  const std::string_view items[] = {"65", "мама", "Q", "папа", "Q1"};
  // The cursor starts at 1 whatever the restart position is, so "65" is read once and skipped
  // after restart().
  ListCursor cursor(items, 2);
  EXPECT_EQ(cursor.readNextNumber(), 65.0F);
  for (const std::string_view item : {"мама", "Q", "папа", "Q1"}) {
    EXPECT_EQ(cursor.readNextText(), Text(item));
  }
  cursor.restart();
  EXPECT_EQ(cursor.Position(), 2);
  EXPECT_EQ(cursor.readNextText(), Text("мама"));
}

}  // namespace
}  // namespace klaviatura
