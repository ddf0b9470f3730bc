// The peer benchmark: klaviatura beside Debian's gtypist, each driven in the same
// 80 x 25 pseudo-terminal (TERM=xterm-256color) while it waits for the typed
// characters of an exercise. For each program it measures the bytes written per right
// and per wrong key, the time from a key written to the first byte of the screen's
// answer, processor time and wake-ups while it waits for a key (in two windows: from
// the moment the exercise shows, and then as long again), peak resident memory,
// and the time from start to the first full screen; then prints them side by side.
//
//   peer_benchmark [--quick] [--verbose] [--no-audio] [--colours 24|256|16|all]
//                  [--paced-keys N] [--program PATH] [--gtypist PATH]
//
// --quick makes a short run; --verbose lists every measured key's bytes; --no-audio runs klaviatura
// without the private audio server (so without an audio device). --colours picks the
// terminal: xterm-256color with COLORTERM=truecolor, xterm-256color, or xterm (8
// colours, bold brightens), for every program alike; all: each of them in turn, then
// the bytes of every depth side by side. --paced-keys N types N right keys
// more, each as soon as the last was answered (new processes when a program's text
// runs out), for the processor time per key. Besides the keys it measures the bytes
// of the first full screen, of a redraw (the window one row lower, then back: the
// bytes of the second), and of a hint shown and taken away again, where the program
// has hints; klaviatura's screens and keys beside their floor (tests/terminal/paint_floor.h).
// Not part of the test suite.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/cp866.h"
#include "bench/peer/subject.h"
#include "console/core/terminal_traits.h"
#include "tests/audio/private_pulse_server.h"
#include "tests/terminal/paint_floor.h"

#ifndef KLAVIATURA_PROGRAM
#define KLAVIATURA_PROGRAM ""
#endif

namespace klaviatura {
namespace {

struct RunLengths {
  int startups = 10;
  int rightKeys = 300;
  int wrongKeys = 25;
  int hintKeys = 3;
  int idleSeconds = 10;
  int pacedKeys = 0;
};

struct IdleFigures {
  double cpuPercent = -1;
  double wakeupsPerSecond = -1;
  double involuntaryPerSecond = -1;
};

struct Figures {
  std::vector<double> startupMilliseconds;
  std::vector<double> rightKeyBytes;
  std::vector<double> wrongKeyBytes;
  std::vector<double> rightKeyLatencyMilliseconds;
  IdleFigures idle[2];                 // just after the exercise shows, then the same time again
  std::vector<double> rightKeyFloors;  // klaviatura's
  std::vector<double> hintBytes;
  std::vector<double> hintFloors;  // klaviatura's: the hint shown, then taken away
  double firstScreenBytes = -1;
  double firstScreenFloor = -1;
  double redrawBytes = -1;
  double redrawFloor = -1;
  double pacedCpuMicroseconds = -1;  // per key
  int pacedKeys = 0;
  std::int64_t peakKilobytes = -1;
  int threads = 0;
  std::string failure;
};

// The terminal the programs run in, and the traits klaviatura takes from it (for the
// floor of what it shows).
struct Terminal {
  const char* name;
  std::vector<std::string> environment;
  ColourMode colourMode;
  BrightStyle brightStyle;
};

const Terminal kTerminals[] = {
    {"24",
     {"TERM=xterm-256color", "COLORTERM=truecolor"},
     ColourMode::kDirect,
     BrightStyle::kBrightCodes},
    {"256", {"TERM=xterm-256color"}, ColourMode::kIndexed256, BrightStyle::kBrightCodes},
    {"16", {"TERM=xterm"}, ColourMode::kAnsi16, BrightStyle::kBold},
};
const Terminal* terminal = &kTerminals[1];

TerminalTraits KlaviaturaTraits() {
  TerminalTraits traits;
  traits.colourMode = terminal->colourMode;
  traits.brightStyle = terminal->brightStyle;
  traits.backColourErase = true;  // every xterm entry has bce
  traits.glyphsSingleWidth = true;
  return traits;
}

// What the emulator shows as klaviatura's screen model: each cell's glyph back to its
// code page 866 code, its colours back to the palette as this terminal shows them.
struct Look {
  std::uint32_t rgb;
  bool bold;
};

// The sixteen colours as the emulator shows them on the current terminal.
const std::array<Look, 16>& Palette() {
  static const Terminal* paletteTerminal = nullptr;
  static std::array<Look, 16> palette{};
  if (paletteTerminal == terminal) return palette;
  const TerminalTraits traits = KlaviaturaTraits();
  for (int colour = 0; colour < 16; ++colour) {
    TerminalEmulator scratch({1, 2});
    std::string bytes;
    AppendSgrChange(traits.colourMode, traits.brightStyle, nullptr,
                    CellAttributes::FromColourByte(static_cast<std::uint8_t>(colour)), bytes);
    scratch.Feed(bytes + "x");
    palette[static_cast<std::size_t>(colour)] = {scratch.Cell(1, 1).foreground,
                                                 scratch.Detail(1, 1).bold};
  }
  paletteTerminal = terminal;
  return palette;
}

ScreenFrame FrameShown(const TerminalEmulator& screen) {
  const std::array<Look, 16>& palette = Palette();
  ScreenFrame frame;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ShownCell shown = screen.Cell(row, column);
      const CellDetail detail = screen.Detail(row, column);
      std::uint8_t code = ' ';
      if (!shown.ShowsBlank() && detail.character != 0) {
        code = UnicodeToCp866(detail.character).value_or('?');
      }
      std::uint8_t colour = 7;
      for (std::size_t index = 0; index < palette.size(); ++index) {
        if (palette[index].rgb == shown.foreground && palette[index].bold == detail.bold) {
          colour = static_cast<std::uint8_t>(index);
          break;
        }
      }
      if (shown.blink) colour |= 0x80;
      frame.At(row, column) = {code, colour};
    }
  }
  return frame;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const auto index =
      static_cast<std::size_t>(std::lround(q * static_cast<double>(values.size() - 1)));
  return values[std::min(index, values.size() - 1)];
}

