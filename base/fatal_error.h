// The system's one fatal error: an operation that cannot be carried out (an argument
// out of range, a malformed tune string, a read past the end of the exercise list,
// memory that cannot be had). Nothing tries to go on after one. It is raised by
// throwing FatalError and reported in one place, the program's entry, which writes
//
//   Illegal function call in module SOUND    at address 0005:00A4
//
// and ends the program as at its normal end.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace klaviatura {

// A module as the report names it: at most 8 characters, and the segment half of
// the address. The offset half is the source line of the failing statement, so the
// address names the failing place exactly and stays the same from build to build.
struct FatalModule {
  std::string_view name;
  std::uint16_t segment;
};

inline constexpr FatalModule kTextModule{"TEXT", 0x0001};
inline constexpr FatalModule kSoundModule{"SOUND", 0x0002};
inline constexpr FatalModule kConsoleModule{"CONSOLE", 0x0003};
inline constexpr FatalModule kExerciseModule{"EXERCISE", 0x0004};
inline constexpr FatalModule kTrainerModule{"TRAINER", 0x0005};
inline constexpr FatalModule kProgramModule{"PROGRAM", 0x0006};

inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kOutOfMemory = "Out of memory";

class FatalError : public std::exception {
 public:
  FatalError(std::string_view message, FatalModule module, std::uint16_t offset);

  std::string_view Message() const { return message_; }
  std::string_view ModuleName() const { return module_.name; }
  std::uint16_t Segment() const { return module_.segment; }
  std::uint16_t Offset() const { return offset_; }

  // "<message> in module <name padded to 8> at address SSSS:OOOO", without the
  // line breaks that surround it in the report.
  std::string ReportLine() const;

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  FatalModule module_;
  std::uint16_t offset_;
};

[[noreturn]] void RaiseFatalError(std::string_view message, FatalModule module,
                                  std::source_location where = std::source_location::current());

[[noreturn]] inline void RaiseIllegalFunctionCall(
    FatalModule module, std::source_location where = std::source_location::current()) {
  RaiseFatalError(kIllegalFunctionCall, module, where);
}

}  // namespace klaviatura
