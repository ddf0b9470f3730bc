// The built-in list: what the program and the pupil rely on, checked over every item
// (markers, group sizes, credit codes, texts that fit and can be typed, the word-for-word
// texts), and one table of counts that describe the texts as they are.
#include "exercises/exercise_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "exercises/credits.h"
#include "exercises/teacher_list.h"

namespace klaviatura {
namespace {

// The list read back as Unicode, so the checks below speak of letters, not bytes.
std::u32string Decode(std::string_view bytes) {
  std::u32string text;
  for (const char byte : bytes) text += Cp866ToUnicode(static_cast<std::uint8_t>(byte));
  return text;
}

std::u32string Item(int position) {
  return Decode(ExerciseList()[static_cast<std::size_t>(position - 1)]);
}

bool IsLatinUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool IsLatinLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool IsRussianUpper(char32_t c) { return (c >= U'А' && c <= U'Я') || c == U'Ё'; }
bool IsRussianLower(char32_t c) { return (c >= U'а' && c <= U'я') || c == U'ё'; }
bool IsUpper(char32_t c) { return IsLatinUpper(c) || IsRussianUpper(c); }
bool IsLower(char32_t c) { return IsLatinLower(c) || IsRussianLower(c); }
bool IsLetter(char32_t c) { return IsUpper(c) || IsLower(c); }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAllowed(char32_t c) {
  return c == U' ' || IsLetter(c) || IsDigit(c) ||
         std::u32string_view(U"!%()*+,-./:<=>?_").find(c) != std::u32string_view::npos;
}
bool EndsSentence(char32_t c) { return c == U'.' || c == U'!' || c == U'?'; }

// A word is a run of letters (a hyphen or any other symbol ends it). It mixes case
// when it holds a small letter and, anywhere after its first letter, a capital:
// "звоНок", "иНФОРмаТики", "BInary" and "РУгаЕТЕСь" mix; "ТРИ", "Школа", "ЭВМ" and
// "Ёли" do not.
bool MixesCaseInsideAWord(const std::u32string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && !IsLetter(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && IsLetter(text[end])) ++end;
    const std::u32string_view word(text.data() + start, end - start);
    const bool hasLower = std::any_of(word.begin(), word.end(), IsLower);
    const bool hasLaterUpper =
        word.size() > 1 && std::any_of(word.begin() + 1, word.end(), IsUpper);
    if (hasLower && hasLaterUpper) return true;
    start = end;
  }
  return false;
}

bool IsMarker(int position) { return Item(position) == U"Q" || Item(position) == U"Q1"; }

// Positions first..last, markers left out.
std::vector<std::u32string> Texts(int first, int last) {
  std::vector<std::u32string> texts;
  for (int position = first; position <= last; ++position) {
    if (!IsMarker(position)) texts.push_back(Item(position));
  }
  return texts;
}

bool HasLatin(const std::u32string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char32_t c) { return IsLatinUpper(c) || IsLatinLower(c); });
}
bool HasYo(const std::u32string& text) { return text.find_first_of(U"Ёё") != std::u32string::npos; }
bool BeginsSmall(const std::u32string& text) { return IsLower(text.front()); }
bool EndsInSentence(const std::u32string& text) { return EndsSentence(text.back()); }

// A credit code: an unsigned decimal 0..255 without leading zeros.
bool IsCreditCode(const std::u32string& text) {
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), IsDigit))
    return false;
  if (text.size() > 1 && text.front() == U'0') return false;
  int value = 0;
  for (const char32_t c : text) value = value * 10 + static_cast<int>(c - U'0');
  return value <= 255;
}

constexpr int kFirstText = 14;
constexpr int kLastText = 120;
constexpr auto kLongestText = static_cast<std::size_t>(kMaxExerciseTextLength);

TEST(ExerciseList, MarkersStandWhereTheGroupsEnd) {
  std::vector<int> groupEnds;
  std::vector<int> listEnds;
  for (int position = 1; position <= kExerciseListLength; ++position) {
    if (Item(position) == U"Q") groupEnds.push_back(position);
    if (Item(position) == U"Q1") listEnds.push_back(position);
  }
  EXPECT_THAT(groupEnds, testing::ElementsAre(59, 74, 83, 94, 107));
  EXPECT_THAT(listEnds, testing::ElementsAre(121));
  EXPECT_EQ(ExerciseList()[58], kGroupEndMarker);
  EXPECT_EQ(ExerciseList()[120], kListEndMarker);
}

