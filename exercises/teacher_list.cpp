/*
 * Turns the bytes of a text file into a checked list of exercise items. ReadTeacherList cuts the
 * bytes into lines, handles comments, blank lines and group ends itself, and gives the other lines
 * to a LineReader, which decodes them with DecodeUtf8 and converts them to code page 866. Both
 * append to the one fault vector of the reading, and whether it is empty at the end decides if a
 * TeacherList is built. That class then lays its own strings and the built-in markers out as one
 * run of views and counts texts and groups as it goes.
 */
#include "exercises/teacher_list.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "base/cp866.h"
#include "base/utf8.h"
#include "exercises/exercise_list.h"

namespace klaviatura {

namespace {

// Must match the number of credit codes that open ExerciseList(), which needs at least this many
// entries; the test and the fuzzer write the same 13 as a literal.
constexpr std::size_t kCreditCodeCount = 13;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One character decoded from UTF-8, or nothing for a malformed, overlong or surrogate
// sequence; `size` is how many bytes it took (1 for a bad byte, to go on after it).
struct Decoded {
  std::optional<char32_t> character;
  std::size_t size = 1;
};

// Needs at least one byte. The lead byte gives the length and the top bits, and each following
// byte adds six more: C3 9F gives 3, then 3 * 64 + 31 = 223, which is U+00DF.
Decoded DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {char32_t{lead}, 1};
  std::size_t size = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    size = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  // The view ends with the line, so a sequence cut short there is refused instead of being read
  // past the end.
  if (bytes.size() < size) return {};
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return {};
    value = (value << 6) | (next & 0x3F);
  }
  // The overlong C0 AF would decode to 0x2F, below the 0x80 that two bytes must reach, so it is
  // refused here.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, size};
}

bool IsControl(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// True for an empty line too, so LineReader::Read never gets one from ReadTeacherList.
bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string CodePoint(char32_t character) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(character));
  return buffer;
}

std::string Plural(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// One line that is neither a comment nor blank: its text in code page 866, or the
// faults that keep it out of the list.
class LineReader {
 public:
  // Keeps a reference to the vector, which must outlive the reader.
  LineReader(int lineNumber, std::vector<ListFault>& faults)
      : lineNumber_(lineNumber), faults_(faults) {}

  // The line must not be empty, because its first and last bytes are looked at below. Control
  // characters and characters without a code are reported and passed over, so one pass finds them
  // all; only malformed UTF-8 ends the reading early.
  std::optional<std::string> Read(std::string_view line) {
    std::string text;
    int column = 0;
    // The vector already holds the faults of earlier lines, so only growth from here on tells that
    // this line failed.
    const std::size_t faultsBefore = faults_.size();
    for (std::size_t at = 0; at < line.size();) {
      const Decoded decoded = DecodeUtf8(line.substr(at));
      ++column;
      if (!decoded.character) {
        Fault("not UTF-8: the byte at column " + std::to_string(column) +
              " begins no character; save the file as UTF-8");
        return std::nullopt;  // the rest of the line cannot be read with certainty
      }
      const char32_t character = *decoded.character;
      if (IsControl(character)) {
        Fault("control character " + CodePoint(character) + " at column " + std::to_string(column));
      } else if (const auto code = UnicodeToCp866(character)) {
        text += static_cast<char>(*code);
      } else {
        Fault("character '" + std::string(EncodeUtf8(character).View()) + "' (" +
              CodePoint(character) + ") at column " + std::to_string(column) +
              " is not in code page 866");
      }
      at += decoded.size;
    }
    // The column has counted characters, not bytes, and includes those that were refused and never
    // reached the text.
    if (column > kMaxExerciseTextLength) {
      Fault("text of " + std::to_string(column) + " characters is longer than " +
            std::to_string(kMaxExerciseTextLength));
    }
    if (line.front() == ' ') Fault("text begins with a blank");
    if (line.back() == ' ') Fault("text ends with a blank");
    if (line == kListEndMarker) {
      Fault("\"Q1\" cannot be an exercise text: the trainer takes it for the list's end");
    }
    if (faults_.size() != faultsBefore) return std::nullopt;
    return text;
  }

 private:
  void Fault(std::string what) { faults_.push_back({lineNumber_, std::move(what)}); }

  int lineNumber_;
  std::vector<ListFault>& faults_;
};

}  // namespace

std::string FormatListFault(std::string_view fileName, const ListFault& fault) {
  std::string formatted(fileName);
  if (fault.line > 0) formatted.append(":").append(std::to_string(fault.line));
  formatted.append(": ").append(fault.what);
  return formatted;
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
  if (fileBytes.starts_with(kByteOrderMark)) fileBytes.remove_prefix(kByteOrderMark.size());
  std::vector<std::string> items;
  bool textsSinceGroupEnd = false;
  bool anyText = false;
  int lineNumber = 0;
  while (!fileBytes.empty()) {
    ++lineNumber;
    const std::size_t end = fileBytes.find('\n');
    std::string_view line = fileBytes.substr(0, end);
    // Without the test for npos, end + 1 would wrap to 0, nothing would be removed and the loop
    // would not end.
    fileBytes.remove_prefix(end == std::string_view::npos ? fileBytes.size() : end + 1);
    // Just one CR is dropped; another one stays in the line and is reported as a control
    // character.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('#') || IsBlankLine(line)) continue;
    if (line == kGroupEndMarker) {
      if (!textsSinceGroupEnd) {
        reading.faults.push_back(
            {lineNumber, "group end \"Q\" with no exercise text in its group"});
      }
      items.emplace_back(kGroupEndMarker);
      textsSinceGroupEnd = false;
      continue;
    }
    if (auto text = LineReader(lineNumber, reading.faults).Read(line)) {
      items.push_back(std::move(*text));
    }
    // Set even when the line was refused, so that a bad text does not also cause a fault for an
    // empty group or a file without texts.
    textsSinceGroupEnd = true;
    anyText = true;
  }
  if (!anyText) reading.faults.push_back({0, "no exercise text"});
  if (reading.faults.empty()) reading.list.emplace(std::move(items));
  return reading;
}

std::string SummariseTeacherList(std::string_view fileName, const TeacherList& list) {
  return std::string(fileName) + ": " + Plural(list.TextCount(), "text", "texts") + " in " +
         Plural(list.GroupCount(), "group", "groups") + ", the longest " +
         Plural(list.LongestText(), "character", "characters");
}

}  // namespace klaviatura
