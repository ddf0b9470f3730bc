#include "exercises/exercise_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "exercises/credits.h"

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

// Texts (markers left out) among positions first..last that satisfy `test`.
int Count(int first, int last, const std::function<bool(const std::u32string&)>& test) {
  int count = 0;
  for (int position = first; position <= last; ++position) {
    if (!IsMarker(position) && test(Item(position))) ++count;
  }
  return count;
}

int CountAt(std::initializer_list<int> positions,
            const std::function<bool(const std::u32string&)>& test) {
  int count = 0;
  for (const int position : positions) count += Count(position, position, test);
  return count;
}

int Shortest(int first, int last) {
  std::size_t shortest = SIZE_MAX;
  for (int position = first; position <= last; ++position)
    shortest = std::min(shortest, Item(position).size());
  return static_cast<int>(shortest);
}

int Longest(int first, int last) {
  std::size_t longest = 0;
  for (int position = first; position <= last; ++position)
    longest = std::max(longest, Item(position).size());
  return static_cast<int>(longest);
}

int Length(int position) { return static_cast<int>(Item(position).size()); }

auto Equals(std::u32string_view expected) {
  return [expected](const std::u32string& text) { return text == expected; };
}
auto EndsWith(std::u32string_view ending) {
  return [ending](const std::u32string& text) { return text.ends_with(ending); };
}
auto Contains(std::u32string_view part) {
  return [part](const std::u32string& text) { return text.find(part) != std::u32string::npos; };
}
bool HasLatin(const std::u32string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char32_t c) { return IsLatinUpper(c) || IsLatinLower(c); });
}
bool HasYo(const std::u32string& text) { return text.find_first_of(U"Ёё") != std::u32string::npos; }
bool BeginsSmall(const std::u32string& text) { return IsLower(text.front()); }
bool BeginsCapital(const std::u32string& text) { return IsUpper(text.front()); }
bool EndsInSentence(const std::u32string& text) { return EndsSentence(text.back()); }
bool EndsInLetter(const std::u32string& text) { return IsLetter(text.back()); }
bool Any(const std::u32string&) { return true; }

// A credit code: an unsigned decimal 0..255 without leading zeros.
bool IsCreditCode(const std::u32string& text) {
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), IsDigit))
    return false;
  if (text.size() > 1 && text.front() == U'0') return false;
  int value = 0;
  for (const char32_t c : text) value = value * 10 + static_cast<int>(c - U'0');
  return value <= 255;
}

constexpr std::initializer_list<int> kSplitFirstParts = {86, 88, 92};
constexpr std::initializer_list<int> kSplitSecondParts = {87, 89, 93};
constexpr std::initializer_list<int> kStoryOpenings = {95, 99, 102, 105, 108, 110, 112, 114};
constexpr std::u32string_view kHero = U"СЕМИПЯДОВ";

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

TEST(ExerciseList, CreditCodesSpellTheAuthorCredit) {
  std::string spelled;
  for (int position = 1; position <= 13; ++position) {
    SCOPED_TRACE(position);
    ASSERT_TRUE(IsCreditCode(Item(position)));
    spelled += static_cast<char>(
        std::stoi(std::string(ExerciseList()[static_cast<std::size_t>(position - 1)])));
  }
  EXPECT_EQ(spelled, kAuthorCredit.View());
}

