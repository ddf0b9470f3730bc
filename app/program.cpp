#include "app/program.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <source_location>
#include <system_error>
#include <utility>
#include <vector>

#include "app/built_in_layout.h"
#include "app/exercise_file.h"
#include "app/presenting_clock.h"
#include "app/session_identity.h"
#include "app/session_saving.h"
#include "base/fatal_error.h"
#include "base/teacher_language.h"
#include "console/core/console.h"
#include "console/keyboard/redirected_key_source.h"
#include "console/keyboard/terminal_key_source.h"
#include "console/terminal/fatal_report.h"
#include "console/terminal/locale_charset.h"
#include "console/terminal/quiet_standard_error.h"
#include "console/terminal/standard_descriptors.h"
#include "console/terminal/terminal_display.h"
#include "console/terminal/terminal_session.h"
#include "exercises/exercise_list.h"
#include "sound/backends/audio_speaker.h"
#include "sound/backends/backend_choice.h"
#include "sound/backends/monotonic_tick_clock.h"
#include "sound/backends/sound_backends.h"
#include "sound/backends/sound_library_threads.h"
#include "sound/core/speaker.h"
#include "sound/core/tune_player.h"
#include "trainer/program_flow.h"

namespace klaviatura {

namespace {

constexpr const char* kNeedsFullScreen =
    N_("klaviatura: needs a full-screen terminal; this one cannot move its cursor\n");

// The audio device is driven by a thread of its own; without one (no thread can be
// created) the trainer runs silent, its timing unchanged: the clock needs no thread.
// The session's sound server gets a stream of the program's own; without sound
// (AUDIODEV=null) no sound library is loaded at all.
std::unique_ptr<Speaker> MakeSpeaker(const TickClock& clock, Volume volume) {
  const BackendChoice choice = ChooseBackend(SessionSoundSetting());
  if (choice.backend == SoundBackend::None) return std::make_unique<SilentSpeaker>();
  try {
    return std::make_unique<AudioSpeaker>(clock, SpeakerOptionsFor(choice, volume));
  } catch (const std::system_error&) {
    return std::make_unique<SilentSpeaker>();
  }
}

// The speaker the tunes are played on, put in once the first screen is out. The real
// one starts threads and loads the sound library; that waits until the key reader's
// thread exists, since a thread created while a library loads waits for the load.
// What is played before it is there is kept and handed to it, in order: every note
// is placed by its tick, so it sounds as if the speaker had been there all along.
class LateSpeaker final : public Speaker {
 public:
  void Put(std::unique_ptr<Speaker> speaker) {
    speaker_ = std::move(speaker);
    for (const Call& call : early_) {
      if (call.kind == Call::Kind::kBeginRun) speaker_->BeginRun(call.tick);
      if (call.kind == Call::Kind::kSound) speaker_->Sound(call.tick, call.duration, call.hz);
      if (call.kind == Call::Kind::kCut) speaker_->Cut(call.tick);
    }
    early_.clear();
  }
  void BeginRun(Tick firstTick) override {
    if (speaker_) {
      speaker_->BeginRun(firstTick);
    } else {
      early_.push_back({Call::Kind::kBeginRun, firstTick, 0, 0});
    }
  }
  void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) override {
    if (speaker_) {
      speaker_->Sound(startTick, durationTicks, hz);
    } else {
      early_.push_back({Call::Kind::kSound, startTick, durationTicks, hz});
    }
  }
  void Cut(Tick tick) override {
    if (speaker_) {
      speaker_->Cut(tick);
    } else {
      early_.push_back({Call::Kind::kCut, tick, 0, 0});
    }
  }

 private:
  struct Call {
    enum class Kind : std::uint8_t { kBeginRun, kSound, kCut };
    Kind kind;
    Tick tick;
    Tick duration;
    std::uint16_t hz;
  };
  std::unique_ptr<Speaker> speaker_;
  std::vector<Call> early_;
};

// The keyboard, read only once `before` has run (the first screen is out by then: the
// Console presents before it asks for a key).
class KeysAfter final : public KeySource {
 public:
  KeysAfter(KeySource& keys, std::function<void()> before)
      : keys_(keys), before_(std::move(before)) {}
  KeyString NextKey() override {
    if (before_) std::exchange(before_, nullptr)();
    return keys_.NextKey();
  }
  void StopReading() override { keys_.StopReading(); }

