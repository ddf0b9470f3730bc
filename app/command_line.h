// The command line: getopt_long over argv, options in any order, each value given as
// "--opt VALUE" or "--opt=VALUE". Pure apart from getopt's own state, which it resets
// on every call, so it can be called again (by tests).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/program_options.h"

namespace klaviatura {

enum class CommandAction {
  RunTrainer,
  CheckExercises,
  ClassSummary,
  ShowHelp,
  ShowVersion,
  UsageError
};

// --class-summary DIR [--csv FILE] [--html FILE]
struct ClassSummaryRequest {
  std::string folder;
  std::optional<std::string> csvFile;
  std::optional<std::string> htmlFile;
};

struct CommandLine {
  CommandAction action = CommandAction::RunTrainer;
  ProgramOptions options;       // for CheckExercises, exercisesFile is the file to check
  ClassSummaryRequest summary;  // for ClassSummary
  std::string error;            // for UsageError: one line, control characters escaped
};

CommandLine ParseCommandLine(int argc, char** argv);

// The one-line usage and the one line per option that --help prints.
std::string_view UsageLine();
std::string HelpText();

}  // namespace klaviatura
