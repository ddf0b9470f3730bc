// The tune queue: a first-in first-out ring of at most 38 entries waiting to be
// played. Its storage is part of the object, so queueing never allocates. An entry
// that has begun to play is no longer in the queue.
#pragma once

#include <cstdint>

#include "base/fixed_ring.h"
#include "sound/core/stream_time.h"

namespace klaviatura {

enum class EntryKind : std::uint8_t {
  Note,  // the sounding part of a note, or a whole rest
  Gap,   // the silent tail of a note; not counted among pending notes
};

// An entry as the queue keeps it, in six bytes: its length is stored in 16 bits and
// read back as the Tick it is. A tune's entries stay below 9000 ticks (below 6000
// units: 3000 at most, and dots add less than as much again), well within them.
class TuneEntry {
 public:
  constexpr TuneEntry() = default;
  constexpr TuneEntry(EntryKind kind, Tick duration, std::uint16_t tone)
      : kind_(kind), durationTicks_(static_cast<std::uint16_t>(duration.Count())), tone_(tone) {}

  constexpr EntryKind Kind() const { return kind_; }
  constexpr Tick Duration() const { return Tick(durationTicks_); }
  // Hz; 0 is silence.
  constexpr std::uint16_t Tone() const { return tone_; }

 private:
  EntryKind kind_ = EntryKind::Note;
  std::uint16_t durationTicks_ = 0;
  std::uint16_t tone_ = 0;
};
static_assert(sizeof(TuneEntry) == 6, "an entry is kept in six bytes");

inline constexpr std::size_t kTuneQueueCapacity = 38;

using TuneQueue = FixedRing<TuneEntry, kTuneQueueCapacity>;

}  // namespace klaviatura
