// What the list checker tells the teacher about a teacher's list: a fault that keeps the
// list out, or a note on something it read in another way than written (the file's
// encoding, a typographic character replaced, a line that looks like a slip). The core
// gives each message as its English printf-style format (marked N_() for the catalogue;
// only %s and %N$s) and its values; the caller translates the format and fills it in.
#pragma once

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/teacher_language.h"

namespace klaviatura {

struct ListMessage {
  enum class Kind { Fault, Note };

  int line = 0;  // 1-based; 0 for the whole file
  Kind kind = Kind::Fault;
  const char* format = "";  // English, marked N_()
  std::vector<std::string> values;

  bool IsFault() const { return kind == Kind::Fault; }
  bool operator==(const ListMessage& other) const {
    return line == other.line && kind == other.kind && std::strcmp(format, other.format) == 0 &&
           values == other.values;
  }
};

// `format` with its %s and %N$s replaced by the values (in order, or by number) and %%
// by %; a directive with no value stays as written.
std::string FillIn(std::string_view format, std::span<const std::string> values);

// The frame of a note's text, which says it is no fault.
inline constexpr const char* kNoteFormat = N_("note: %s");

// The message's text in English, a note's in its frame.
std::string EnglishText(const ListMessage& message);

}  // namespace klaviatura
