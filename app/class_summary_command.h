// klaviatura --class-summary DIR [--csv FILE] [--html FILE]: every results file in the
// class folder read back, the table per pupil on standard output, the CSV and the page
// written when asked. A file in the folder that is not a whole results file (another
// program's, an older or newer format, one cut short) is skipped with a note on
// standard error; hidden files (a session still running) are passed over unsaid.
#pragma once

#include "app/command_line.h"

namespace klaviatura {

// Larger results files are not read (a session of a whole day is some 100 KiB).
inline constexpr std::size_t kMaxResultsFileBytes = 4 << 20;

// The exit status: 0; 2 when the folder or an output path cannot be used (said before
// anything is written); 1 when an output could not be written.
int RunClassSummary(const ClassSummaryRequest& request);

}  // namespace klaviatura
