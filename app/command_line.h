// The command line: getopt_long over argv, options in any order, each value given as
// "--opt VALUE" or "--opt=VALUE". Pure apart from getopt's own state, which it resets
// on every call, so it can be called again (by tests).
//
// The settings files go through the same table of options: a line "name = value" of a
// settings file is the option --name=value, given before the command line. Each layer
// (the system's file, the user's file, the command line) overrides the one before,
// option by option; an empty value takes back what an earlier file set.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_options.h"

namespace klaviatura {

enum class CommandAction {
  RunTrainer,
  CheckExercises,
  ClassSummary,
  ShowSettings,
  ShowHelp,
  ShowVersion,
  UsageError,
  SettingsError
};

// --class-summary DIR [--csv FILE] [--html FILE]
struct ClassSummaryRequest {
  std::string folder;
  std::optional<std::string> csvFile;
  std::optional<std::string> htmlFile;
};

// One settings file as it was found.
struct SettingsFile {
  std::string path;
  std::optional<std::string> text;  // nothing when there is no such file
  std::string fault;                // why it could not be read (then there is no text)
};

// Where the value of one setting in force came from.
enum class SettingSource { Default, File, CommandLine };

struct SettingInForce {
  std::string name;
  std::string value;  // as given, control characters escaped; for the default, its description
  SettingSource source = SettingSource::Default;
  std::string place;  // for a file: "FILE:LINE"
};

struct CommandLine {
  CommandAction action = CommandAction::RunTrainer;
  ProgramOptions options;       // for CheckExercises, exercisesFile is the file to check
  ClassSummaryRequest summary;  // for ClassSummary
  // For UsageError: one line, control characters escaped. For SettingsError: one
  // "FILE:LINE: what is wrong" line for each fault, each ending in a line break.
  std::string error;
  // Every option a settings file may set, in the table's order, with its value in force.
  std::vector<SettingInForce> settings;
};

// The command line alone.
CommandLine ParseCommandLine(int argc, char** argv);

// The settings files, in order, then the command line. They are read for running the
// trainer and for --show-settings; --help, --version, a refused command line and
// --check-exercises do not depend on them.
CommandLine ParseCommandLine(int argc, char** argv, const std::vector<SettingsFile>& files);

// The one-line usage and the one line per option that --help prints.
std::string UsageLine();
std::string HelpText();

// What --show-settings prints: the files read, then every setting in force and where
// its value came from.
std::string SettingsText(const CommandLine& line, const std::vector<SettingsFile>& files);

}  // namespace klaviatura
