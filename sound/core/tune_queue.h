// The tune queue: a first-in first-out ring of at most 38 entries waiting to be
// played. Its storage is part of the object, so queueing never allocates. An entry
// that has begun to play is no longer in the queue.
#pragma once

#include <cstdint>

#include "base/fixed_ring.h"

namespace klaviatura {

enum class EntryKind : std::uint8_t {
  Note,  // the sounding part of a note, or a whole rest
  Gap,   // the silent tail of a note; not counted among pending notes
};

struct TuneEntry {
  EntryKind kind;
  std::uint16_t duration;  // ticks
  std::uint16_t tone;      // Hz; 0 is silence
};

inline constexpr std::size_t kTuneQueueCapacity = 38;

using TuneQueue = FixedRing<TuneEntry, kTuneQueueCapacity>;

}  // namespace klaviatura
