// A running process's figures from /proc: peak resident memory, processor time and
// context switches summed over all its threads (a switch that the process asked for
// is a wake-up from a wait).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace klaviatura {

struct ProcessStatistics {
  std::int64_t peakResidentKilobytes = 0;  // VmHWM
  std::int64_t residentKilobytes = 0;      // VmRSS
  double cpuSeconds = 0;                   // on a processor, all threads
  std::int64_t voluntarySwitches = 0;      // all threads
  std::int64_t involuntarySwitches = 0;    // all threads
  int threads = 0;
};

// The whole of a (small) file, empty if it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Zeros for a process that has gone.
ProcessStatistics ReadProcessStatistics(pid_t pid);

}  // namespace klaviatura
