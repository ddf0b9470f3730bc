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
  Fold(static_cast<std::uint64_t>(firstTick));
}

void OracleRun::HashingSpeaker::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) {
  Fold(2);
  Fold(static_cast<std::uint64_t>(startTick));
  Fold(static_cast<std::uint64_t>(durationTicks));
  Fold(hz);
  ++entries;
  if (hz == kClickHz) ++clicks;
}

void OracleRun::HashingSpeaker::Cut(Tick tick) {
  Fold(3);
  Fold(static_cast<std::uint64_t>(tick));
}

// Four cells to a word keeps hashing every polled screen cheap enough for long runs.
void OracleRun::FoldScreen() {
  const ScreenModel& screen = console_.Screen();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; column += 4) {
      std::uint64_t word = 0;
      for (int i = 0; i < 4; ++i) {
        const Cell& cell = screen.At(row, column + i);
        word = (word << 16) | (std::uint64_t{cell.code} << 8) | cell.colour;
      }
      screenHash_ = Mix(screenHash_, word);
    }
  }
  screenHash_ = Mix(screenHash_, static_cast<std::uint64_t>(screen.CursorRow() * 100 + screen.CursorColumn()));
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