// The continue menu follows every group: the pupil meets six groups of these sizes.
TEST(ExerciseList, GroupSizes) {
  std::vector<int> sizes = {0};
  for (int position = kFirstText; position <= kExerciseListLength; ++position) {
    if (Item(position) == U"Q1") break;
    if (Item(position) == U"Q") {
      sizes.push_back(0);
    } else {
      ++sizes.back();
    }
  }
  EXPECT_THAT(sizes, testing::ElementsAre(45, 14, 8, 10, 12, 13));
}

TEST(ExerciseList, CreditCodesSpellTheAuthorCredit) {
  std::string spelled;
  for (int position = 1; position <= 13; ++position) {
    SCOPED_TRACE(position);
    ASSERT_TRUE(IsCreditCode(Item(position)));
    spelled += static_cast<char>(
        std::stoi(std::string(ExerciseList()[static_cast<std::size_t>(position - 1)])));
  }
  EXPECT_EQ(spelled, kAuthorCredit.View());
  // The maker credit names the school that the list names at 26.
  const std::u32string maker = Decode(kMakerCredit.View());
  EXPECT_EQ(maker.substr(0, maker.find(U' ')), Item(26).substr(0, Item(26).find(U' ')));
}

// What the screen and the keyboard need of every text: it fits the target line, can
// be typed (the blank, letters, digits and a few symbols), and has no blank that the
// pupil could not see: none at either end, none doubled.
TEST(ExerciseList, EveryTextFitsTheLineAndCanBeTyped) {
  for (int position = kFirstText; position <= kLastText; ++position) {
    if (IsMarker(position)) continue;
    SCOPED_TRACE(position);
    const std::u32string text = Item(position);
    EXPECT_GE(text.size(), 3u);
    EXPECT_LE(text.size(), kLongestText);
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), IsAllowed));
    EXPECT_NE(text.front(), U' ');
    EXPECT_NE(text.back(), U' ');
    EXPECT_EQ(text.find(U"  "), std::u32string::npos);
  }
}

// Texts that belong together are read in order: the first parts of the split sayings
// of group 4 end mid-sentence and their second parts begin small; each story of
// groups 5 and 6 opens by naming its hero, and no item inside a story begins with his
// name.
TEST(ExerciseList, SplitSayingsAndStoriesReadOnFromOneTextToTheNext) {
  for (const int first : {86, 88, 92}) {
    SCOPED_TRACE(first);
    EXPECT_FALSE(EndsInSentence(Item(first)));
    EXPECT_TRUE(BeginsSmall(Item(first + 1)));
  }
  constexpr std::u32string_view kHero = U"СЕМИПЯДОВ";
  const std::vector<int> openings = {95, 99, 102, 105, 108, 110, 112, 114};
  for (int position = 95; position <= 118; ++position) {
    if (IsMarker(position)) continue;
    SCOPED_TRACE(position);
    const bool opening = std::find(openings.begin(), openings.end(), position) != openings.end();
    if (opening) {
      EXPECT_NE(Item(position).find(kHero), std::u32string::npos);
    } else {
      EXPECT_FALSE(Item(position).starts_with(kHero));
    }
  }
}

// Counts that describe the texts as they are, of one stretch of the list.
struct Counts {
  int texts;
  int shortest;
  int longest;
  int mixingCase;
  int endingASentence;
  int endingInAFullStop;
  int beginningSmall;
  int withLatin;
  int withYo;
  int withABlankAfterAComma;
  int ofTheLongestLength;
  friend bool operator==(const Counts&, const Counts&) = default;
};

void PrintTo(const Counts& c, std::ostream* out) {
  *out << "{" << c.texts << ", " << c.shortest << ", " << c.longest << ", " << c.mixingCase << ", "
       << c.endingASentence << ", " << c.endingInAFullStop << ", " << c.beginningSmall << ", "
       << c.withLatin << ", " << c.withYo << ", " << c.withABlankAfterAComma << ", "
       << c.ofTheLongestLength << "}";
}

Counts CountsOf(int first, int last) {
  const std::vector<std::u32string> texts = Texts(first, last);
  const auto count = [&](const std::function<bool(const std::u32string&)>& test) {
    return static_cast<int>(std::count_if(texts.begin(), texts.end(), test));
  };
  const auto bySize = [](const std::u32string& a, const std::u32string& b) {
    return a.size() < b.size();
  };
  return Counts{
      static_cast<int>(texts.size()),
      static_cast<int>(std::min_element(texts.begin(), texts.end(), bySize)->size()),
      static_cast<int>(std::max_element(texts.begin(), texts.end(), bySize)->size()),
      count(MixesCaseInsideAWord),
      count(EndsInSentence),
      count([](const std::u32string& text) { return text.back() == U'.'; }),
      count(BeginsSmall),
      count(HasLatin),
      count(HasYo),
      count([](const std::u32string& text) { return text.find(U", ") != std::u32string::npos; }),
      count([](const std::u32string& text) { return text.size() == kLongestText; }),
  };
}

