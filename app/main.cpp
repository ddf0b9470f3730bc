// klaviatura: the typing trainer. With no arguments it is the trainer and nothing else;
// the options (command_line.h) choose a teacher's list, a session report and the
// volume, or check a list, or print the help or the version.
#include <cstdio>
#include <string>

#include "app/class_summary_command.h"
#include "app/command_line.h"
#include "app/command_line_output.h"
#include "app/exercise_file.h"
#include "app/program.h"

namespace {

constexpr int kUsageErrorStatus = 2;

int UsageError(const std::string& message) {
  std::fprintf(stderr, "klaviatura: %s\n", message.c_str());
  std::fputs(std::string(klaviatura::UsageLine()).c_str(), stderr);
  return kUsageErrorStatus;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace klaviatura;
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
    case CommandAction::ShowHelp:
      return WriteStandardOutput(HelpText(), "help") ? 0 : 1;
    case CommandAction::ShowVersion:
      return WriteStandardOutput("klaviatura " KLAVIATURA_VERSION "\n", "version") ? 0 : 1;
    case CommandAction::UsageError:
      return UsageError(line.error);
    case CommandAction::CheckExercises:
      return CheckExerciseFile(*line.options.exercisesFile);
    case CommandAction::ClassSummary:
      return RunClassSummary(line.summary);
    case CommandAction::RunTrainer:
      break;
  }
  ExitProcess(RunProgram(line.options));
}
