// What an update of the terminal costs, in each colour mode: the typing exercise's
// accepted key (one cell of row 6 turns dark grey, one white cell appears on row 11)
// and a whole new screen. Counters: bytes written per update. The accepted key is
// measured with the glyphs' width trusted (one column, as in every locale but the
// East Asian ones) and not, and with the frame marking only the rows that changed (as
// the display does from the model) or every row.
#include <benchmark/benchmark.h>

#include <string>

#include "console/core/terminal_renderer.h"

namespace klaviatura {
namespace {

TerminalTraits Traits(int mode, bool singleWidth = false, bool backColourErase = false) {
  TerminalTraits traits;
  traits.colourMode = static_cast<ColourMode>(mode);
  traits.glyphsSingleWidth = singleWidth;
  traits.backColourErase = backColourErase;
  return traits;
}

ScreenFrame Workspace() {
  ScreenFrame frame;
  frame.cells.fill({' ', ColourByte(7)});
  for (int column = 5; column <= 74; ++column) {
    frame.At(6, column) = {static_cast<std::uint8_t>(0xA0 + column % 16), ColourByte(15)};
    frame.At(9, column) = {205, ColourByte(11)};
    frame.At(13, column) = {205, ColourByte(11)};
  }
  return frame;
}

void AcceptedKey(benchmark::State& state) {
  TerminalRenderer renderer(Traits(static_cast<int>(state.range(0)), state.range(1) != 0));
  // As the display marks them: only the two rows a key changes; or every row.
  const bool onlyChangedRows = state.range(2) != 0;
  ScreenFrame frame = Workspace();
  std::string bytes;
  renderer.Render(frame, bytes);
  int key = 0;
  std::size_t total = 0;
  std::size_t updates = 0;
  for (auto _ : state) {
    if (key == 70) {  // the next exercise: a fresh target line
      state.PauseTiming();
      frame = Workspace();
      bytes.clear();
      renderer.Render(frame, bytes);
      key = 0;
      state.ResumeTiming();
    }
    frame.At(6, 5 + key).colour = ColourByte(8);
    frame.At(11, 3 + key) = {frame.At(6, 5 + key).code, ColourByte(15)};
    ++key;
    if (onlyChangedRows) {
      frame.rowChanged.fill(false);
      frame.rowChanged[6 - 1] = frame.rowChanged[11 - 1] = true;
    }
    bytes.clear();
    renderer.Render(frame, bytes);
    total += bytes.size();
    ++updates;
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes_per_key"] = static_cast<double>(total) / static_cast<double>(updates);
}
BENCHMARK(AcceptedKey)
    ->ArgNames({"mode", "single_width", "only_changed_rows"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}});

// The workspace drawn anew (a redraw after a resize or a continue), on a terminal that
// erases in the background colour (bce) or not.
void WorkspaceRedraw(benchmark::State& state) {
  TerminalRenderer renderer(Traits(static_cast<int>(state.range(0)), true, state.range(1) != 0));
  const ScreenFrame frame = Workspace();
  std::string bytes;
  for (auto _ : state) {
    renderer.Invalidate();
    bytes.clear();
    renderer.Render(frame, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes_per_update"] = static_cast<double>(bytes.size());
}
BENCHMARK(WorkspaceRedraw)->ArgNames({"mode", "bce"})->ArgsProduct({{0, 1, 2}, {0, 1}});

// Every cell changes, in 16 colours by turns: the worst case.
void WholeScreen(benchmark::State& state) {
  TerminalRenderer renderer(Traits(static_cast<int>(state.range(0))));
  ScreenFrame frames[2];
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const int index = row * kScreenColumns + column;
      frames[0].At(row, column) = {static_cast<std::uint8_t>(index % 256), ColourByte(index % 16)};
      frames[1].At(row, column) = {static_cast<std::uint8_t>((index + 1) % 256),
                                   ColourByte(index % 16)};
    }
  }
  std::string bytes;
  std::size_t total = 0;
  std::size_t updates = 0;
  for (auto _ : state) {
    bytes.clear();
    renderer.Render(frames[updates % 2], bytes);
    total += bytes.size();
    ++updates;
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes_per_update"] = static_cast<double>(total) / static_cast<double>(updates);
}
BENCHMARK(WholeScreen)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace klaviatura

BENCHMARK_MAIN();
