/*
 * Checks the reader from the outside, with whole files given as strings. One table holds files
 * that must pass, with their items and counts; another holds files that must fail, with their
 * exact faults. Items come back in code page 866, so ToUtf8 and TeacherItems turn them into UTF-8
 * to compare with the literals here. Two further tests cover the frame around the teacher's items,
 * also after a move, and the wording of fault lines and summaries.
 */
#include "exercises/teacher_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866.h"
#include "base/utf8.h"
#include "exercises/exercise_list.h"

namespace klaviatura {

// Lets GoogleTest print a fault as readable text when a comparison fails. It is found through the
// namespace of ListFault, so it has to stay outside the unnamed namespace below.
void PrintTo(const ListFault& fault, std::ostream* out) { *out << FormatListFault("f", fault); }

namespace {

std::string ToUtf8(std::string_view cp866) {
  std::string utf8;
  // The cast matters where char is signed: a letter from 0x80 up would otherwise be negative.
  for (char byte : cp866) AppendUtf8(utf8, Cp866ToUnicode(static_cast<std::uint8_t>(byte)));
  return utf8;
}

// The teacher's part of the list (credit codes and the final "Q1" left out), in UTF-8.
std::vector<std::string> TeacherItems(const TeacherList& list) {
  const ExerciseItems items = list.Items();
  std::vector<std::string> utf8;
  // Starts after the 13 credit codes and stops one short of the end. Writing i + 1 < size, not i <
  // size - 1, avoids unsigned wrap-around on an empty list.
  for (std::size_t i = 13; i + 1 < items.size(); ++i) utf8.push_back(ToUtf8(items[i]));
  return utf8;
}

// The items include the "Q" markers, but texts does not count them; longest is in characters, not
// in UTF-8 bytes.
struct GoodFile {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
  int texts, groups, longest;
};

// In the second row, "Q" closes the first group and the file's end closes the second, so four
// items give 3 texts and 2 groups; the longest is "English" with 7. The "#Q" row shows that a
// comment is skipped before markers are looked for.
TEST(TeacherList, GoodFilesGiveTheirItemsInOrder) {
  const std::string sixty(60, 'x');
  const GoodFile files[] = {
      {"one text, no final line end", "Школа", {"Школа"}, 1, 1, 5},
      {"two groups, the second closed by the file's end",
       "Школа\nзвоНок\nQ\nEnglish\n",
       {"Школа", "звоНок", "Q", "English"},
       3,
       2,
       7},
      {"a last group closed by Q: the end adds no group", "мама\nQ\n", {"мама", "Q"}, 1, 1, 4},
      {"comments and blank lines are skipped",
       "# my class\n\nмама\n   \n\t\n#Q\nпапа\n",
       {"мама", "папа"},
       2,
       1,
       4},
      {"CR LF line ends", "мама\r\nQ\r\nпапа\r\n", {"мама", "Q", "папа"}, 2, 2, 4},
      {"a byte-order mark before the first line", "\xEF\xBB\xBF# comment\nЁж\n", {"Ёж"}, 1, 1, 2},
      {"a byte-order mark before a first text", "\xEF\xBB\xBFQwerty\n", {"Qwerty"}, 1, 1, 6},
      {"a text of exactly 60 characters", sixty + "\n", {sixty}, 1, 1, 60},
      {"inner blanks, symbols, a '#' after the start",
       "57+75 = 132 # ok\n",
       {"57+75 = 132 # ok"},
       1,
       1,
       16},
      {"\"q\" and \"Q2\" are texts, not markers", "q\nQ2\n", {"q", "Q2"}, 2, 1, 2},
  };
  for (const GoodFile& file : files) {
    SCOPED_TRACE(file.name);
    const TeacherListReading reading = ReadTeacherList(file.bytes);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector. A failed ASSERT also ends the test, and the rows after it do not run.
    ASSERT_TRUE(reading.faults.empty()) << FormatListFault("f", reading.faults.front());
    ASSERT_TRUE(reading.list.has_value());
    EXPECT_EQ(TeacherItems(*reading.list), file.items);
    EXPECT_EQ(reading.list->TextCount(), file.texts);
    EXPECT_EQ(reading.list->GroupCount(), file.groups);
    EXPECT_EQ(reading.list->LongestText(), file.longest);
  }
}

// The three lines of the file become three items, so the size is 13 + 3 + 1 = 17 and the teacher's
// first item has index 13.
TEST(TeacherList, CreditCodesComeFirstAndTheListEndMarkerLast) {
  TeacherListReading reading = ReadTeacherList("мама\nQ\nпапа\n");
  ASSERT_TRUE(reading.list.has_value());
  const ExerciseItems items = reading.list->Items();
  ASSERT_EQ(items.size(), 13U + 3U + 1U);
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(items[i], ExerciseList()[i]);
  EXPECT_EQ(items.back(), kListEndMarker);

  // Moved, the list still serves the same bytes.
  const TeacherList moved = std::move(*reading.list);
  // "мама" takes four bytes in code page 866, short enough that a string commonly keeps it inside
  // itself. The view stays good because moving the vector leaves its string objects where they
  // are.
  EXPECT_EQ(ToUtf8(moved.Items()[13]), "мама");
}

// The faults must be given in the order the reader reports them: by line, and within a line first
// the characters from left to right, then length, blanks at the ends and the end marker.
struct BadFile {
  const char* name;
  std::string bytes;
  std::vector<ListFault> faults;
};

TEST(TeacherList, BadFilesListEveryFaultWithItsLine) {
  const std::string sixtyOne(61, 'x');
  const BadFile files[] = {
      {"a text longer than 60 characters",
       "ok\n" + sixtyOne + "\n",
       {{2, "text of 61 characters is longer than 60"}}},
      {"a character code page 866 lacks",
       "Straße\n",
       {{1, "character 'ß' (U+00DF) at column 5 is not in code page 866"}}},
      {"a control character", "a\tb\n", {{1, "control character U+0009 at column 2"}}},
      {"a lone CR inside a line", "a\rb\r\n", {{1, "control character U+000D at column 2"}}},
      {"a C1 control character", "ab\xC2\x85\n", {{1, "control character U+0085 at column 3"}}},
      {"leading and trailing blanks",
       " мама\nпапа \n Q\n",
       {{1, "text begins with a blank"},
        {2, "text ends with a blank"},
        {3, "text begins with a blank"}}},
      {"the list end marker as a text",
       "мама\nQ1\n",
       {{2, "\"Q1\" cannot be an exercise text: the trainer takes it for the list's end"}}},
      {"not UTF-8 (a code page 866 file)",
       "ok\n\x8C\xA0\xAC\xA0\n",
       {{2, "not UTF-8: the byte at column 1 begins no character; save the file as UTF-8"}}},
      {"an overlong encoding",
       "a\xC0\xAF\n",
       {{1, "not UTF-8: the byte at column 2 begins no character; save the file as UTF-8"}}},
      {"a sequence cut short by the line's end",
       "ab\xD0\n",
       {{1, "not UTF-8: the byte at column 3 begins no character; save the file as UTF-8"}}},
      {"an empty file", "", {{0, "no exercise text"}}},
      {"only comments and blank lines", "# nothing yet\n\n", {{0, "no exercise text"}}},
      {"group ends with nothing before them",
       "Q\nмама\nQ\nQ\n",
       {{1, "group end \"Q\" with no exercise text in its group"},
        {4, "group end \"Q\" with no exercise text in its group"}}},
      {"several faults in one line, and in several lines",
       "# header\n Straße" + std::string(60, 'x') + "\nгод\nQ1\n",
       {{2, "character 'ß' (U+00DF) at column 6 is not in code page 866"},
        {2, "text of 67 characters is longer than 60"},
        {2, "text begins with a blank"},
        {4, "\"Q1\" cannot be an exercise text: the trainer takes it for the list's end"}}},
  };
  for (const BadFile& file : files) {
    SCOPED_TRACE(file.name);
    const TeacherListReading reading = ReadTeacherList(file.bytes);
    EXPECT_FALSE(reading.list.has_value());
    // Whole vectors are compared, so a missing, extra or misplaced fault fails as well as a wrong
    // text.
    EXPECT_EQ(reading.faults, file.faults);
  }
}

TEST(TeacherList, FaultsAndSummaryNameTheFile) {
  EXPECT_EQ(FormatListFault("class5.txt", {7, "text ends with a blank"}),
            "class5.txt:7: text ends with a blank");
  EXPECT_EQ(FormatListFault("class5.txt", {0, "no exercise text"}), "class5.txt: no exercise text");

  const TeacherListReading one = ReadTeacherList("a\n");
  const TeacherListReading many = ReadTeacherList("мама\nQ\nпапа мыла\n");
  // Both lists are dereferenced below, so the test must stop here if either file was refused.
  ASSERT_TRUE(one.list && many.list);
  EXPECT_EQ(SummariseTeacherList("a.txt", *one.list),
            "a.txt: 1 text in 1 group, the longest 1 character");
  // "папа мыла" has 9 characters, its inner blank included. The file before it covers the singular
  // forms.
  EXPECT_EQ(SummariseTeacherList("b.txt", *many.list),
            "b.txt: 2 texts in 2 groups, the longest 9 characters");
}

}  // namespace
}  // namespace klaviatura