TEST(ExerciseList, WhatTheTextsHold) {
  struct Row {
    const char* stretch;
    int first;
    int last;
    Counts counts;
  };
  const Row rows[] = {
      //                               texts short long mixed sentence '.' small Latin ё ", " 60
      {"group 1", 14, 58, {45, 3, 56, 19, 5, 0, 7, 25, 2, 0, 0}},
      {"group 2", 60, 73, {14, 32, 60, 13, 13, 12, 0, 0, 4, 0, 1}},
      {"group 3", 75, 82, {8, 25, 54, 7, 8, 7, 0, 1, 1, 0, 0}},
      {"group 4", 84, 93, {10, 16, 55, 5, 7, 7, 3, 1, 2, 0, 0}},
      {"group 5", 95, 106, {12, 25, 54, 1, 12, 12, 0, 0, 4, 0, 0}},
      {"group 6", 108, 120, {13, 19, 55, 0, 13, 12, 0, 0, 5, 2, 0}},
      {"local names", 16, 21, {6, 8, 16, 4, 0, 0, 2, 0, 0, 0, 0}},
      {"pupils' remarks", 23, 25, {3, 32, 39, 3, 2, 0, 0, 0, 1, 0, 0}},
      {"the stories", 95, 118, {23, 25, 55, 1, 23, 23, 0, 0, 8, 0, 0}},
      {"position 58", 58, 58, {1, 56, 56, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"position 60, naming a pupil", 60, 60, {1, 46, 46, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"position 66", 66, 66, {1, 60, 60, 1, 1, 1, 0, 0, 0, 0, 1}},
      {"all texts", kFirstText, kLastText, {102, 3, 60, 45, 58, 50, 10, 27, 18, 2, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stretch);
    EXPECT_EQ(CountsOf(row.first, row.last), row.counts);
  }
}

TEST(ExerciseList, GivenTextsStandWordForWord) {
  struct Row {
    int position;
    std::u32string_view text;
  };
  const Row rows[] = {
      {14, U"Школа"},
      {15, U"звоНок"},
      {22, U"осНОВы иНФОРмаТики и вычислительной техники"},
      {27, U"А ТЕПЕРЬ НЕМНОГО ПОШПРЕХАЕМ"},
      {28, U"English"},
      {29, U"Byte"},
      {30, U"Enter"},
      {31, U"BInary digiT"},
      {32, U"mouse"},
      {33, U"File"},
      {34, U"key"},
      {35, U"keybord"},
      {36, U"MeMoRy"},
      {37, U"DRiVEr"},
      {38, U"PaGe"},
      {39, U"DeLeTE"},
      {40, U"ClipBorD"},
      {41, U"Hard Disk"},
      {42, U"Floppy Disk"},
      {43, U"Bootable Disk"},
      {44, U"Standard DOS Memory"},
      {45, U"Extended Memory"},
      {46, U"Random Access Memory"},
      {47, U"Read Only Memory"},
      {48, U"Enter - Ввод"},
      {49, U"BS - BackSpace - возВРАТ пРОсТРАнства"},
      {50, U"Shift - сдвиг"},
      {51, U"CapsLock - Capital Letter Lock - фикСАЦия ЗАГЛАВНЫХ букв"},
      {52, U"NumLock ( Numeric keys Lock ) - Фиксация ЦифРоВыХ кЛавиШ"},
      {53, U"57+75-81/486*239"},
      {54, U"56%-98%=_!!!"},
      {55, U"34<>65"},
      {56, U"72><87"},
      {57, U"Ёли-пали,шо ж я наделал ?!!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    EXPECT_TRUE(Item(row.position) == row.text);
  }
}

TEST(ExerciseList, GivenTextsStandInTheirStretch) {
  struct Row {
    int first;
    int last;
    std::u32string_view text;
  };
  const Row rows[] = {
      {23, 25, U"НАМ байты не надо - игРУ пОДаваЙ"},
      {60, 73, U"Что вы РУгаЕТЕСь,как малыЕ дети."},
      {60, 73, U"Сигнал к атаке - ТРИ зелёных СВИСТКА."},
      {75, 82, U"Я за вас своЮ РАботу делать не собиРАЮсь."},
      {84, 93, U"А вы и ухом не МОРГНУЛИ."},
      {95, 106, U"Он знал,что проснётся через полчаса."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first);
    const std::vector<std::u32string> texts = Texts(row.first, row.last);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), row.text), 1);
  }
}

}  // namespace
}  // namespace klaviatura
