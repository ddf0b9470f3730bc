#include "trainer/fuzz/oracle_run.h"

namespace klaviatura::testing {
namespace {

constexpr std::uint64_t kPrime = 0x100000001b3u;
// N6 is F of octave 0: 5588 Hz / 64, rounded.
constexpr std::uint16_t kClickHz = 87;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
  return hash * kPrime;
}

}  // namespace

OracleRun::OracleRun(ByteStream& bytes, const KeyMix& mix, Leaving leaving)
    : bytes_(bytes), mix_(mix), leaving_(leaving) {}

void OracleRun::EveryKeys(std::int64_t interval, std::function<void(const WalkCounts&)> observe) {
  interval_ = interval;
  observe_ = std::move(observe);
}

void OracleRun::HashingSpeaker::Fold(std::uint64_t value) { hash = Mix(hash, value); }

void OracleRun::HashingSpeaker::BeginRun(Tick firstTick) {
  Fold(1);
  Fold(static_cast<std::uint64_t>(firstTick.Count()));
}

void OracleRun::HashingSpeaker::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) {
  Fold(2);
  Fold(static_cast<std::uint64_t>(startTick.Count()));
  Fold(static_cast<std::uint64_t>(durationTicks.Count()));
  Fold(hz);
  ++entries;
  if (hz == kClickHz) ++clicks;
}

void OracleRun::HashingSpeaker::Cut(Tick tick) {
  Fold(3);
  Fold(static_cast<std::uint64_t>(tick.Count()));
}

// Each row's hash is kept with the row's version and worked out again only when the
// row has changed: a key changes a row or two, so hashing every polled screen costs
// little even in the fuzzer's instrumented build. The screen's hash folds in the rows'
// hashes and the cursor, so two runs that poll on the same screens agree.
std::uint64_t OracleRun::RowHash(int row) {
  const ScreenModel& screen = console_.Screen();
  const auto index = static_cast<std::size_t>(row - 1);
  const std::uint64_t version = screen.RowVersion(row);
  if (rowHashKnown_[index] && rowHashVersions_[index] == version) return rowHashes_[index];
  std::uint64_t hash = static_cast<std::uint64_t>(row);
  const std::span<const Cell, kScreenColumns> cells = screen.Row(row);
  // Four cells to a word.
  for (std::size_t column = 0; column < cells.size(); column += 4) {
    std::uint64_t word = 0;
    for (std::size_t i = column; i < column + 4; ++i) {
      word = (word << 16) | (std::uint64_t{cells[i].code} << 8) | cells[i].colour;
    }
    hash = Mix(hash, word);
  }
  rowHashes_[index] = hash;
  rowHashVersions_[index] = version;
  rowHashKnown_[index] = true;
  return hash;
}

void OracleRun::FoldScreen() {
  const ScreenModel& screen = console_.Screen();
  for (int row = 1; row <= kScreenRows; ++row) screenHash_ = Mix(screenHash_, RowHash(row));
  screenHash_ = Mix(screenHash_,
                    static_cast<std::uint64_t>(screen.CursorRow() * 100 + screen.CursorColumn()));
}

KeyString OracleRun::ChoosingKeySource::NextKey() {
  run_.oracle_.BeforeKey();
  run_.FoldScreen();
  auto chosen = ChooseKey(run_.bytes_, run_.mix_, run_.oracle_.RightKey());
  if (!chosen) throw InputExhausted{};
  const bool leaves = chosen->key == Cp866Text::FromCode(27) ||
                      (chosen->key == Cp866Text("2") && run_.oracle_.CurrentPhase() == Phase::Menu);
  if (leaves && run_.leaving_ == Leaving::Forbidden) chosen->key = Cp866Text::FromCode(1);
  if (chosen->key.Empty()) {
    run_.clock_.WaitUntil(run_.clock_.Now() + chosen->pauseTicks);
    return {};
  }
  run_.oracle_.KeyGiven(chosen->key);
  if (run_.interval_ > 0 && run_.oracle_.Counts().keys % run_.interval_ == 0) {
    run_.observe_(run_.oracle_.Counts());
  }
  return chosen->key;
}

RunFigures OracleRun::Run() {
  RunFigures figures;
  try {
    flow_.Run();
    oracle_.AfterFarewell();
    figures.end = RunEnd::Farewell;
  } catch (const InputExhausted&) {
    figures.end = RunEnd::InputExhausted;
  }
  player_.StopTunes();
  FoldScreen();
  figures.counts = oracle_.Counts();
  figures.counts.bells = display_.bells;
  figures.screenHash = screenHash_;
  figures.soundHash = speaker_.hash;
  figures.soundEntries = speaker_.entries;
  figures.finalTick = clock_.Now();
  return figures;
}

}  // namespace klaviatura::testing
