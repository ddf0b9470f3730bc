// The list checker's messages as the teacher reads them: in English without a catalogue,
// in Russian from po/ru.po under a Russian locale, on the sample lists a teacher brings
// from Windows Notepad (Windows-1251) and from Word (UTF-8 with its typography).
#include "app/exercise_file.h"

#include <gtest/gtest.h>
#include <libintl.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/teacher_language.h"

namespace klaviatura {
namespace {

// The build supplies the source folder, so the sample lists are found whatever directory the test
// is run from.
const std::string kSource = KLAVIATURA_SOURCE_DIR;
const std::string kNotepadList = kSource + "/tests/teachers/lists/notepad-1251.txt";
const std::string kWordList = kSource + "/tests/teachers/lists/word-pasted.txt";

// What --check-exercises prints for a list that passes: its messages, then the summary.
std::vector<std::string> Checked(const std::string& path, const std::string& shown) {
  const ExerciseFile file = LoadExerciseFile(path);
  std::vector<std::string> lines;
  for (const std::string& message : file.messages) {
    // Messages begin with the full path, which depends on where the sources lie. Swapping it for
    // the short name lets the expected lines be written out; a message that does not begin with
    // the path is kept as it is and fails the comparison.
    lines.push_back(message.substr(0, path.size()) == path ? shown + message.substr(path.size())
                                                           : message);
  }
  if (file.list) lines.push_back(SummariseTeacherList(shown, *file.list));
  return lines;
}

// Goes from text to summary without a file on disk. A refused list gives "no list", so a bad
// sample shows up as a failed comparison instead of a dereferenced empty optional.
std::string Summary(const std::string& fileText) {
  const TeacherListReading reading = ReadTeacherList(fileText);
  return reading.list ? SummariseTeacherList("a.txt", *reading.list) : "no list";
}

// n texts of `length` characters each, in one group.
std::string Texts(int count, int length) {
  std::string file;
  for (int i = 0; i < count; ++i) file += std::string(static_cast<std::size_t>(length), 'x') + "\n";
  return file;
}

// Nothing here sets a locale, and a C++ program starts in the "C" locale, where gettext returns
// the English text it was given. These lines are therefore the message texts of the source itself.
TEST(ExerciseFileMessages, InEnglishWithoutACatalogue) {
  EXPECT_EQ(
      FormatListMessage("class5.txt", {7, ListMessage::Kind::Fault, "text ends with a blank", {}}),
      "class5.txt:7: text ends with a blank");
  EXPECT_EQ(FormatListMessage("class5.txt", {0, ListMessage::Kind::Fault, "no exercise text", {}}),
            "class5.txt: no exercise text");
  EXPECT_EQ(FormatListMessage("c.txt",
                              {3, ListMessage::Kind::Note, "'%s' replaced with '%s'", {"«", "\""}}),
            "c.txt:3: note: '«' replaced with '\"'");
  EXPECT_EQ(Summary("a\n"), "a.txt: 1 text in 1 group, the longest 1 character");
  // The Q alone on its line ends the first group and is not counted as a text, which leaves two
  // texts in two groups. The longest, "папа мыла", has 9 characters, though it takes 17 bytes in
  // UTF-8.
  EXPECT_EQ(Summary("мама\nQ\nпапа мыла\n"),
            "a.txt: 2 texts in 2 groups, the longest 9 characters");

  // The note on the encoding concerns the whole file, so it comes first and has no line number.
  // The replacements follow in the order of the lines.
  EXPECT_EQ(Checked(kNotepadList, "урок3.txt"),
            (std::vector<std::string>{
                "урок3.txt: note: read as Windows-1251 (Notepad's \"ANSI\"), not as UTF-8",
                "урок3.txt:4: note: '«' replaced with '\"'",
                "урок3.txt:4: note: '»' replaced with '\"'",
                "урок3.txt:4: note: '—' replaced with '-'",
                "урок3.txt:4: note: '…' replaced with '...'",
                "урок3.txt: 4 texts in 2 groups, the longest 57 characters",
            }));
  // This list is UTF-8 already, so there is no note on the encoding. Letters written with a
  // separate accent mark are joined and reported, not refused.
  EXPECT_EQ(Checked(kWordList, "word.txt"),
            (std::vector<std::string>{
                "word.txt:2: note: '«' replaced with '\"'",
                "word.txt:2: note: '»' replaced with '\"'",
                "word.txt:2: note: '—' replaced with '-'",
                "word.txt:3: note: '…' replaced with '...'",
                "word.txt:4: note: no-break space replaced with a blank",
                "word.txt:4: note: '–' replaced with '-'",
                std::string{
                    "word.txt:6: note: 'Ё' written as a letter and a separate accent mark, read as "
                    "one letter"},
                std::string{
                    "word.txt:6: note: 'й' written as a letter and a separate accent mark, read as "
                    "one letter"},
                "word.txt:7: note: '“' replaced with '\"'",
                "word.txt:7: note: '”' replaced with '\"'",
                "word.txt:7: note: '’' replaced with an apostrophe",
                "word.txt: 5 texts in 2 groups, the longest 31 characters",
            }));
}

// The catalogue made from po/ru.po in a folder of the test's own, and the Russian
// locale, for the time of one test.
class RussianCatalogue : public ::testing::Test {
 protected:
  // Everything gettext needs to find a translation is prepared here, and each step that can fail
  // is an ASSERT: without a catalogue or a locale the tests would see English and fail with
  // misleading differences.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "klaviatura-po-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so `pattern` must be writable and is
    // copied to folder_ only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // gettext looks for FOLDER/LANGUAGE/LC_MESSAGES/DOMAIN.mo, and for the locale ru_RU it also
    // tries plain "ru".
    std::filesystem::create_directories(folder_ + "/ru/LC_MESSAGES");
    // With -c msgfmt also checks the catalogue, including that the format places of a translation
    // agree with the original, so a broken po/ru.po stops the test here.
    const std::string make = "msgfmt -c -o '" + folder_ + "/ru/LC_MESSAGES/" + kTextDomain +
                             ".mo' '" + kSource + "/po/ru.po'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr)
        << "no Russian locale: localedef -i ru_RU -f UTF-8 ru_RU.UTF-8";
    // gettext prefers LANGUAGE to the locale, so a value left in the environment could select
    // another language.
    unsetenv("LANGUAGE");
    bindtextdomain(kTextDomain, folder_.c_str());
    // Fixes the encoding of the translated texts, since the expected strings below are compared as
    // UTF-8 bytes.
    bind_textdomain_codeset(kTextDomain, "UTF-8");
  }
  // Runs even when SetUp stopped at a failed ASSERT. The locale goes back to "C" so that a test
  // expecting English can follow in the same process, and the error code keeps a failed removal
  // from throwing.
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

// The same two sample lists as in the English test, so the files, line numbers and order of notes
// must agree and only the wording differs. The summaries also show the plural forms at work: 57
// takes "символов", but 31 takes "символ".
TEST_F(RussianCatalogue, TheCheckerSpeaksRussian) {
  EXPECT_EQ(
      Checked(kNotepadList, "урок3.txt"),
      (std::vector<std::string>{
          std::string{"урок3.txt: примечание: прочитан в кодировке Windows-1251 (в Блокноте — "
                      "«ANSI»), а не UTF-8"},
          "урок3.txt:4: примечание: знак '«' заменён на '\"'",
          "урок3.txt:4: примечание: знак '»' заменён на '\"'",
          "урок3.txt:4: примечание: знак '—' заменён на '-'",
          "урок3.txt:4: примечание: знак '…' заменён на '...'",
          "урок3.txt: 4 текста в 2 группах, самый длинный — 57 символов",
      }));
  EXPECT_EQ(Checked(kWordList, "word.txt"),
            (std::vector<std::string>{
                "word.txt:2: примечание: знак '«' заменён на '\"'",
                "word.txt:2: примечание: знак '»' заменён на '\"'",
                "word.txt:2: примечание: знак '—' заменён на '-'",
                "word.txt:3: примечание: знак '…' заменён на '...'",
                "word.txt:4: примечание: неразрывный пробел заменён обычным пробелом",
                "word.txt:4: примечание: знак '–' заменён на '-'",
                std::string{
                    "word.txt:6: примечание: «Ё» записана как буква и отдельный значок; прочитана "
                    "как одна буква"},
                std::string{
                    "word.txt:6: примечание: «й» записана как буква и отдельный значок; прочитана "
                    "как одна буква"},
                "word.txt:7: примечание: знак '“' заменён на '\"'",
                "word.txt:7: примечание: знак '”' заменён на '\"'",
                "word.txt:7: примечание: знак «’» заменён на апостроф",
                "word.txt: 5 текстов в 2 группах, самый длинный — 31 символ",
            }));
}

TEST_F(RussianCatalogue, FaultsAndNotesOfEveryKindInRussian) {
  // Each row is the content of a file and every message it must give, in order. Two rows state
  // their length because a string made from a plain literal would end at its first zero byte.
  // Columns count characters, not bytes: the degree sign after "20" is in column 3, and a
  // byte-order mark takes no column, so the bad byte after it is in column 1. One line may give
  // several messages, as " мама " does for the blank at either end.
  const std::pair<std::string, std::vector<std::string>> files[] = {
      {"a\tb\n", {"f.txt:1: табуляция в столбце 2; поставьте вместо неё пробел"}},
      {" мама \n", {"f.txt:1: текст начинается с пробела", "f.txt:1: текст кончается пробелом"}},
      {"20°\n", {"f.txt:1: «°» в столбце 3 нет ни на русской, ни на английской клавиатуре"}},
      {"a\x01\n", {"f.txt:1: невидимый управляющий символ в столбце 2; удалите его"}},
      {"a\u200B\n",
       {"f.txt:1: невидимый символ в столбце 2, его не набрать на клавиатуре; удалите его"}},
      {"мо\u0301\n",
       {"f.txt:1: значок над буквой «о» в столбце 2 не набрать на клавиатуре; удалите его"}},
      {std::string(61, 'x') + "\n", {"f.txt:1: текст длиннее 60 символов: в нём 61"}},
      {"Q1\n",
       {"f.txt:1: «Q1» не может быть текстом упражнения: тренажёр примет его за конец списка"}},
      {"Q\na\n", {"f.txt:1: конец группы «Q», а в группе нет ни одного текста"}},
      {"# пусто\n", {"f.txt: в файле нет ни одного текста упражнения"}},
      {"\xEF\xBB\xBF\xFF\n",
       {"f.txt:1: не UTF-8: байт в столбце 1 не начинает ни одного символа; сохраните файл в "
        "UTF-8"}},
      {std::string("a\0b\n", 4),
       {"f.txt: это не текст в UTF-8, UTF-16, Windows-1251 или кодовой странице 866; сохраните "
        "файл в UTF-8"}},
      {"\xFF\xFE\x41",
       {"f.txt: примечание: прочитан в кодировке UTF-16 LE (в Блокноте — «Юникод»)",
        "f.txt: начинается как UTF-16, но дальше в нём ошибки UTF-16; сохраните файл заново в "
        "UTF-8"}},
      {std::string("\xFE\xFF\x00\x41\x00\x41", 6),
       {"f.txt: примечание: прочитан в кодировке UTF-16 BE (в Блокноте — «Юникод big endian»)"}},
      {"\xAC\xA0\xAC\xA0", {"f.txt: примечание: прочитан в кодировке 866 (DOS), а не UTF-8"}},
      {"мама\nq\n",
       {"f.txt:2: примечание: может быть, здесь нужна латинская Q, конец группы? «q» одна в "
        "строке — это текст упражнения"}},
      {"мама\nQ \n",
       {"f.txt:2: примечание: может быть, здесь нужна латинская Q, конец группы? Q "
        "заканчивает группу, только когда стоит в строке одна, без пробелов",
        "f.txt:2: текст кончается пробелом"}},
      {"5\u202Fкг 5\u2009кг за\u00ADдача\n",
       {"f.txt:1: примечание: узкий неразрывный пробел заменён обычным пробелом",
        "f.txt:1: примечание: тонкий пробел заменён обычным пробелом",
        "f.txt:1: примечание: мягкий перенос убран"}},
  };
  for (const auto& [bytes, expected] : files) {
    SCOPED_TRACE(bytes);
    const TeacherListReading reading = ReadTeacherList(bytes);
    std::vector<std::string> lines;
    for (const ListMessage& message : reading.messages) {
      lines.push_back(FormatListMessage("f.txt", message));
    }
    // Compares the whole list, so an extra message, a missing one or a changed order fails as
    // well.
    EXPECT_EQ(lines, expected);
  }
}

// Russian picks the form by the last digits: 1 and 21 take the first, 2 to 4 and 22 the second, 5
// and 11 the third. Each count in the line chooses for itself, so one summary can mix forms, as "5
// текстов" with "22 символа".
TEST_F(RussianCatalogue, TheSummaryTakesRussiansThreePluralForms) {
  EXPECT_EQ(Summary(Texts(1, 1)), "a.txt: 1 текст в 1 группе, самый длинный — 1 символ");
  // Two texts, a closing Q and one more text make three texts in two groups.
  EXPECT_EQ(Summary(Texts(2, 3) + "Q\n" + Texts(1, 3)),
            "a.txt: 3 текста в 2 группах, самый длинный — 3 символа");
  EXPECT_EQ(Summary(Texts(5, 22)), "a.txt: 5 текстов в 1 группе, самый длинный — 22 символа");
  // 11 ends in 1 and still takes the third form, which a rule looking only at the last digit would
  // get wrong.
  EXPECT_EQ(Summary(Texts(11, 11)), "a.txt: 11 текстов в 1 группе, самый длинный — 11 символов");
  // 60 characters is the longest text accepted; the table above refuses 61.
  EXPECT_EQ(Summary(Texts(21, 60)), "a.txt: 21 текст в 1 группе, самый длинный — 60 символов");
}

// Both paths can be opened for reading, so the refusal comes from the check of the file's kind and
// not from a failed open. Reading /dev/null would simply give no bytes, and the message would then
// speak of an empty list instead of a device.
TEST_F(RussianCatalogue, APathThatIsNoFileIsToldInRussian) {
  EXPECT_EQ(LoadExerciseFile("/").messages, std::vector<std::string>{"/: это папка, а не файл"});
  EXPECT_EQ(LoadExerciseFile("/dev/null").messages,
            std::vector<std::string>{"/dev/null: это устройство, а не файл"});
}

}  // namespace
}  // namespace klaviatura