 private:
  KeySource& keys_;
  std::function<void()> before_;
};

// Everything the trainer runs on, built in the order each part needs the others.
// The audio device is opened by the speaker's own thread, so nothing here waits for
// it: the title screen comes up at once, with or without sound. Standard error is
// kept off the screen from before the audio thread starts until after it has ended.
// The first screen waits for no thread and for no answer of the terminal: those come
// once it is out (AfterFirstScreen), before the first key is read and before the
// first wait of the clock.
struct Machine {
  QuietStandardError quietStandardError;
  TerminalSession& session;
  MonotonicTickClock monotonicClock;
  PresentingClock clock{monotonicClock};
  LateSpeaker speaker;
  TunePlayer player{clock, speaker};
  Volume soundVolume;  // the speaker's, put in once the key reader runs
  TerminalDisplay display{session};
  std::optional<BuiltInLayout> layout;
  TerminalKeySource* terminalKeySource = nullptr;
  std::unique_ptr<KeySource> keyboard;
  std::optional<KeysAfter> keys;  // the keyboard, once the first screen is out
  std::optional<Console> console;
  bool answersTaken = false;
  bool afterFirstScreen = false;

  Machine(TerminalSession& terminal, Volume volume,
          const std::optional<LayoutSwitchRequest>& layoutSwitch)
      : session(terminal), soundVolume(volume) {
    if (layoutSwitch) layout.emplace(layoutSwitch->key);
    if (session.StandardInputIsTerminal()) {
      // A keyboard that does not speak UTF-8 sends the locale's character set.
      const std::string charset = LocaleCharset();
      const auto decoderSettings = [&charset] {
        KeyDecoderSettings decoder = TerminalKeySource::SettingsFromEnvironment().decoder;
        if (!SpeaksUtf8(charset)) decoder.charset = MakeInputCharset(charset);
        return decoder;
      };
      KeyCollectorSettings settings;
      settings.decoder = decoderSettings();
      if (layout) settings.filter = &layout->Filter();
      auto terminalKeys =
          std::make_unique<TerminalKeySource>(session.InputFd(), std::move(settings));
      terminalKeySource = terminalKeys.get();
      // A key the full type-ahead queue refuses is answered at once with the bell.
      terminalKeys->SetRefusalBell([this] { display.Bell(); });
      keyboard = std::move(terminalKeys);
    } else {
      keyboard = std::make_unique<RedirectedKeySource>(session.InputFd());
    }
    keys.emplace(*keyboard, [this] { AfterFirstScreen(); });
    console.emplace(display, *keys, player);
    // A hint written just before a tune must be readable while the tune plays.
    // While the tune plays, the key reader reads the keys (and stamps them as they
    // come); while the trainer waits for a key it reads them itself.
    clock.SetBeforeWait([this] {
      console->Present();
      AfterFirstScreen();
      if (terminalKeySource != nullptr) terminalKeySource->ProgramBusy();
    });
    // A resize or a continue after a stop, while a tune plays: redraw at once rather
    // than when the tune is over.
    // The same for the built-in layout's switch key, pressed during a tune: its state
    // is shown at once (presenting what did not change writes nothing).
    monotonicClock.SetInterruptedHook([this] { console->Present(); });
    // Last, so that the destructor, which takes it back, surely runs: a resize or a
    // continue ends the wait for a key through the key source's own descriptor.
    if (terminalKeySource != nullptr) session.SetKeyWaitWake(terminalKeySource->WakeDescriptor());
  }
  ~Machine() { session.SetKeyWaitWake(-1); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The terminal's answers to the start questions, with the keys typed meanwhile, which
  // go to the keyboard first. Once.
  void TakeAnswers() {
    if (answersTaken) return;
    answersTaken = true;
    session.TakeStartAnswers();
    if (terminalKeySource == nullptr) return;
    for (const TimedBytes& early : session.TakeEarlyInput())
      terminalKeySource->TakeEarlyInput(early.bytes, early.arrival);
  }

  // The answers, then the keyboard's reader (without it the program cannot go on: no
  // thread is "Out of memory"), then the speaker. Once.
  void AfterFirstScreen() {
    if (afterFirstScreen) return;
    afterFirstScreen = true;
    TakeAnswers();
    if (terminalKeySource != nullptr) terminalKeySource->StartReading();
    speaker.Put(MakeSpeaker(clock, soundVolume));
  }
};

// Memory the program must be able to have at start, beyond what the loader mapped. Not
// every library called at start-up (terminfo's reader) survives memory running out, so
// the program makes sure of this much first, and reports "Out of memory" without it.
constexpr std::size_t kStartingMemory = std::size_t{1} << 20;

// Address space that the loader maps with the program and that is handed back before
// anything else is done. Under a limit of the address space (ulimit -v) that leaves the
// loader room for the program but the heap too little for the report of "Out of memory"
// (the terminal's description is read for it), the program would fail inside a library.
// Mapped by the loader and given back to the heap, this much is there for the report
// whenever the program could be loaded at all. Never touched.
constexpr std::size_t kStartReserveBytes = 256 * 1024;
alignas(4096) char startReserve[kStartReserveBytes];

// Asked without a throw: with the heap exhausted at start, the C++ runtime may have had
// no room even for the memory it throws exceptions in.
bool HaveStartingMemory() {
  void* reserve = std::malloc(kStartingMemory);
  std::free(reserve);
  return reserve != nullptr;
}

FatalError OutOfMemory(std::source_location where = std::source_location::current()) {
  return FatalError(kOutOfMemory, kProgramModule, static_cast<std::uint16_t>(where.line()));
}

FatalError IllegalFunctionCall(std::source_location where = std::source_location::current()) {
  return FatalError(kIllegalFunctionCall, kProgramModule, static_cast<std::uint16_t>(where.line()));
}

bool IsLackOfResources(const std::error_code& code) {
  return code == std::errc::resource_unavailable_try_again ||
         code == std::errc::not_enough_memory || code == std::errc::too_many_files_open ||
         code == std::errc::too_many_files_open_in_system;
}

// The one fatal-error path: runs `step` and gives back what could not be carried
// out, as the FatalError to report. Memory that cannot be had is "Out of memory";
// so is a thread, a descriptor or another resource of the system that the program
// cannot go on without. Any other failure of the library is an operation that could
// not be carried out. The end of redirected input passes through.
template <typename Step>
std::optional<FatalError> Attempt(Step&& step) {
  try {
    step();
  } catch (const FatalError& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::system_error& error) {
    if (IsLackOfResources(error.code())) return OutOfMemory();
    return IllegalFunctionCall();
  } catch (const std::exception&) {
    return IllegalFunctionCall();
  }
  return std::nullopt;
}

}  // namespace

// The leak checker of AddressSanitizer reads every global at the end, this one too: in
// such a build (never run under a limit of the address space) the reserve stays.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlobalsReadAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kGlobalsReadAtExit = true;
#else
constexpr bool kGlobalsReadAtExit = false;
#endif
#else
constexpr bool kGlobalsReadAtExit = false;
#endif

void ReleaseStartReserve() {
  if (!kGlobalsReadAtExit) munmap(static_cast<void*>(startReserve), kStartReserveBytes);
}

bool StartingMemoryAvailable() { return HaveStartingMemory(); }

int RunProgram(const ProgramOptions& options) {
  std::optional<ExerciseFile> file;
  ExerciseItems items = ExerciseList();
  int restartPosition = 1;
  if (options.exercisesFile) {
    file = LoadExerciseFile(*options.exercisesFile);
    if (!file->list) {
      PrintFaults(*file);
      return kBadExerciseFileStatus;
    }
    items = file->list->Items();
    restartPosition = TeacherList::RestartPosition();
  }
  // Every path the session will write is tried before anything is drawn.
  std::optional<SessionSaving> saving;
  ProgramSetup setup{options.volume, options.layoutSwitch, {}};
  if (options.reportFile || options.resultsFolder) {
    saving.emplace(options, AskSessionIdentity(options.pupil, options.exercisesFile),
                   LocalTimeNow());
    if (const std::string problem = saving->Problem(); !problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return kBadOutputPathStatus;
    }
    setup.afterRestore = [&saving](ProgramEnd end) { return saving->Finish(end); };
    setup.endSignalHook = &*saving;
  }
  SessionRecorder& recorder = saving ? saving->Recorder() : NoRecording();
  return RunProgramWith(
      [&](Console& console, TunePlayer& player) {
        ProgramFlow flow(console, player, items, recorder, restartPosition);
        flow.Run();
      },
      setup);
}

int RunProgramWith(const ProgramBody& body, const ProgramSetup& setup) {
  const auto ended = [&setup](ProgramEnd end) {
    return setup.afterRestore ? setup.afterRestore(end) : 0;
  };
  const ClosedStandardDescriptors closed = ReserveClosedStandardDescriptors();
  std::optional<TerminalSession> session;
  std::unique_ptr<Machine> machine;
  std::optional<FatalError> failure;
  if (!HaveStartingMemory()) failure = OutOfMemory();
  if (!failure)
    failure = Attempt([&] {
      session.emplace(closed);
      session->SetEndSignalHook(setup.endSignalHook);
      if (session->IsTerminal() && !session->Traits().cursorAddressing) return;
      machine = std::make_unique<Machine>(*session, setup.volume, setup.layoutSwitch);
    });
  if (!failure && !machine) {
    std::fputs(_(kNeedsFullScreen), stderr);
    return 1;
  }
  if (failure) {
    // Before the Console existed: the report goes out plainly, its key read raw.
    if (!session) {
      session.emplace(closed);
      session->SetEndSignalHook(setup.endSignalHook);
    }
    session->Start();
    ReportFatalError(*failure, nullptr, *session);
    session->Restore();
    return ended(ProgramEnd::FatalError);
  }

  // One round trip asks the terminal all there is to ask; keys typed meanwhile go to
  // the keyboard first, decoded as every later key. The built-in layout's switch key
  // and indicator, shown with the title, depend on the answers: with it they are
  // waited for before the title; without it they are read once the title is out.
  const bool layoutAsks = machine->layout && machine->terminalKeySource != nullptr;
  machine->session.Start(
      StartQuestions{layoutAsks, layoutAsks},
      machine->layout ? StartAnswers::kAtOnce : StartAnswers::kAfterTheFirstScreen);
  if (machine->layout) {
    machine->TakeAnswers();
    machine->layout->Start(machine->session, machine->display, machine->terminalKeySource);
  }
  ProgramEnd end = ProgramEnd::Farewell;
  failure = Attempt([&] {
    try {
      body(*machine->console, machine->player);
    } catch (const InputExhausted&) {
      // The redirected input has ended: the program ends at once, without the farewell.
      end = ProgramEnd::InputEnded;
    }
  });
  if (failure) {
    // No answer may be taken for the report's key, and nothing more is started.
    machine->TakeAnswers();
    machine->afterFirstScreen = true;
    machine->keys->StopReading();  // the report waits for a key of its own
    ReportFatalError(*failure, &*machine->console, machine->session);
    end = ProgramEnd::FatalError;
  }
  machine->player.StopTunes();
  machine->keys->StopReading();
  machine->console->Present();
  machine->session.Restore();
  // Only with every part gone is standard error surely back where it was: a report's
  // write error must be seen.
  machine.reset();
  return ended(end);
}

void ExitProcess(int status) {
  if (SoundLibraryThreadsRunning()) {
    std::fflush(nullptr);
    _exit(status);
  }
  std::exit(status);
}

}  // namespace klaviatura
