#include "app/program.h"

#include <memory>
#include <new>
#include <optional>
#include <source_location>

#include "app/built_in_layout.h"
#include "app/exercise_file.h"
#include "app/presenting_clock.h"
#include "app/report_file.h"
#include "base/fatal_error.h"
#include "console/console.h"
#include "console/keyboard/redirected_key_source.h"
#include "console/keyboard/terminal_key_source.h"
#include "console/terminal/fatal_report.h"
#include "console/terminal/terminal_display.h"
#include "console/terminal/terminal_session.h"
#include "exercises/exercise_list.h"
#include "sound/audio/alsa_speaker.h"
#include "sound/monotonic_tick_clock.h"
#include "sound/tune_player.h"
#include "trainer/program_flow.h"

namespace klaviatura {

namespace {

// Everything the trainer runs on, built in the order each part needs the others.
// The audio device is opened by the speaker's own thread, so nothing here waits for
// it: the title screen comes up at once, with or without sound.
struct Machine {
  TerminalSession session;
  MonotonicTickClock monotonicClock;
  PresentingClock clock{monotonicClock};
  // VOLUME SEAM: becomes speaker{clock, volumePercent} once AlsaSpeaker takes a volume.
  AlsaSpeaker speaker{clock};
  TunePlayer player{clock, speaker};
  TerminalDisplay display{session};
  std::optional<BuiltInLayout> layout;
  std::unique_ptr<KeySource> keys;
  TerminalKeySource* terminalKeySource = nullptr;
  std::optional<Console> console;

  Machine([[maybe_unused]] int volumePercent, const std::optional<LayoutSwitchRequest>& layoutSwitch) {
    if (layoutSwitch) layout.emplace(layoutSwitch->key);
    if (session.StandardInputIsTerminal()) {
      KeyCollectorSettings settings = TerminalKeySource::SettingsFromEnvironment();
      if (layout) settings.filter = &layout->Filter();
      auto terminalKeys = std::make_unique<TerminalKeySource>(session.InputFd(), std::move(settings));
      terminalKeySource = terminalKeys.get();
      // A key the full type-ahead queue refuses is answered at once with the bell.
      terminalKeys->SetRefusalBell([this] { display.Bell(); });
      keys = std::move(terminalKeys);
    } else {
      keys = std::make_unique<RedirectedKeySource>(session.InputFd());
    }
    console.emplace(display, *keys, player);
    // A hint written just before a tune must be readable while the tune plays.
    clock.SetBeforeWait([this] { console->Present(); });
    // A resize or a continue after a stop, while a tune plays: redraw at once rather
    // than when the tune is over.
    monotonicClock.SetInterruptedHook([this] {
      if (session.RedrawRequested()) console->Present();
    });
  }
};

// The one place where a fatal error is reported. The report needs the Console when
// standard output is the terminal; an error before it existed goes out plainly.
void Report(const FatalError& error, Machine* machine) {
  if (machine) {
    machine->keys->StopReading();  // the report waits for a key of its own
    ReportFatalError(error, &*machine->console, machine->session);
  } else {
    const TerminalSession plain;
    ReportFatalError(error, nullptr, plain);
  }
}

// Memory that cannot be had is the system's fatal error too, reported like the rest.
FatalError OutOfMemory(std::source_location where = std::source_location::current()) {
  return FatalError(kOutOfMemory, kProgramModule, static_cast<std::uint16_t>(where.line()));
}

}  // namespace

int RunProgram(const ProgramOptions& options) {
  std::optional<ExerciseFile> file;
  ExerciseItems items = ExerciseList();
  if (options.exercisesFile) {
    file = LoadExerciseFile(*options.exercisesFile);
    if (!file->list) {
      PrintFaults(*file);
      return kBadExerciseFileStatus;
    }
    items = file->list->Items();
  }
  std::optional<ReportFile> report;
  ProgramSetup setup{options.volumePercent, options.layoutSwitch, {}};
  if (options.reportFile) {
    report.emplace(*options.reportFile);
    setup.afterRestore = [&report](ProgramEnd end) { report->Append(end); };
  }
  SessionRecorder& recorder = report ? report->Recorder() : NoRecording();
  return RunProgramWith(
      [&](Console& console, TunePlayer& player) {
        ProgramFlow flow(console, player, items, recorder);
        flow.Run();
      },
      setup);
}

int RunProgramWith(const ProgramBody& body, const ProgramSetup& setup) {
  const auto ended = [&setup](ProgramEnd end) {
    if (setup.afterRestore) setup.afterRestore(end);
  };
  std::unique_ptr<Machine> machine;
  try {
    machine = std::make_unique<Machine>(setup.volumePercent, setup.layoutSwitch);
  } catch (const std::bad_alloc&) {
    Report(OutOfMemory(), nullptr);
    ended(ProgramEnd::FatalError);
    return 0;
  } catch (const FatalError& error) {
    Report(error, nullptr);
    ended(ProgramEnd::FatalError);
    return 0;
  }

  machine->session.Start();
  if (machine->layout) machine->layout->Start(machine->session, machine->display, machine->terminalKeySource);
  ProgramEnd end = ProgramEnd::Farewell;
  try {
    body(*machine->console, machine->player);
  } catch (const InputExhausted&) {
    // The redirected input has ended: the program ends at once, without the farewell.
    end = ProgramEnd::InputEnded;
  } catch (const FatalError& error) {
    Report(error, machine.get());
    end = ProgramEnd::FatalError;
  } catch (const std::bad_alloc&) {
    Report(OutOfMemory(), machine.get());
    end = ProgramEnd::FatalError;
  }
  machine->player.StopTunes();
  machine->keys->StopReading();
  machine->console->Present();
  machine->session.Restore();
  // Only with every part gone is standard error surely back where it was: a report's
  // write error must be seen.
  machine.reset();
  ended(end);
  return 0;
}

}  // namespace klaviatura
