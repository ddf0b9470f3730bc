/*
 * Feeds small files as bytes to ReadTeacherList and compares what comes back: the items, the
 * counts, the encoding and the messages. Most tests are tables of cases that one loop runs, so a
 * new case is usually a new row. The list holds code page 866 and its messages are structures, so
 * helpers first turn both into UTF-8 strings that can stand beside the literals. Messages are
 * compared as whole vectors, so one that is extra, lost or out of order fails its case. The
 * wording is compared too, so rewording a message in English means changing the rows here.
 */
#include "exercises/teacher_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866.h"
#include "base/utf8.h"
#include "exercises/exercise_list.h"

namespace klaviatura {

namespace {

// A ListMessage keeps its line apart from its text, so the number is put in front here: a fault of
// the whole file becomes "0: no exercise text".
std::string Line(const ListMessage& message) {
  return std::to_string(message.line) + ": " + EnglishText(message);
}

// Every message of a reading as "LINE: text" in English, a note's text in its frame.
std::vector<std::string> Messages(const TeacherListReading& reading) {
  std::vector<std::string> lines;
  for (const ListMessage& message : reading.messages) lines.push_back(Line(message));
  return lines;
}

// Leaves the notes out and keeps the order, so a row of bad files need not list the replacements
// or the encoding that the reader also tells about.
std::vector<std::string> Faults(const TeacherListReading& reading) {
  std::vector<std::string> lines;
  for (const ListMessage& message : reading.messages) {
    if (message.IsFault()) lines.push_back(Line(message));
  }
  return lines;
}

std::string ToUtf8(std::string_view cp866) {
  std::string utf8;
  // Where char is signed, a Cyrillic byte is negative: "Ш", 0x98, would be -104. The cast makes it
  // 152 again before the lookup.
  for (char byte : cp866) AppendUtf8(utf8, Cp866ToUnicode(static_cast<std::uint8_t>(byte)));
  return utf8;
}

// The teacher's part of the list (credit codes and the final "Q1" left out), in UTF-8.
std::vector<std::string> TeacherItems(const TeacherList& list) {
  const ExerciseItems items = list.Items();
  std::vector<std::string> utf8;
  // Index 13 is position 14, the teacher's first text. Testing i + 1 < size() leaves the final
  // "Q1" out and, unlike size() - 1, cannot wrap around on an empty list. With 17 items the loop
  // takes indexes 13 to 15.
  for (std::size_t i = 13; i + 1 < items.size(); ++i) utf8.push_back(ToUtf8(items[i]));
  return utf8;
}

// The items are in UTF-8 and include each "Q" that stays in the list, but not a closing one whose
// place the list's end takes.
struct GoodFile {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
  // Texts leaves the markers out, while groups counts the one that the list's end closes: "Школа",
  // "звоНок", "Q", "English" are 3 texts in 2 groups. Longest counts characters, not UTF-8 bytes,
  // so "Школа" alone gives 5, not 10.
  int texts, groups, longest;
};

TEST(TeacherList, GoodFilesGiveTheirItemsInOrder) {
  // The longest text allowed; the bad files hold its neighbour of 61, so the two together pin the
  // limit from both sides.
  const std::string sixty(60, 'x');
  // Some rows guard rules that are easy to break. A "Q" is the last group's end even when comments
  // and blank lines follow it, so it cannot be judged by being the file's last line. "#Q" is a
  // comment and ends no group. A line with only a tab is blank and ignored, though a tab within a
  // text is a fault.
  const GoodFile files[] = {
      {"one text, no final line end", "Школа", {"Школа"}, 1, 1, 5},
      {"two groups, the second closed by the file's end",
       "Школа\nзвоНок\nQ\nEnglish\n",
       {"Школа", "звоНок", "Q", "English"},
       3,
       2,
       7},
      {"a last group closed by Q: the list's end takes its place, so the menu comes once",
       "мама\nQ\n# end\n\n",
       {"мама"},
       1,
       1,
       4},
      {"comments and blank lines are skipped",
       "# my class\n\nмама\n   \n\t\n#Q\nпапа\n",
       {"мама", "папа"},
       2,
       1,
       4},
      {"CR LF line ends", "мама\r\nQ\r\nпапа\r\n", {"мама", "Q", "папа"}, 2, 2, 4},
      {"DOS's end-of-file mark after the last line",
       "мама\r\nпапа\r\n\x1A",
       {"мама", "папа"},
       2,
       1,
       4},
      {"lines of Word's no-break and thin spaces are blank lines",
       "мама\n\u00A0\n \u202F\t\u2009\nпапа\n",
       {"мама", "папа"},
       2,
       1,
       4},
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
    // The rows share the same checks, so a failure's line number alone would not tell which file
    // it was; the trace adds the name.
    SCOPED_TRACE(file.name);
    const TeacherListReading reading = ReadTeacherList(file.bytes);
    // An ASSERT, because the lines below dereference the list. It leaves the whole test, so the
    // rows after a failing one do not run; the messages printed with it show why the file was
    // refused.
    ASSERT_FALSE(reading.HasFaults()) << ::testing::PrintToString(Messages(reading));
    ASSERT_TRUE(reading.list.has_value());
    EXPECT_EQ(TeacherItems(*reading.list), file.items);
    EXPECT_EQ(reading.list->TextCount(), file.texts);
    EXPECT_EQ(reading.list->GroupCount(), file.groups);
    EXPECT_EQ(reading.list->LongestText(), file.longest);
  }
}

TEST(TeacherList, CreditCodesComeFirstAndTheListEndMarkerLast) {
  TeacherListReading reading = ReadTeacherList("мама\nQ\nпапа\n");
  ASSERT_TRUE(reading.list.has_value());
  const ExerciseItems items = reading.list->Items();
  // The 13 credit codes, then "мама", "Q" and "папа", then "Q1": 17 in all.
  ASSERT_EQ(items.size(), 13U + 3U + 1U);
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(items[i], ExerciseList()[i]);
  EXPECT_EQ(items.back(), kListEndMarker);

  // Moved, the list still serves the same bytes.
  const TeacherList moved = std::move(*reading.list);
  // "мама" is only four bytes in code page 866, and common libraries keep so short a string inside
  // the string object itself. The view therefore stays good only if the move hands over the
  // vector's storage whole. Moving or copying the strings one by one into new storage would leave
  // it pointing at the old place.
  EXPECT_EQ(ToUtf8(moved.Items()[13]), "мама");
}

// The faults stand in the order the reader gives them, each with its line in front; notes are not
// listed, as Faults drops them.
struct BadFile {
  const char* name;
  std::string bytes;
  std::vector<std::string> faults;
};

TEST(TeacherList, BadFilesListEveryFaultWithItsLine) {
  // One character past the limit.
  const std::string sixtyOne(61, 'x');
  // Columns count characters from 1, so "ß" in "Straße" is at 5, and comment lines count as lines.
  // In the last row the blank, the 6 letters and 60 x make 67, and the blank moves "ß" to column
  // 6; the faults of one line come as character, length, blanks. After UTF-8's mark the reader
  // does not fall back on another encoding. Some literals are split after \xBF because a hex
  // escape takes in every hex digit that follows: "\xBFa" would be one escape, too big for a char.
  const BadFile files[] = {
      {"a text longer than 60 characters",
       "ok\n" + sixtyOne + "\n",
       {"2: text of 61 characters is longer than 60"}},
      {"a letter no keyboard here types",
       "Straße\n",
       {"1: 'ß' at column 5 is on neither the Russian nor the US keyboard"}},
      {"a tab", "a\tb\n", {"1: a tab at column 2; put a blank in its place"}},
      {"a lone CR inside a line",
       "a\rb\r\n",
       {"1: an invisible control character at column 2; delete it"}},
      {"a C1 control character",
       "ab\xC2\x85\n",
       {"1: an invisible control character at column 3; delete it"}},
      {"leading and trailing blanks",
       " мама\nпапа \n",
       {"1: text begins with a blank", "2: text ends with a blank"}},
      {"the list end marker as a text",
       "мама\nQ1\n",
       {"2: \"Q1\" cannot be an exercise text: the trainer takes it for the list's end"}},
      {"a group end with a soft hyphen, from a word processor",
       "мама\nQ\xC2\xAD\nпапа\n",
       {"2: \"Q\" with invisible characters cannot be an exercise text: the trainer takes it "
        "for a group's end; if a group ends here, leave Q alone on its line"}},
      {"not UTF-8 after UTF-8's byte-order mark",
       "\xEF\xBB\xBFok\n\x8C\xA0\xAC\xA0\n",
       {"2: not UTF-8: the byte at column 1 begins no character; save the file as UTF-8"}},
      {"an overlong encoding after the mark",
       "\xEF\xBB\xBF"
       "a\xC0\xAF\n",
       {"1: not UTF-8: the byte at column 2 begins no character; save the file as UTF-8"}},
      {"a sequence cut short by the line's end, after the mark",
       "\xEF\xBB\xBF"
       "ab\xD0\n",
       {"1: not UTF-8: the byte at column 3 begins no character; save the file as UTF-8"}},
      {"an empty file", "", {"0: no exercise text"}},
      {"only comments and blank lines", "# nothing yet\n\n", {"0: no exercise text"}},
      {"group ends with nothing before them",
       "Q\nмама\nQ\nQ\n",
       {"1: group end \"Q\" with no exercise text in its group",
        "4: group end \"Q\" with no exercise text in its group"}},
      {"several faults in one line, and in several lines",
       "# header\n Straße" + std::string(60, 'x') + "\nгод\nQ1\n",
       {"2: 'ß' at column 6 is on neither the Russian nor the US keyboard",
        "2: text of 67 characters is longer than 60", "2: text begins with a blank",
        "4: \"Q1\" cannot be an exercise text: the trainer takes it for the list's end"}},
  };
  for (const BadFile& file : files) {
    SCOPED_TRACE(file.name);
    const TeacherListReading reading = ReadTeacherList(file.bytes);
    // One fault anywhere withholds the whole list, even where other lines are good, as "ok" is in
    // the first row.
    EXPECT_FALSE(reading.list.has_value());
    EXPECT_EQ(Faults(reading), file.faults);
  }
}

// UTF-16 with its byte-order mark, from UTF-8 text.
std::string Utf16(std::string_view utf8, bool littleEndian) {
  // The mark has no zero byte, so a plain literal serves. A caller that wants the text without it
  // cuts off the first two bytes.
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (std::size_t at = 0; at < utf8.size();) {
    const DecodedCharacter decoded = DecodeUtf8(utf8.substr(at));
    at += decoded.size;
    char32_t value = *decoded.character;
    std::u16string units;
    if (value >= 0x10000) {
      // Above U+FFFF a character takes two units: the value less 0x10000 is split into its upper
      // and lower ten bits. For "😀", U+1F600, that leaves 0xF600, whose halves are 0x3D and 0x200,
      // so the units are 0xD83D and 0xDE00.
      value -= 0x10000;
      units = {static_cast<char16_t>(0xD800 + (value >> 10)),
               static_cast<char16_t>(0xDC00 + (value & 0x3FF))};
    } else {
      units = {static_cast<char16_t>(value)};
    }
    for (const char16_t unit : units) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      // "Ш", U+0428, becomes 28 04 in little-endian and 04 28 in big-endian. The braces build a
      // string of exactly two characters, so the zero byte of an ASCII letter is kept; "Q" is 51
      // 00.
      bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
  }
  return bytes;
}

struct EncodedFile {
  const char* name;
  std::string bytes;
  // Empty when no encoding fits. A refused file can still have one: UTF-16 that breaks off is
  // named as UTF-16 and then refused.
  std::optional<ListEncoding> encoding;
  std::vector<std::string> items;  // none: refused
  // Notes and faults together, each with its line in front, since the note that names the encoding
  // is part of what is checked.
  std::vector<std::string> messages;
};

TEST(TeacherList, EachEncodingIsToldByItsBytesAndNamedWhenNotUtf8) {
  const std::string utf8 = "Школа\r\nQ\r\nЁж №5 😀\r\n";
  const std::vector<std::string> items = {"Школа", "Q", "Ёж №5"};
  const std::string emoji = "'😀' at column 7 is on neither the Russian nor the US keyboard";
  const std::string utf8Text = "Школа\r\nQ\r\nЁж №5\r\n";
  // The "5" after \xB9 and \xFC is written \x35, as a plain 5 would be read into the escape before
  // it. The lone surrogate row gives its length, 8, because a string made from a bare pointer
  // would end at the first zero byte. The row cut short adds a single byte, which leaves half a
  // unit at the end.
  const EncodedFile files[] = {
      {"UTF-8", utf8Text, ListEncoding::Utf8, items, {}},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8Text, ListEncoding::Utf8WithMark, items, {}},
      {"UTF-16 little-endian (Notepad's Unicode)",
       Utf16(utf8Text, true),
       ListEncoding::Utf16Le,
       items,
       {"0: note: read as UTF-16, little-endian (Notepad's \"Unicode\")"}},
      {"UTF-16 big-endian",
       Utf16(utf8Text, false),
       ListEncoding::Utf16Be,
       items,
       {"0: note: read as UTF-16, big-endian"}},
      {"UTF-16 beyond the first 65536 characters: a surrogate pair",
       Utf16(utf8, true),
       ListEncoding::Utf16Le,
       {},
       {"0: note: read as UTF-16, little-endian (Notepad's \"Unicode\")", "3: " + emoji}},
      {"Windows-1251 (Notepad's ANSI)",
       "\xD8\xEA\xEE\xEB\xE0\r\nQ\r\n\xA8\xE6 \xB9\x35\r\n",
       ListEncoding::Windows1251,
       items,
       {"0: note: read as Windows-1251 (Notepad's \"ANSI\"), not as UTF-8"}},
      {"code page 866",
       "\x98\xAA\xAE\xAB\xA0\r\nQ\r\n\xF0\xA6 \xFC\x35\r\n",
       ListEncoding::Cp866,
       items,
       {"0: note: read as code page 866 (DOS), not as UTF-8"}},
      // а..п are A0..AF in code page 866 and no letters in Windows-1251.
      {"code page 866 without the byte 98",
       "\xAC\xA0\xAC\xA0\n",
       ListEncoding::Cp866,
       {"мама"},
       {"0: note: read as code page 866 (DOS), not as UTF-8"}},
      // "мама" in Windows-1251 is "ьрьр" in code page 866: letters in both, a tie.
      {"Windows-1251 in the bytes both read as letters",
       "\xEC\xE0\xEC\xE0\n",
       ListEncoding::Windows1251,
       {"мама"},
       {"0: note: read as Windows-1251 (Notepad's \"ANSI\"), not as UTF-8"}},
      // Word's signs are Windows-1251's own; in code page 866 «, —, … and the
      // no-break space would be letters too, but the capital М and » box drawing.
      {"Windows-1251 pasted from Word",
       "\xAB\xCC\xE0\xEC\xE0\xBB \x97 \xEF\xE0\xEF\xE0\x85\xA0!\n",
       ListEncoding::Windows1251,
       {"\"Мама\" - папа... !"},
       {"0: note: read as Windows-1251 (Notepad's \"ANSI\"), not as UTF-8",
        "1: note: '«' replaced with '\"'", "1: note: '»' replaced with '\"'",
        "1: note: '—' replaced with '-'", "1: note: '…' replaced with '...'",
        "1: note: no-break space replaced with a blank"}},
      {"UTF-16 without its mark: a NUL byte",
       Utf16(utf8Text + "\xD0", true).substr(2),
       std::nullopt,
       {},
       {"0: not a text in UTF-8, UTF-16, Windows-1251 or code page 866; save it as UTF-8"}},
      {"bytes above 127 mostly signs in both",
       "\xB0\xB1\xB2\xB3\xB4 ok\n",
       std::nullopt,
       {},
       {"0: not a text in UTF-8, UTF-16, Windows-1251 or code page 866; save it as UTF-8"}},
      {"UTF-16 cut short",
       Utf16(utf8Text, true) + "\x41",
       ListEncoding::Utf16Le,
       {},
       {"0: note: read as UTF-16, little-endian (Notepad's \"Unicode\")",
        "0: begins as UTF-16 but is not valid UTF-16 further on; save it again as UTF-8"}},
      {"UTF-16 with a lone surrogate",
       std::string("\xFF\xFE"
                   "a\x00\x00\xD8\n\x00",
                   8),
       ListEncoding::Utf16Le,
       {},
       {"0: note: read as UTF-16, little-endian (Notepad's \"Unicode\")",
        "0: begins as UTF-16 but is not valid UTF-16 further on; save it again as UTF-8"}},
  };
  for (const EncodedFile& file : files) {
    SCOPED_TRACE(file.name);
    const TeacherListReading reading = ReadTeacherList(file.bytes);
    EXPECT_EQ(reading.encoding, file.encoding);
    EXPECT_EQ(Messages(reading), file.messages);
    // No expected items means refused. The two cannot be confused, because a file with no exercise
    // text is itself a fault and gives no list.
    ASSERT_EQ(reading.list.has_value(), !file.items.empty());
    if (reading.list) {
      EXPECT_EQ(TeacherItems(*reading.list), file.items);
    }
  }
}

// One line of a file, without its line end, and what the reader should make of it. The messages
// carry no line number; ExpectReadAsTyped adds it.
struct ReadAsTyped {
  const char* name;
  std::string line;
  std::string text;  // empty: refused
  std::vector<std::string> messages;
};

// Reads the line as a file of its own, or after `before`, which must be empty or exactly one line
// with its line end: the expected line number is 1 or 2 and nothing else.
void ExpectReadAsTyped(const ReadAsTyped& line, std::string_view before = "") {
  SCOPED_TRACE(line.name);
  const TeacherListReading reading = ReadTeacherList(std::string(before) + line.line + "\n");
  const int lineNumber = before.empty() ? 1 : 2;
  std::vector<std::string> expected;
  for (const std::string& message : line.messages) {
    expected.push_back(std::to_string(lineNumber) + ": " + message);
  }
  EXPECT_EQ(Messages(reading), expected);
  // An ASSERT in a helper leaves only the helper, so the caller's loop goes on to the next row.
  ASSERT_EQ(reading.list.has_value(), !line.text.empty());
  if (!reading.list) return;
  const std::vector<std::string> items = TeacherItems(*reading.list);
  ASSERT_FALSE(items.empty());
  // The line under test is the last of the file, so its text is the last item whether or not
  // another came before it.
  EXPECT_EQ(items.back(), line.text);
}

TEST(TeacherList, TypographyIsReplacedByWhatTheKeyboardTypesWithANoteEach) {
  // A note is given once in a line for each kind of character, so two ellipses make one note.
  // Lengths are taken after the replacing: 58 x and "…" become 58 + 3 = 61 and are refused.
  // Columns are taken after composing: "е" with its mark is 1, the no-break space 2, and "╬" 3. A
  // no-break space at the end becomes a blank and falls under the rule for blanks; the notes are
  // given even when the line is refused.
  const ReadAsTyped lines[] = {
      {"guillemets",
       "«Да»",
       "\"Да\"",
       {"note: '«' replaced with '\"'", "note: '»' replaced with '\"'"}},
      {"German and English quotes",
       "„a“ “b” ‟c”",
       "\"a\" \"b\" \"c\"",
       {"note: '„' replaced with '\"'", "note: '“' replaced with '\"'",
        "note: '”' replaced with '\"'", "note: '‟' replaced with '\"'"}},
      {"apostrophes",
       "don’t ‘x’ ‚y‛",
       "don't 'x' 'y'",
       {"note: '’' replaced with an apostrophe", "note: '‘' replaced with an apostrophe",
        "note: '‚' replaced with an apostrophe", "note: '‛' replaced with an apostrophe"}},
      {"dashes, hyphens and the minus",
       "a — b – c ‒ d‐e‑f −1",
       "a - b - c - d-e-f -1",
       {"note: '—' replaced with '-'", "note: '–' replaced with '-'", "note: '‒' replaced with '-'",
        "note: '‐' replaced with '-'", "note: '‑' replaced with '-'",
        "note: '−' replaced with '-'"}},
      {"an ellipsis, told once for two", "Ну… и…", "Ну... и...", {"note: '…' replaced with '...'"}},
      {"spaces of print",
       "5\u00A0кг 10\u202F000 a\u2009b",
       "5 кг 10 000 a b",
       {"note: no-break space replaced with a blank",
        "note: narrow no-break space replaced with a blank",
        "note: thin space replaced with a blank"}},
      {"a soft hyphen", "само\u00ADлёт", "самолёт", {"note: soft hyphen left out"}},
      {"е and a combining diaeresis",
       "е\u0308ж",
       "ёж",
       {"note: 'ё' written as a letter and a separate accent mark, read as one letter"}},
      {"и and a combining breve, capital too",
       "И\u0306од и\u0306",
       "Йод й",
       {"note: 'Й' written as a letter and a separate accent mark, read as one letter",
        "note: 'й' written as a letter and a separate accent mark, read as one letter"}},
      {"a composed letter counts one column",
       "е\u0308\u00A0╬",
       "",
       {"note: 'ё' written as a letter and a separate accent mark, read as one letter",
        "note: no-break space replaced with a blank",
        "'╬' at column 3 is on neither the Russian nor the US keyboard"}},
      {"a text made 61 long by its ellipsis",
       std::string(58, 'x') + "…",
       "",
       {"note: '…' replaced with '...'", "text of 61 characters is longer than 60"}},
      {"a no-break space at the end",
       "мама\u00A0",
       "",
       {"note: no-break space replaced with a blank", "text ends with a blank"}},
  };
  for (const ReadAsTyped& line : lines) ExpectReadAsTyped(line);
}

TEST(TeacherList, WhatNeitherKeyboardTypesIsRefusedWithItsColumn) {
  // The keyboards decide, not code page 866: "°" and "Ї" have a code there and are refused all the
  // same. Composing does not save a letter either, so "e" with its accent gets a note and then a
  // fault as "é", at column 9. Cyrillic "о" has no composed form with an acute, so that fault
  // names the letter under the mark. A lone soft hyphen would leave an empty text and is refused.
  // The last row begins with "!" because a line that begins with "#" would be a comment.
  const ReadAsTyped lines[] = {
      {"box drawing",
       "a╔═╗",
       "",
       {"'╔' at column 2 is on neither the Russian nor the US keyboard",
        "'═' at column 3 is on neither the Russian nor the US keyboard",
        "'╗' at column 4 is on neither the Russian nor the US keyboard"}},
      {"signs of code page 866 that no key gives",
       "20° √4 ■ ∙",
       "",
       {"'°' at column 3 is on neither the Russian nor the US keyboard",
        "'√' at column 5 is on neither the Russian nor the US keyboard",
        "'■' at column 8 is on neither the Russian nor the US keyboard",
        "'∙' at column 10 is on neither the Russian nor the US keyboard"}},
      {"Ukrainian letters of code page 866",
       "Їжак є",
       "",
       {"'Ї' at column 1 is on neither the Russian nor the US keyboard",
        "'є' at column 6 is on neither the Russian nor the US keyboard"}},
      {"a Latin letter with an accent, composed or not",
       "café cafe\u0301",
       "",
       {"'é' at column 4 is on neither the Russian nor the US keyboard",
        "note: 'é' written as a letter and a separate accent mark, read as one letter",
        "'é' at column 9 is on neither the Russian nor the US keyboard"}},
      {"a stress mark, which no letter takes in",
       "моло\u0301ко",
       "",
       {"an accent mark over 'о' at column 4 that no keyboard types; delete it"}},
      {"a mark with no letter before it",
       "\u0301a",
       "",
       {"an invisible character at column 1 that no keyboard types; delete it"}},
      {"a zero-width space",
       "a\u200Bb",
       "",
       {"an invisible character at column 2 that no keyboard types; delete it"}},
      {"an emoji", "ok 😀", "", {"'😀' at column 4 is on neither the Russian nor the US keyboard"}},
      {"only a soft hyphen",
       "\u00AD",
       "",
       {"note: soft hyphen left out",
        "an invisible character at column 1 that no keyboard types; delete it"}},
      {"what the keyboards type, all of it",
       "!\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~АЯаяЁё№",
       "!\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~АЯаяЁё№",
       {}},
  };
  for (const ReadAsTyped& line : lines) ExpectReadAsTyped(line);
}

TEST(TeacherList, ALineThatLooksLikeAGroupEndGetsADidYouMeanNote) {
  // This note comes with a fault in its three rows, since the blank or the tab is refused as well.
  const std::string withBlanks =
      "note: did you mean Q, the end of a group? Q ends a group only alone on its line, with no "
      "blanks";
  // The note only asks; it changes nothing. "q", "Й" and "й" stay texts and the list comes out,
  // and no group is ended on a guess.
  const ReadAsTyped lines[] = {
      {"q",
       "q",
       "q",
       {"note: did you mean Q, the end of a group? \"q\" alone on a line is an exercise text"}},
      {"Й, the Russian layout's Q",
       "Й",
       "Й",
       {"note: did you mean Q, the end of a group? \"Й\" alone on a line is an exercise text"}},
      {"й",
       "й",
       "й",
       {"note: did you mean Q, the end of a group? \"й\" alone on a line is an exercise text"}},
      {"Q and a blank", "Q ", "", {withBlanks, "text ends with a blank"}},
      {"Q between blanks",
       "  Q ",
       "",
       {withBlanks, "text begins with a blank", "text ends with a blank"}},
      {"Q and a tab", "Q\t", "", {withBlanks, "a tab at column 2; put a blank in its place"}},
      {"words are no slip", "Qq", "Qq", {}},
  };
  for (const ReadAsTyped& line : lines) ExpectReadAsTyped(line, "мама\n");
}

TEST(TeacherList, MessagesFillTheirValuesInByOrderOrByNumber) {
  const std::string values[] = {"a", "b"};
  EXPECT_EQ(FillIn("%s and %s", values), "a and b");
  // Numbers count from 1, so a message whose words come in another order can still take the same
  // values.
  EXPECT_EQ(FillIn("%2$s, then %1$s", values), "b, then a");
  // "%%" gives one percent sign, and a "%" at the very end stays as it is.
  EXPECT_EQ(FillIn("100%% %s%", values), "100% a%");
  // Three places stay as written: a third "%s" when there are two values, "%d", which is no place
  // for a value, and "%0$s", as there is no value 0. Too few values thus leave a visible gap in
  // the message and do not read past the array.
  EXPECT_EQ(FillIn("%s %s %s %d %0$s", values), "a b %s %d %0$s") << "no value, no change";
}

}  // namespace
}  // namespace klaviatura
