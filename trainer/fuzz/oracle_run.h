// A whole run of the trainer in virtual time with every key chosen from a byte stream
// and checked by the TrainerOracle: the real ProgramFlow, Console and TunePlayer on
// one VirtualClock, a display that only counts bells, a speaker that only folds what
// it is asked to sound into a hash. Nothing is kept per key, so a run of a million
// keys uses the memory of a run of a thousand.
//
// The keys are chosen when the program polls, from what the oracle says the program
// shows (so a "right key" is right), which is why the run has a key source of its own
// rather than a script written beforehand. Run() ends with the farewell or with the
// end of the stream (InputExhausted, as the end of redirected input ends the program);
// an OracleViolation or a FatalError passes through.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "console/core/console.h"
#include "console/core/display.h"
#include "console/core/key_source.h"
#include "sound/core/speaker.h"
#include "sound/core/tune_player.h"
#include "sound/testing/virtual_clock.h"
#include "trainer/fuzz/key_choice.h"
#include "trainer/fuzz/trainer_oracle.h"
#include "trainer/program_flow.h"

namespace klaviatura::testing {

enum class RunEnd { Farewell, InputExhausted };

struct RunFigures {
  RunEnd end = RunEnd::InputExhausted;
  WalkCounts counts;
  std::uint64_t screenHash = 0;  // every screen the program polled on, in order
  std::uint64_t soundHash = 0;   // every entry the player sounded, in order
  std::int64_t soundEntries = 0;
  Tick finalTick = 0;
};

class OracleRun {
 public:
  OracleRun(ByteStream& bytes, const KeyMix& mix, Leaving leaving);
  OracleRun(const OracleRun&) = delete;
  OracleRun& operator=(const OracleRun&) = delete;

  // `observe` runs after every `interval` keys (to sample memory, say).
  void EveryKeys(std::int64_t interval, std::function<void(const WalkCounts&)> observe);

  RunFigures Run();

 private:
  class BellCounter final : public Display {
   public:
    void Present(const ScreenModel&) override {}
    void Bell() override { ++bells; }
    int bells = 0;
  };

  class HashingSpeaker final : public Speaker {
   public:
    void BeginRun(Tick firstTick) override;
    void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) override;
    void Cut(Tick tick) override;
    std::uint64_t hash = 0xcbf29ce484222325u;
    std::int64_t entries = 0;
    // The error click's first tone (N6, 87 Hz) is heard in no other tune.
    std::int64_t clicks = 0;

   private:
    void Fold(std::uint64_t value);
  };

  class ChoosingKeySource final : public KeySource {
   public:
    explicit ChoosingKeySource(OracleRun& run) : run_(run) {}
    KeyString NextKey() override;

   private:
    OracleRun& run_;
  };

  void FoldScreen();
  std::uint64_t RowHash(int row);

  ByteStream& bytes_;
  KeyMix mix_;
  Leaving leaving_;
  VirtualClock clock_;
  HashingSpeaker speaker_;
  TunePlayer player_{clock_, speaker_};
  BellCounter display_;
  ChoosingKeySource keys_{*this};
  Console console_{display_, keys_, player_};
  ProgramFlow flow_{console_, player_};
  TrainerOracle oracle_{console_.Screen(), flow_, display_.bells, speaker_.clicks};
  std::uint64_t screenHash_ = 0x84222325cbf29ce4u;
  std::array<std::uint64_t, kScreenRows> rowHashes_{};
  std::array<std::uint64_t, kScreenRows> rowHashVersions_{};
  std::array<bool, kScreenRows> rowHashKnown_{};
  std::int64_t interval_ = 0;
  std::function<void(const WalkCounts&)> observe_;
};

}  // namespace klaviatura::testing
