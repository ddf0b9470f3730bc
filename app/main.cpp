// klaviatura: the typing trainer. With no arguments it is the trainer and nothing else;
// the options (command_line.h), after the settings files (settings.h), choose a
// teacher's list, a session report and the volume, or check a list, or print the
// settings, the help or the version.
#include <cstdio>
#include <string>

#include "app/class_summary_command.h"
#include "app/command_line.h"
#include "app/command_line_output.h"
#include "app/exercise_file.h"
#include "app/program.h"
#include "app/settings.h"
#include "app/teacher_locale.h"
#include "base/teacher_language.h"

namespace {

constexpr int kUsageErrorStatus = 2;

int UsageError(const std::string& message) {
  std::fprintf(stderr, "klaviatura: %s\n", message.c_str());
  std::fputs(klaviatura::UsageLine().c_str(), stderr);
  return kUsageErrorStatus;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace klaviatura;
  ReleaseStartReserve();
  // With too little memory to start, the command line alone, as the program's start
  // then reports "Out of memory" (program.h).
  std::vector<SettingsFile> files;
  CommandLine line;
  if (StartingMemoryAvailable()) {
    SetUpTeacherLanguage();
    files = ReadSettingsFiles();
    line = ParseCommandLine(argc, argv, files);
  } else {
    line = ParseCommandLine(argc, argv);
  }
  switch (line.action) {
    case CommandAction::ShowHelp:
      return WriteStandardOutput(HelpText(), N_("help")) ? 0 : 1;
    case CommandAction::ShowVersion:
      return WriteStandardOutput("klaviatura " KLAVIATURA_VERSION "\n", N_("version")) ? 0 : 1;
    case CommandAction::ShowSettings:
      return WriteStandardOutput(SettingsText(line, files), N_("settings")) ? 0 : 1;
    case CommandAction::UsageError:
      return UsageError(line.error);
    case CommandAction::SettingsError:
      std::fputs(line.error.c_str(), stderr);
      return kUsageErrorStatus;
    case CommandAction::CheckExercises:
      return CheckExerciseFile(*line.options.exercisesFile);
    case CommandAction::ClassSummary:
      return RunClassSummary(line.summary);
    case CommandAction::RunTrainer:
      break;
  }
  ExitProcess(RunProgram(line.options));
}
