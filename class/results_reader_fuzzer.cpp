// Any bytes as a file in a class folder: the reader never crashes, and a session it
// reads back is written and read again to the same figures, and sums up, tabulates and
// draws without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "class/class_summary.h"
#include "class/results_format.h"
#include "class/summary_outputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klaviatura;
  const ResultsReading reading = ReadResults({reinterpret_cast<const char*>(data), size});
  if (reading.record.has_value() == !reading.fault.empty()) std::abort();
  if (!reading.record) return 0;
  const SessionRecord& record = *reading.record;
  const ResultsReading again = ReadResults(FormatResults(record).With(ResultsEndText(record.end)));
  if (!again.record || again.record->exercises.size() != record.exercises.size() ||
      again.record->RightKeys() != record.RightKeys() ||
      again.record->ErrorTotal() != record.ErrorTotal() || again.record->identity.pupil.empty()) {
    std::abort();
  }
  const std::vector<SessionFile> files = {{"a", record}, {"b", *again.record}};
  const std::vector<PupilSummary> pupils = SummariseClass(files);
  if (FormatSummaryTable(pupils).empty() || FormatSessionsCsv(SessionsInOrder(files)).empty() ||
      FormatSummaryPage("t", pupils).empty()) {
    std::abort();
  }
  return 0;
}