double Mean(const std::vector<double>& values) {
  if (values.empty()) return -1;
  double sum = 0;
  for (const double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

double MillisecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void MeasureStartups(Subject& subject, int count, Figures& figures) {
  for (int run = 0; run < count; ++run) {
    const auto start = SteadyClock::now();
    PtyProcess process(subject.Options());
    if (!process.ReadUntil([&] { return subject.FirstScreenShown(process.Screen()); })) {
      figures.failure = "no first screen:\n" + process.Screen().ScreenText();
      return;
    }
    figures.startupMilliseconds.push_back(MillisecondsBetween(start, SteadyClock::now()));
    if (run == 0) {
      process.ReadUntilQuiet(Milliseconds{30});
      figures.firstScreenBytes = static_cast<double>(process.Output().size());
      if (subject.Name() == "klaviatura") {
        figures.firstScreenFloor = static_cast<double>(
            testing::PaintFloor(KlaviaturaTraits(), FrameShown(process.Screen())));
      }
    }
  }
}

// The window one row lower, then back: the bytes of the redraw at the full size.
void MeasureRedraw(Subject& subject, PtyProcess& process, Figures& figures) {
  process.Resize({24, 80});
  process.ReadUntilQuiet(Milliseconds{100});
  const std::size_t before = process.Output().size();
  process.Resize({25, 80});
  process.ReadUntilQuiet(Milliseconds{100});
  figures.redrawBytes = static_cast<double>(process.Output().size() - before);
  if (subject.Name() == "klaviatura") {
    figures.redrawFloor =
        static_cast<double>(testing::PaintFloor(KlaviaturaTraits(), FrameShown(process.Screen())));
  }
}

// A hint key: its bytes from the key to the hint taken away again.
bool MeasureHint(Subject& subject, PtyProcess& process, Figures& figures) {
  const std::string key = subject.HintKey(process);
  if (key.empty()) return false;
  process.ReadUntilQuiet(Milliseconds{5});
  const std::size_t before = process.Output().size();
  const bool floors = subject.Name() == "klaviatura";
  const ScreenFrame ahead = floors ? FrameShown(process.Screen()) : ScreenFrame{};
  if (!process.Write(key)) return false;
  subject.KeyTyped(KeyVerdict::Wrong);
  if (floors) {
    // The hint stands while its tune plays: the screen is read once it is whole.
    if (!process.ReadUntil([&] { return subject.HintShown(process.Screen()); })) return false;
    process.ReadUntilQuiet(Milliseconds{30});
  }
  const ScreenFrame shown = floors ? FrameShown(process.Screen()) : ScreenFrame{};
  if (!subject.SettleAfterHint(process)) return false;
  figures.hintBytes.push_back(static_cast<double>(process.Output().size() - before));
  if (floors) {
    const TerminalTraits traits = KlaviaturaTraits();
    figures.hintFloors.push_back(
        static_cast<double>(testing::UpdateFloor(traits, ahead, shown) +
                            testing::UpdateFloor(traits, shown, FrameShown(process.Screen()))));
  }
  return true;
}

// Right keys typed one after another, each as soon as the last was answered; the
// processor time the program spent from just before each key to just before the next
// (its waiting included, the way between exercises not). Blanks are typed but not
// measured. A program whose text runs out starts again.
void MeasurePacedKeys(Subject& subject, int keys, Figures& figures) {
  double cpuSeconds = 0;
  int typed = 0;
  while (typed < keys) {
    PtyProcess process(subject.Options());
    if (!process.ReadUntil([&] { return subject.FirstScreenShown(process.Screen()); }) ||
        !subject.EnterExercise(process)) {
      figures.failure = "paced keys: did not reach an exercise";
      return;
    }
    process.ReadUntilQuiet(Milliseconds{300});
    const int typedBefore = typed;
    while (typed < keys) {
      const std::string key = subject.NextKey(process, KeyVerdict::Right);
      if (key.empty()) break;
      if (key == " ") {
        // A typed blank may show nothing (klaviatura's): typed, not measured, for all.
        if (!process.Write(key)) break;
        subject.KeyTyped(KeyVerdict::Right);
        continue;
      }
      const ProcessStatistics start = process.Statistics();
      const std::size_t before = process.Output().size();
      if (!process.Write(key) ||
          !process.ReadUntil([&] { return process.Output().size() > before; })) {
        figures.failure = "paced keys: no answer";
        return;
      }
      // The answer in one write: what follows at once belongs to it.
      process.ReadOnce(Milliseconds{0});
      subject.KeyTyped(KeyVerdict::Right);
      cpuSeconds += process.Statistics().cpuSeconds - start.cpuSeconds;
      ++typed;
    }
    if (typed == typedBefore) {
      figures.failure = "paced keys: no key to type";
      return;
    }
  }
  figures.pacedKeys = typed;
  figures.pacedCpuMicroseconds = 1e6 * cpuSeconds / typed;
}

// Types one key and records its bytes (and, for a key the screen answers, the time to
// the answer's first byte). False when the subject has no more keys to give.
bool verbose = false;

bool MeasureKey(Subject& subject, PtyProcess& process, KeyVerdict verdict, Figures& figures) {
  const std::string key = subject.NextKey(process, verdict);
  if (key.empty()) return false;
  process.ReadUntilQuiet(Milliseconds{5});
  const bool floors = subject.Name() == "klaviatura" && verdict == KeyVerdict::Right;
  const ScreenFrame ahead = floors ? FrameShown(process.Screen()) : ScreenFrame{};
  const std::size_t before = process.Output().size();
  const auto written = SteadyClock::now();
  if (!process.Write(key)) return false;
  // A wrong key may change nothing on the screen; it gets a short wait only.
  const Milliseconds answerWait{verdict == KeyVerdict::Right ? 2000 : 300};
  if (process.ReadUntil([&] { return process.Output().size() > before; }, answerWait) &&
      verdict == KeyVerdict::Right) {
    figures.rightKeyLatencyMilliseconds.push_back(MillisecondsBetween(written, SteadyClock::now()));
  }
  process.ReadUntilQuiet(Milliseconds{30});
  subject.KeyTyped(verdict);
  if (!subject.SettleAfter(process, verdict)) return false;
  const auto bytes = static_cast<double>(process.Output().size() - before);
  if (verbose) {
    std::fprintf(stderr, "%s %s key '%s': %.0f bytes\n", subject.Name().c_str(),
                 verdict == KeyVerdict::Right ? "right" : "wrong", key.c_str(), bytes);
  }
  (verdict == KeyVerdict::Right ? figures.rightKeyBytes : figures.wrongKeyBytes).push_back(bytes);
  if (floors) {
    figures.rightKeyFloors.push_back(static_cast<double>(
        testing::UpdateFloor(KlaviaturaTraits(), ahead, FrameShown(process.Screen()))));
  }
  return true;
}

Figures Measure(Subject& subject, const RunLengths& lengths) {
  Figures figures;
  MeasureStartups(subject, lengths.startups, figures);
  if (!figures.failure.empty()) return figures;

  PtyProcess process(subject.Options());
  if (!process.ReadUntil([&] { return subject.FirstScreenShown(process.Screen()); }) ||
      !subject.EnterExercise(process)) {
    figures.failure = "did not reach an exercise:\n" + process.Screen().ScreenText();
    return figures;
  }
  process.ReadUntilQuiet(Milliseconds{300});
  MeasureRedraw(subject, process, figures);

  // Waiting for a key, twice: from the moment the exercise shows (an audio output may
  // still be draining the intro's last note), then for as long again.
  for (IdleFigures& idle : figures.idle) {
    const ProcessStatistics start = process.Statistics();
    const auto from = SteadyClock::now();
    // Whatever the program draws meanwhile (a blinking cursor) is read.
    process.ReadUntil([] { return false; }, Milliseconds{lengths.idleSeconds * 1000});
    const ProcessStatistics end = process.Statistics();
    const double seconds = MillisecondsBetween(from, SteadyClock::now()) / 1000;
    idle.cpuPercent = 100 * (end.cpuSeconds - start.cpuSeconds) / seconds;
    idle.wakeupsPerSecond =
        static_cast<double>(end.voluntarySwitches - start.voluntarySwitches) / seconds;
    idle.involuntaryPerSecond =
        static_cast<double>(end.involuntarySwitches - start.involuntarySwitches) / seconds;
  }

  for (int key = 0; key < lengths.rightKeys; ++key) {
    if (!MeasureKey(subject, process, KeyVerdict::Right, figures)) break;
  }
  for (int key = 0; key < lengths.hintKeys; ++key) {
    if (!MeasureHint(subject, process, figures)) break;
  }
  for (int key = 0; key < lengths.wrongKeys; ++key) {
    if (!MeasureKey(subject, process, KeyVerdict::Wrong, figures)) break;
  }
  const ProcessStatistics last = process.Statistics();
  figures.peakKilobytes = last.peakResidentKilobytes;
  figures.threads = last.threads;
  if (!process.Alive()) figures.failure = "ended during the run:\n" + process.Screen().ScreenText();
  if (lengths.pacedKeys > 0 && figures.failure.empty()) {
    MeasurePacedKeys(subject, lengths.pacedKeys, figures);
  }
  return figures;
}

void PrintRow(const char* label, const std::vector<std::string>& cells, const char* target) {
  std::printf("%-34s", label);
  for (const auto& cell : cells) std::printf(" %14s", cell.c_str());
  std::printf("   %s\n", target);
}

std::string Format(double value, int decimals) {
  if (value < 0) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void PrintTable(const std::vector<std::string>& names, const std::vector<Figures>& all,
                int idleSeconds) {
  const auto row = [&](const char* label, auto pick, const char* target = "") {
    std::vector<std::string> cells;
    for (const auto& figures : all) cells.push_back(pick(figures));
    PrintRow(label, cells, target);
  };
  PrintRow("", names, "klaviatura's target");
  std::printf("(each waiting window: %d s)\n", idleSeconds);
  row(
      "bytes per right key (mean)",
      [](const Figures& f) { return Format(Mean(f.rightKeyBytes), 1); }, "fewer than the peer");
  row("bytes per right key (median)",
      [](const Figures& f) { return Format(Quantile(f.rightKeyBytes, 0.5), 0); });
  row("  its floor, mean (klaviatura's key)",
      [](const Figures& f) { return Format(Mean(f.rightKeyFloors), 1); });
  row("bytes per hint, shown and gone (mean)",
      [](const Figures& f) { return Format(Mean(f.hintBytes), 1); });
  row("  its floor, mean (klaviatura's hint)",
      [](const Figures& f) { return Format(Mean(f.hintFloors), 1); });
  row("bytes of the first full screen",
      [](const Figures& f) { return Format(f.firstScreenBytes, 0); });
  row("  its floor (klaviatura's screen)",
      [](const Figures& f) { return Format(f.firstScreenFloor, 0); });
  row("bytes of a redraw (25 rows again)",
      [](const Figures& f) { return Format(f.redrawBytes, 0); });
  row("  its floor (klaviatura's screen)",
      [](const Figures& f) { return Format(f.redrawFloor, 0); });
  row("bytes per wrong key (mean)",
      [](const Figures& f) { return Format(Mean(f.wrongKeyBytes), 1); });
  row("bytes per wrong key (median)",
      [](const Figures& f) { return Format(Quantile(f.wrongKeyBytes, 0.5), 0); });
  row(
      "key to first byte, median (ms)",
      [](const Figures& f) { return Format(Quantile(f.rightKeyLatencyMilliseconds, 0.5), 3); },
      "no worse than the peer");
  row("key to first byte, p99 (ms)",
      [](const Figures& f) { return Format(Quantile(f.rightKeyLatencyMilliseconds, 0.99), 3); });
  for (int window = 0; window < 2; ++window) {
    const char* cpu[] = {"CPU waiting, 1st window (% core)", "CPU waiting, 2nd window (% core)"};
    const char* wakeups[] = {"  wake-ups a second, 1st window", "  wake-ups a second, 2nd window"};
    const char* involuntary[] = {"  involuntary switches a second",
                                 "  involuntary switches a second"};
    row(
        cpu[window], [&](const Figures& f) { return Format(f.idle[window].cpuPercent, 3); },
        "at most the peer's");
    row(wakeups[window],
        [&](const Figures& f) { return Format(f.idle[window].wakeupsPerSecond, 1); });
    row(involuntary[window],
        [&](const Figures& f) { return Format(f.idle[window].involuntaryPerSecond, 1); });
  }
  row(
      "peak resident memory (kB)",
      [](const Figures& f) { return Format(static_cast<double>(f.peakKilobytes), 0); },
      "within 4 x the peer's");
  row("threads", [](const Figures& f) { return std::to_string(f.threads); });
  row(
      "start to first full screen, median (ms)",
      [](const Figures& f) { return Format(Quantile(f.startupMilliseconds, 0.5), 2); },
      "within 10 ms");
  row("start to first full screen, max (ms)",
      [](const Figures& f) { return Format(Quantile(f.startupMilliseconds, 1.0), 2); });
  row("CPU per paced right key (us)",
      [](const Figures& f) { return Format(f.pacedCpuMicroseconds, 1); });
  row("  paced keys", [](const Figures& f) { return std::to_string(f.pacedKeys); });
  row("keys measured right / wrong", [](const Figures& f) {
    return std::to_string(f.rightKeyBytes.size()) + " / " + std::to_string(f.wrongKeyBytes.size());
  });
}

// Every depth's bytes side by side: each program's, and klaviatura's floor.
void PrintBytesSummary(const std::vector<const Terminal*>& depths,
                       const std::vector<std::vector<std::string>>& names,
                       const std::vector<std::vector<Figures>>& all) {
  std::printf("\nbytes in every colour depth (klaviatura: bytes / floor, ratio; then the peers)\n");
  std::printf("%-6s %-28s", "depth", "what");
  for (std::size_t subject = 0; subject < names.front().size(); ++subject) {
    std::printf(" %22s", names.front()[subject].c_str());
  }
  std::printf("\n");
  struct Line {
    const char* what;
    double (*bytes)(const Figures&);
    double (*floor)(const Figures&);
  };
  const Line lines[] = {
      {"right key (mean)", [](const Figures& f) { return Mean(f.rightKeyBytes); },
       [](const Figures& f) { return Mean(f.rightKeyFloors); }},
      {"hint, shown and gone (mean)", [](const Figures& f) { return Mean(f.hintBytes); },
       [](const Figures& f) { return Mean(f.hintFloors); }},
      {"first full screen", [](const Figures& f) { return f.firstScreenBytes; },
       [](const Figures& f) { return f.firstScreenFloor; }},
      {"redraw (25 rows again)", [](const Figures& f) { return f.redrawBytes; },
       [](const Figures& f) { return f.redrawFloor; }},
  };
  for (std::size_t depth = 0; depth < depths.size(); ++depth) {
    for (const Line& line : lines) {
      std::printf("%-6s %-28s", depths[depth]->name, line.what);
      for (const Figures& figures : all[depth]) {
        const double bytes = line.bytes(figures);
        const double floor = line.floor(figures);
        std::string cell = Format(bytes, 1);
        if (floor > 0 && bytes >= 0) {
          cell += " / " + Format(floor, 1) + " (" + Format(bytes / floor, 2) + ")";
        }
        std::printf(" %22s", cell.c_str());
      }
      std::printf("\n");
    }
  }
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  using namespace klaviatura;
  RunLengths lengths;
  int pacedKeys = 0;
  bool audio = true;
  std::string program = KLAVIATURA_PROGRAM;
  std::string gtypist = "/usr/bin/gtypist";
  std::vector<const Terminal*> depths{terminal};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      lengths = RunLengths{3, 40, 10, 3, 2};
    } else if (std::strcmp(argv[i], "--verbose") == 0) {
      verbose = true;
    } else if (std::strcmp(argv[i], "--no-audio") == 0) {
      audio = false;
    } else if (std::strcmp(argv[i], "--colours") == 0 && i + 1 < argc) {
      const char* wanted = argv[++i];
      depths.clear();
      for (const Terminal& candidate : kTerminals) {
        if (std::strcmp(wanted, "all") == 0 || std::strcmp(candidate.name, wanted) == 0) {
          depths.push_back(&candidate);
        }
      }
      if (depths.empty()) {
        std::fprintf(stderr, "--colours: 24, 256, 16 or all\n");
        return 2;
      }
    } else if (std::strcmp(argv[i], "--paced-keys") == 0 && i + 1 < argc) {
      pacedKeys = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      program = argv[++i];
    } else if (std::strcmp(argv[i], "--gtypist") == 0 && i + 1 < argc) {
      gtypist = argv[++i];
    } else {
      std::fprintf(
          stderr,
          "usage: %s [--quick] [--verbose] [--no-audio] [--colours 24|256|16|all] [--paced-keys N] "
          "[--program PATH] [--gtypist PATH]\n",
          argv[0]);
      return 2;
    }
  }
  lengths.pacedKeys = pacedKeys;
  char folder[] = "/tmp/klaviatura-peer-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;

  std::unique_ptr<PrivatePulseServer> audioServer;
  if (audio) {
    audioServer = std::make_unique<PrivatePulseServer>();
    if (!audioServer->Start()) {
      std::fprintf(stderr, "no private audio server: klaviatura runs without audio\n");
      audioServer.reset();
    }
  }
  cpu_set_t affinity;
  CPU_ZERO(&affinity);
  std::string processors;
  if (sched_getaffinity(0, sizeof affinity, &affinity) == 0) {
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &affinity)) processors += std::to_string(cpu) + " ";
    }
  }
  std::vector<std::vector<std::string>> everyName;
  std::vector<std::vector<Figures>> everyFigures;
  for (const Terminal* depth : depths) {
    terminal = depth;
    std::vector<std::unique_ptr<Subject>> subjects;
    if (!program.empty() && access(program.c_str(), X_OK) == 0) {
      std::vector<std::string> environment = terminal->environment;
      if (audioServer) {
        const std::vector<std::string> audioEnvironment = audioServer->ClientEnvironment();
        environment.insert(environment.end(), audioEnvironment.begin(), audioEnvironment.end());
      }
      subjects.push_back(MakeKlaviaturaSubject(program, environment));
    } else {
      std::fprintf(stderr, "klaviatura not found (give --program PATH); measuring the peer only\n");
    }
    subjects.push_back(MakeGtypistSubject(folder, gtypist, {}, terminal->environment));
    subjects.push_back(MakeGtypistSubject(folder, gtypist, {"-t"}, terminal->environment));

    std::vector<std::string> names;
    std::vector<Figures> all;
    for (const auto& subject : subjects) {
      std::fprintf(stderr, "measuring %s (%s colours) ...\n", subject->Name().c_str(),
                   terminal->name);
      names.push_back(subject->Name());
      all.push_back(Measure(*subject, lengths));
      if (!all.back().failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", subject->Name().c_str(), all.back().failure.c_str());
      }
    }
    std::string environment;
    for (const std::string& entry : terminal->environment) environment += entry + " ";
    std::string load = ReadWholeFile("/proc/loadavg");
    if (!load.empty() && load.back() == '\n') load.pop_back();
    if (depth != depths.front()) std::printf("\n");
    std::printf("80 x 25 pseudo-terminal, %sLANG=C.UTF-8; klaviatura audio: %s\n",
                environment.c_str(), audioServer ? "private PulseAudio null sink" : "none");
    std::printf("processors allowed: %s; load average at the end: %s\n", processors.c_str(),
                load.c_str());
    PrintTable(names, all, lengths.idleSeconds);
    std::fflush(stdout);
    everyName.push_back(std::move(names));
    everyFigures.push_back(std::move(all));
  }
  if (depths.size() > 1) PrintBytesSummary(depths, everyName, everyFigures);
  const std::string cleanup = std::string("rm -rf '") + folder + "'";
  if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder);
  return 0;
}
