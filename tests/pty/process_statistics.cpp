/*
 * Builds one snapshot of a process by parsing text files under /proc. ReadProcessStatistics takes
 * memory from the status file and a first processor time from stat, then walks the task directory
 * to add up switches and scheduler time thread by thread. The line-scanning helpers give 0 for a
 * file or field they cannot find, so a thread that ends during the walk adds no time or switches
 * instead of failing.
 */
#include "tests/pty/process_statistics.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace klaviatura {
namespace {

// The number after "Name:" in a /proc status file, or 0.
std::int64_t StatusField(const std::string& path, const std::string& name) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // The match is anchored at the line's start and includes the colon, so a longer name with the
    // same beginning does not match. stoll skips the blanks and stops at the unit: "VmRSS:   1234
    // kB" gives 1234.
    if (line.rfind(name + ":", 0) == 0) return std::stoll(line.substr(name.size() + 1));
  }
  return 0;
}

double SchedulerRuntimeMilliseconds(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("se.sum_exec_runtime", 0) == 0) {
      // Blanks may stand between the name and its colon, so the colon is looked for separately.
      const auto colon = line.find(':');
      if (colon != std::string::npos) return std::stod(line.substr(colon + 1));
    }
  }
  return 0;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

ProcessStatistics ReadProcessStatistics(pid_t pid) {
  ProcessStatistics statistics;
  const std::string base = "/proc/" + std::to_string(pid);
  statistics.peakResidentKilobytes = StatusField(base + "/status", "VmHWM");
  statistics.residentKilobytes = StatusField(base + "/status", "VmRSS");

  // Fields 14 and 15 of stat, counted after the parenthesised command name, which
  // may itself hold blanks.
  const std::string stat = ReadWholeFile(base + "/stat");
  const auto close = stat.rfind(')');
  if (close != std::string::npos) {
    // Skipping the parenthesis and the blank after it makes the state letter the first field read,
    // hence the count from 3: in "7 (a b) S 1" the stream starts at "S".
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long userTicks = 0;
    long long systemTicks = 0;
    for (int index = 3; fields >> field; ++index) {
      if (index == 14) userTicks = std::stoll(field);
      if (index == 15) {
        systemTicks = std::stoll(field);
        break;
      }
    }
    statistics.cpuSeconds =
        static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // The scheduler's own account has nanosecond precision where stat counts whole
  // clock ticks of 10 ms; it is used whenever the kernel provides it.
  double taskCpuSeconds = 0;
  if (DIR* tasks = opendir((base + "/task").c_str())) {
    while (const dirent* entry = readdir(tasks)) {
      // Skips "." and "..", which are not threads.
      if (entry->d_name[0] == '.') continue;
      const std::string task = base + "/task/" + entry->d_name + "/status";
      statistics.voluntarySwitches += StatusField(task, "voluntary_ctxt_switches");
      statistics.involuntarySwitches += StatusField(task, "nonvoluntary_ctxt_switches");
      taskCpuSeconds +=
          SchedulerRuntimeMilliseconds(base + "/task/" + entry->d_name + "/sched") / 1000;
      ++statistics.threads;
    }
    closedir(tasks);
  }
  // Without readable sched files the sum stays 0 and the figure from stat stands.
  if (taskCpuSeconds > 0) statistics.cpuSeconds = taskCpuSeconds;
  return statistics;
}

}  // namespace klaviatura