TEST(ExerciseList, EveryStatedPropertyHolds) {
  struct Row {
    const char* property;
    int actual;
    int expected;
  };
  const auto beginsWithHero = [](const std::u32string& text) { return text.starts_with(kHero); };
  const Row rows[] = {
      // What the items are.
      {"items", static_cast<int>(ExerciseList().size()), 121},
      {"empty items", Count(1, 121, [](const std::u32string& text) { return text.empty(); }), 0},
      {"well-formed credit codes at 1..13", Count(1, 13, IsCreditCode), 13},
      {"exercise texts", Count(14, 121, Any), 102},

      // Group sizes and lengths.
      {"group 1 size", Count(14, 58, Any), 45},
      {"group 2 size", Count(60, 73, Any), 14},
      {"group 3 size", Count(75, 82, Any), 8},
      {"group 4 size", Count(84, 93, Any), 10},
      {"group 5 size", Count(95, 106, Any), 12},
      {"group 6 size", Count(108, 120, Any), 13},
      {"group 1 shortest", Shortest(14, 58), 3},
      {"group 1 longest", Longest(14, 58), 56},
      {"group 2 shortest", Shortest(60, 73), 32},
      {"group 2 longest", Longest(60, 73), 60},
      {"group 3 shortest", Shortest(75, 82), 25},
      {"group 3 longest", Longest(75, 82), 54},
      {"group 4 shortest", Shortest(84, 93), 16},
      {"group 4 longest", Longest(84, 93), 55},
      {"group 5 shortest", Shortest(95, 106), 25},
      {"group 5 longest", Longest(95, 106), 54},
      {"group 6 shortest", Shortest(108, 120), 19},
      {"group 6 longest", Longest(108, 120), 55},
      {"local names 16..21 shortest", Shortest(16, 21), 8},
      {"local names 16..21 longest", Longest(16, 21), 16},
      {"pupils' remarks 23..25 shortest", Shortest(23, 25), 32},
      {"pupils' remarks 23..25 longest", Longest(23, 25), 39},
      {"length at 57", Length(57), 27},
      {"length at 58", Length(58), 56},
      {"length at 66", Length(66), 60},
      {"texts of 60 characters",
       Count(14, 120, [](const std::u32string& text) { return text.size() == 60; }), 1},
      {"texts over 60 characters",
       Count(14, 120, [](const std::u32string& text) { return text.size() > 60; }), 0},

      // The samples stand in their groups.
      {"pupils' remark sample in 23..25",
       Count(23, 25, Equals(U"НАМ байты не надо - игРУ пОДаваЙ")), 1},
      {"group 2 sample of 32", Count(60, 73, Equals(U"Что вы РУгаЕТЕСь,как малыЕ дети.")), 1},
      {"group 2 sample of 37", Count(60, 73, Equals(U"Сигнал к атаке - ТРИ зелёных СВИСТКА.")), 1},
      {"group 3 sample", Count(75, 82, Equals(U"Я за вас своЮ РАботу делать не собиРАЮсь.")), 1},
      {"group 4 sample", Count(84, 93, Equals(U"А вы и ухом не МОРГНУЛИ.")), 1},
      {"group 5 sample", Count(95, 106, Equals(U"Он знал,что проснётся через полчаса.")), 1},

      // Final punctuation.
      {"group 2 ending in a full stop", Count(60, 73, EndsWith(U".")), 12},
      {"group 2 ending in !!", Count(60, 73, EndsWith(U"!!")), 1},
      {"position 60 (names a pupil) ending in a letter", Count(60, 60, EndsInLetter), 1},
      {"group 3 ending in a full stop", Count(75, 82, EndsWith(U".")), 7},
      {"group 3 ending in ?!", Count(75, 82, EndsWith(U"?!")), 1},

      // Letter case mixed inside words.
      {"local names 16..21 mixing case", Count(16, 21, MixesCaseInsideAWord), 4},
      {"group 2 mixing case", Count(60, 73, MixesCaseInsideAWord), 13},
      {"group 3 mixing case", Count(75, 82, MixesCaseInsideAWord), 7},
      {"group 4 mixing case", Count(84, 93, MixesCaseInsideAWord), 5},
      {"group 5 mixing case", Count(95, 106, MixesCaseInsideAWord), 1},
      {"group 6 stories 108..118 mixing case", Count(108, 118, MixesCaseInsideAWord), 0},
      {"position 58 mixing case", Count(58, 58, MixesCaseInsideAWord), 1},

      // Latin letters outside group 1: algebra in two sayings, one of them in group 3.
      {"texts with Latin letters in groups 2..6", Count(60, 120, HasLatin), 2},
      {"texts with Latin letters in group 3", Count(75, 82, HasLatin), 1},

      // The split sayings of group 4: 86-87, 88-89, 92-93.
      {"first parts ending mid-sentence", CountAt(kSplitFirstParts, std::not_fn(EndsInSentence)),
       3},
      {"second parts beginning small", CountAt(kSplitSecondParts, BeginsSmall), 3},
      {"group 4 beginning small", Count(84, 93, BeginsSmall), 3},
      {"group 4 ending a sentence", Count(84, 93, EndsInSentence), 7},

      // The stories of groups 5 and 6 (4, 3, 3, 2 and 2, 2, 2, 5 items): the first item
      // of each names the hero, and no item inside a story begins with his name.
      {"story openings naming the hero", CountAt(kStoryOpenings, Contains(kHero)), 8},
      {"items inside a story beginning with the hero's name",
       Count(95, 118, beginsWithHero) - CountAt(kStoryOpenings, beginsWithHero), 0},
      {"story items 95..118 ending a sentence", Count(95, 118, EndsInSentence), 23},
      {"groups 5 and 6 beginning with a capital", Count(95, 120, BeginsCapital), 25},

      // Across all 102 texts.
      {"texts with the letter ё", Count(14, 120, HasYo), 18},
      {"texts with a blank after a comma", Count(14, 120, Contains(U", ")), 2},
      {"texts with a character outside the set",
       Count(14, 120,
             [](const std::u32string& text) {
               return !std::all_of(text.begin(), text.end(), IsAllowed);
             }),
       0},
      {"texts beginning or ending with a blank",
       Count(
           14, 120,
           [](const std::u32string& text) { return text.front() == U' ' || text.back() == U' '; }),
       0},
      {"texts with two blanks in a row", Count(14, 120, Contains(U"  ")), 0},
      {"texts shorter than 3",
       Count(14, 120, [](const std::u32string& text) { return text.size() < 3; }), 0},

      // The maker credit names the school the list names at 26.
      {"maker credit length", static_cast<int>(kMakerCredit.Length()), 28},
      {"maker credit and position 26 begin with the same word",
       static_cast<int>(
           Decode(kMakerCredit.View()).substr(0, Decode(kMakerCredit.View()).find(U' ')) ==
           Item(26).substr(0, Item(26).find(U' '))),
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    EXPECT_EQ(row.actual, row.expected);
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

}  // namespace
}  // namespace klaviatura
