// Any bytes as a teacher's file: the reader never crashes, and a list it lets through
// holds only what the trainer can show and the pupil type: the credit codes, then
// texts of 1..60 characters of the keyboards' own (the blank, printable ASCII, А..я,
// Ё ё №: no control code, no box drawing), no blank at either end and never "Q1",
// and no group end last, then "Q1".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "exercises/exercise_list.h"
#include "exercises/teacher_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klaviatura;
  const TeacherListReading reading = ReadTeacherList({reinterpret_cast<const char*>(data), size});
  if (reading.list.has_value() == reading.HasFaults()) std::abort();
  if (!reading.list) return 0;
  const ExerciseItems items = reading.list->Items();
  if (items.size() < 15 || items.back() != kListEndMarker) std::abort();
  for (std::size_t i = 13; i + 1 < items.size(); ++i) {
    const std::string_view item = items[i];
    if (item == kGroupEndMarker) {
      if (i + 2 == items.size()) std::abort();  // the menu would come twice
      continue;
    }
    if (item.empty() || item.size() > 60 || item == kListEndMarker) std::abort();
    if (item.front() == ' ' || item.back() == ' ') std::abort();
    for (const char character : item) {
      const auto byte = static_cast<unsigned char>(character);
      const bool typeable = (byte >= 0x20 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xAF) ||
                            (byte >= 0xE0 && byte <= 0xF1) || byte == 0xFC;
      if (!typeable) std::abort();
    }
  }
  return 0;
}
