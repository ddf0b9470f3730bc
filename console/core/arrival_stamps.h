// ArrivalStamps: when the bytes that wait unread in the terminal arrived. While the
// key reader leaves the keys typed after an Esc in the terminal (the Esc may end the
// program, and then they are the shell's), it asks how many bytes wait each time more
// come and notes the time of each new batch. Whoever reads them later hands them to
// the decoder batch by batch with those times: Esc, Esc, a typed a second apart are
// still Esc, Esc and a, not Esc and Alt+A as one late read of them would make them.
//
// It does no I/O and reads no clock. It keeps at most kMaximumBatches; bytes beyond
// those are taken as arriving when they are read. Not thread-safe: its owner locks.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/fixed_ring.h"
#include "console/core/key_decoder.h"

namespace klaviatura {

class ArrivalStamps {
 public:
  // Far more than a pupil types during one tune.
  static constexpr std::size_t kMaximumBatches = 256;

  // `waiting` bytes wait unread at `now`: those beyond the ones already noted came
  // since. Fewer than noted means bytes went without being read (the terminal's input
  // was flushed): what waits is then taken as arriving now.
  void Saw(std::size_t waiting, KeyTime now);

  // `bytes` were read at `read`, the oldest waiting bytes first: gives them to
  // `arrive(piece, arrival)` in the batches they came in; bytes past the noted
  // ones arrived at `read`.
  template <typename Arrive>
  void Split(std::string_view bytes, KeyTime read, Arrive&& arrive) {
    while (!bytes.empty() && !batches_.Empty()) {
      Batch& oldest = batches_.Front();
      const std::size_t count = oldest.count < bytes.size() ? oldest.count : bytes.size();
      arrive(bytes.substr(0, count), oldest.arrival);
      bytes.remove_prefix(count);
      oldest.count -= count;
      noted_ -= count;
      if (oldest.count == 0) batches_.Pop();
    }
    if (!bytes.empty()) arrive(bytes, read);
  }

  std::size_t Noted() const { return noted_; }

 private:
  struct Batch {
    std::size_t count = 0;
    KeyTime arrival{};
  };

  FixedRing<Batch, kMaximumBatches> batches_;
  std::size_t noted_ = 0;
};

}  // namespace klaviatura
