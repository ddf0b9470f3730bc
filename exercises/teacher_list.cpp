#include "exercises/teacher_list.h"

#include <unictype.h>
#include <uninorm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/cp866.h"
#include "base/utf8.h"
#include "exercises/exercise_list.h"

namespace klaviatura {

namespace {

constexpr std::size_t kCreditCodeCount = 13;

// The messages, in English; the catalogue translates them (po/).
namespace message {
constexpr const char* kNoneFits =
    N_("not a text in UTF-8, UTF-16, Windows-1251 or code page 866; save it as UTF-8");
constexpr const char* kBadUtf16 =
    N_("begins as UTF-16 but is not valid UTF-16 further on; save it again as UTF-8");
constexpr const char* kNoConverter = N_("cannot be read: this system cannot convert from %s");
constexpr const char* kRead1251 = N_("read as Windows-1251 (Notepad's \"ANSI\"), not as UTF-8");
constexpr const char* kRead866 = N_("read as code page 866 (DOS), not as UTF-8");
constexpr const char* kRead16Le = N_("read as UTF-16, little-endian (Notepad's \"Unicode\")");
constexpr const char* kRead16Be = N_("read as UTF-16, big-endian");
constexpr const char* kNoText = N_("no exercise text");
constexpr const char* kEmptyGroup = N_("group end \"Q\" with no exercise text in its group");
constexpr const char* kNotUtf8 =
    N_("not UTF-8: the byte at column %s begins no character; save the file as UTF-8");
constexpr const char* kTab = N_("a tab at column %s; put a blank in its place");
constexpr const char* kControl = N_("an invisible control character at column %s; delete it");
constexpr const char* kInvisible =
    N_("an invisible character at column %s that no keyboard types; delete it");
constexpr const char* kLoneMark =
    N_("an accent mark over '%s' at column %s that no keyboard types; delete it");
constexpr const char* kUntypeable =
    N_("'%s' at column %s is on neither the Russian nor the US keyboard");
constexpr const char* kTooLong = N_("text of %s characters is longer than %s");
constexpr const char* kBeginsWithBlank = N_("text begins with a blank");
constexpr const char* kEndsWithBlank = N_("text ends with a blank");
constexpr const char* kListEndAsText =
    N_("\"Q1\" cannot be an exercise text: the trainer takes it for the list's end");
constexpr const char* kGroupEndAsText =
    N_("\"Q\" with invisible characters cannot be an exercise text: the trainer takes it for "
       "a group's end; if a group ends here, leave Q alone on its line");
constexpr const char* kReplaced = N_("'%s' replaced with '%s'");
// The apostrophe named, not quoted: a quoted one beside the quoted character would read
// as three apostrophes in a row.
constexpr const char* kReplacedWithApostrophe = N_("'%s' replaced with an apostrophe");
constexpr const char* kNoBreakSpace = N_("no-break space replaced with a blank");
constexpr const char* kNarrowNoBreakSpace = N_("narrow no-break space replaced with a blank");
constexpr const char* kThinSpace = N_("thin space replaced with a blank");
constexpr const char* kSoftHyphen = N_("soft hyphen left out");
constexpr const char* kComposed =
    N_("'%s' written as a letter and a separate accent mark, read as one letter");
constexpr const char* kLikeGroupEnd =
    N_("did you mean Q, the end of a group? \"%s\" alone on a line is an exercise text");
constexpr const char* kGroupEndWithBlanks =
    N_("did you mean Q, the end of a group? Q ends a group only alone on its line, with no "
       "blanks");
}  // namespace message

// A character that editors put in for one the keyboard types, and what stands for it.
struct Replacement {
  char32_t character;
  std::string_view typed;
  // nullptr: the generic "'x' replaced with 'y'"; else a note of its own, given the
  // character as its value where it names it.
  const char* note;
};

constexpr Replacement kReplacements[] = {
    {U'«', "\"", nullptr},
    {U'»', "\"", nullptr},
    {U'„', "\"", nullptr},
    {U'“', "\"", nullptr},
    {U'”', "\"", nullptr},
    {U'‟', "\"", nullptr},
    {U'‘', "'", message::kReplacedWithApostrophe},
    {U'’', "'", message::kReplacedWithApostrophe},
    {U'‚', "'", message::kReplacedWithApostrophe},
    {U'‛', "'", message::kReplacedWithApostrophe},
    {U'—', "-", nullptr},
    {U'–', "-", nullptr},
    {U'‒', "-", nullptr},
    {U'‐', "-", nullptr},
    {U'‑', "-", nullptr},
    {U'−', "-", nullptr},
    {U'…', "...", nullptr},
    {U'\u00A0', " ", message::kNoBreakSpace},
    {U'\u202F', " ", message::kNarrowNoBreakSpace},
    {U'\u2009', " ", message::kThinSpace},
    {U'\u00AD', "", message::kSoftHyphen},
};

const Replacement* FindReplacement(char32_t character) {
  for (const Replacement& replacement : kReplacements) {
    if (replacement.character == character) return &replacement;
  }
  return nullptr;
}

// What the Russian (ЙЦУКЕН) or the US keyboard types: the printable ASCII characters
// on the one, the Russian letters and № on the other.
bool IsTypeable(char32_t character) {
  return (character >= 0x20 && character <= 0x7E) || (character >= U'А' && character <= U'я') ||
         character == U'Ё' || character == U'ё' || character == U'№';
}

bool IsControl(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

bool IsCombiningMark(char32_t character) {
  return uc_is_general_category(character, UC_CATEGORY_M);
}

// Shows nothing by itself: a mark, a format character, a separator other than the
// blank, or a code that stands for no character.
bool IsInvisible(char32_t character) {
  static const uc_general_category_t invisible = uc_general_category_or(
      uc_general_category_or(UC_CATEGORY_M, UC_CATEGORY_Cf),
      uc_general_category_or(uc_general_category_or(UC_CATEGORY_Z, UC_CATEGORY_Cn),
                             uc_general_category_or(UC_CATEGORY_Co, UC_CATEGORY_Cs)));
  return uc_is_general_category(character, invisible);
}

std::string Utf8(char32_t character) { return std::string(EncodeUtf8(character).View()); }

std::u32string Composed(const std::u32string& cluster) {
  static_assert(sizeof(char32_t) == sizeof(std::uint32_t));
  std::size_t length = 0;
  const std::unique_ptr<std::uint32_t, decltype(&std::free)> composed(
      u32_normalize(UNINORM_NFC, reinterpret_cast<const std::uint32_t*>(cluster.data()),
                    cluster.size(), nullptr, &length),
      &std::free);
  if (!composed) return cluster;
  return {reinterpret_cast<const char32_t*>(composed.get()), length};
}

// Blanks, tabs and the spaces of print only: Word's empty paragraph often holds a
// no-break space.
bool IsBlankLine(std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    const DecodedCharacter decoded = DecodeUtf8(line.substr(at));
    const char32_t character = decoded.character.value_or(U'x');
    const Replacement* replacement = FindReplacement(character);
    if (character != U' ' && character != U'\t' && !(replacement && replacement->typed == " ")) {
      return false;
    }
    at += decoded.size;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// One line that is neither a comment nor blank nor a group end: its text in code page
// 866, or the faults that keep it out of the list; and the notes on it either way.
class LineReader {
 public:
  LineReader(int lineNumber, std::vector<ListMessage>& messages)
      : lineNumber_(lineNumber), messages_(messages), firstOfLine_(messages.size()) {}

  std::optional<std::string> Read(std::string_view line) {
    if (TrimBlanks(line) == kGroupEndMarker) Note(message::kGroupEndWithBlanks);
    std::optional<std::vector<std::u32string>> clusters = Clusters(line);
    if (!clusters) return std::nullopt;
    int column = 0;
    for (const std::u32string& written : *clusters) {
      ++column;
      // A lone character of the keyboards or of print is composed already.
      const bool plain =
          written.size() == 1 && (IsTypeable(written[0]) || FindReplacement(written[0]));
      const std::u32string cluster = plain ? written : Composed(written);
      if (cluster != written && cluster.size() == 1 && !IsCombiningMark(cluster[0])) {
        NoteOnce(message::kComposed, {Utf8(cluster[0])});
      }
      const char32_t base = cluster[0];
      if (IsCombiningMark(base)) {
        Fault(message::kInvisible, {std::to_string(column)});
        text_ += '?';
        continue;
      }
      Append(base, column);
      if (cluster.size() > 1) Fault(message::kLoneMark, {Utf8(base), std::to_string(column)});
    }
    const auto length = static_cast<int>(text_.size());
    if (length > kMaxExerciseTextLength) {
      Fault(message::kTooLong, {std::to_string(length), std::to_string(kMaxExerciseTextLength)});
    }
    if (!text_.empty() && text_.front() == ' ') Fault(message::kBeginsWithBlank);
    if (!text_.empty() && text_.back() == ' ') Fault(message::kEndsWithBlank);
    if (text_ == kListEndMarker) Fault(message::kListEndAsText);
    // Only characters left out (soft hyphens) make a text of a line that was not Q.
    if (text_ == kGroupEndMarker) Fault(message::kGroupEndAsText);
    static const std::string kLikeQ[] = {"q", Cp866Byte(U'Й'), Cp866Byte(U'й')};
    if (std::find(std::begin(kLikeQ), std::end(kLikeQ), text_) != std::end(kLikeQ)) {
      Note(message::kLikeGroupEnd, {std::string(line)});
    }
    if (text_.empty() && !faulty_) Fault(message::kInvisible, {"1"});  // soft hyphens only
    if (faulty_) return std::nullopt;
    return text_;
  }

 private:
  static std::string Cp866Byte(char32_t character) {
    return std::string(1, static_cast<char>(*UnicodeToCp866(character)));
  }

  // The line's characters, each base character with the combining marks after it: one
  // column as an editor shows it.
  std::optional<std::vector<std::u32string>> Clusters(std::string_view line) {
    std::vector<std::u32string> clusters;
    int column = 0;
    for (std::size_t at = 0; at < line.size();) {
      const DecodedCharacter decoded = DecodeUtf8(line.substr(at));
      if (!decoded.character) {
        Fault(message::kNotUtf8, {std::to_string(column + 1)});
        return std::nullopt;  // the rest of the line cannot be read with certainty
      }
      const char32_t character = *decoded.character;
      if (clusters.empty() || !IsCombiningMark(character)) {
        clusters.emplace_back();
        ++column;
      }
      clusters.back() += character;
      at += decoded.size;
    }
    return clusters;
  }

  void Append(char32_t character, int column) {
    if (const Replacement* replacement = FindReplacement(character)) {
      if (replacement->note) {
        NoteOnce(replacement->note, {Utf8(character)});
      } else {
        NoteOnce(message::kReplaced, {Utf8(character), std::string(replacement->typed)});
      }
      text_ += replacement->typed;
      return;
    }
    if (IsTypeable(character)) {
      text_ += static_cast<char>(*UnicodeToCp866(character));
      return;
    }
    text_ += '?';  // refused, but it stands in the text for the checks of its blanks
    const std::string at = std::to_string(column);
    if (character == U'\t') {
      Fault(message::kTab, {at});
    } else if (IsControl(character)) {
      Fault(message::kControl, {at});
    } else if (IsInvisible(character)) {
      Fault(message::kInvisible, {at});
    } else {
      Fault(message::kUntypeable, {Utf8(character), at});
    }
  }

  void Fault(const char* format, std::vector<std::string> values = {}) {
    messages_.push_back({lineNumber_, ListMessage::Kind::Fault, format, std::move(values)});
    faulty_ = true;
  }
  void Note(const char* format, std::vector<std::string> values = {}) {
    messages_.push_back({lineNumber_, ListMessage::Kind::Note, format, std::move(values)});
  }
  // A replacement is told once per line, however often it occurs there.
  void NoteOnce(const char* format, std::vector<std::string> values) {
    const ListMessage note{lineNumber_, ListMessage::Kind::Note, format, std::move(values)};
    const auto ofLine = messages_.begin() + static_cast<std::ptrdiff_t>(firstOfLine_);
    if (std::find(ofLine, messages_.end(), note) == messages_.end()) {
      messages_.push_back(note);
    }
  }

  int lineNumber_;
  std::vector<ListMessage>& messages_;
  std::size_t firstOfLine_;  // the first of this line's messages
  std::string text_;
  bool faulty_ = false;
};

const char* EncodingNote(ListEncoding encoding) {
  switch (encoding) {
    case ListEncoding::Utf8:
    case ListEncoding::Utf8WithMark:
      return nullptr;
    case ListEncoding::Utf16Le:
      return message::kRead16Le;
    case ListEncoding::Utf16Be:
      return message::kRead16Be;
    case ListEncoding::Windows1251:
      return message::kRead1251;
    case ListEncoding::Cp866:
      return message::kRead866;
  }
  return nullptr;
}

ListMessage WholeFileFault(const char* format, std::vector<std::string> values = {}) {
  return {0, ListMessage::Kind::Fault, format, std::move(values)};
}

}  // namespace

bool TeacherListReading::HasFaults() const {
  return std::any_of(messages.begin(), messages.end(),
                     [](const ListMessage& message) { return message.IsFault(); });
}

// The views are taken from the member, not from the parameter: a short string may keep its bytes
// inside the string object, so the strings must be in their final place first. For the same reason
// items_ must not change afterwards.
TeacherList::TeacherList(std::vector<std::string> items) : items_(std::move(items)) {
  const auto credits = ExerciseList().first(kCreditCodeCount);
  views_.assign(credits.begin(), credits.end());
  bool textsSinceGroupEnd = false;
  for (const std::string& item : items_) {
    views_.push_back(item);
    if (item == kGroupEndMarker) {
      ++groupCount_;
      textsSinceGroupEnd = false;
      continue;
    }
    ++textCount_;
    textsSinceGroupEnd = true;
    // Code page 866 uses one byte per character, so the size in bytes is the length in characters.
    if (static_cast<int>(item.size()) > longestText_) longestText_ = static_cast<int>(item.size());
  }
  // Texts after the last "Q" form a group of their own: text, Q, text makes two groups, while
  // text, Q makes one.
  if (textsSinceGroupEnd) ++groupCount_;
  views_.push_back(kListEndMarker);
}

TeacherListReading ReadTeacherList(std::string_view fileBytes) {
  TeacherListReading reading;
  reading.encoding = GuessListEncoding(fileBytes);
  if (!reading.encoding) {
    reading.messages.push_back(WholeFileFault(message::kNoneFits));
    return reading;
  }
  if (const char* note = EncodingNote(*reading.encoding)) {
    reading.messages.push_back({0, ListMessage::Kind::Note, note, {}});
  }
  const std::optional<std::string> converted = ConvertToUtf8(fileBytes, *reading.encoding);
  if (!converted) {
    const bool utf16 =
        *reading.encoding == ListEncoding::Utf16Le || *reading.encoding == ListEncoding::Utf16Be;
    reading.messages.push_back(
        utf16 ? WholeFileFault(message::kBadUtf16)
              : WholeFileFault(message::kNoConverter,
                               {*reading.encoding == ListEncoding::Cp866 ? "CP866" : "CP1251"}));
    return reading;
  }
  std::string_view text = *converted;
  // DOS's end-of-file mark, which its editors put after the last line.
  if (text.ends_with('\x1A')) text.remove_suffix(1);
  std::vector<std::string> items;
  bool textsSinceGroupEnd = false;
  bool anyText = false;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('#') || IsBlankLine(line)) continue;
    if (line == kGroupEndMarker) {
      if (!textsSinceGroupEnd) {
        reading.messages.push_back(
            {lineNumber, ListMessage::Kind::Fault, message::kEmptyGroup, {}});
      }
      items.emplace_back(kGroupEndMarker);
      textsSinceGroupEnd = false;
      continue;
    }
    if (auto read = LineReader(lineNumber, reading.messages).Read(line)) {
      items.push_back(std::move(*read));
    }
    textsSinceGroupEnd = true;
    anyText = true;
  }
  if (!anyText) reading.messages.push_back(WholeFileFault(message::kNoText));
  // A group end after the last text would bring the menu twice: the list's end brings
  // it already.
  if (!items.empty() && items.back() == kGroupEndMarker) items.pop_back();
  if (!reading.HasFaults()) reading.list.emplace(std::move(items));
  return reading;
}

}  // namespace klaviatura
