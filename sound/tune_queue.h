// The tune queue: a first-in first-out ring of at most 38 entries waiting to be
// played. Its storage is part of the object, so queueing never allocates. An entry
// that has begun to play is no longer in the queue.
//
// Contract: Push only when !Full(), Front/Pop/At only within Size().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

class TuneQueue {
 public:
  static constexpr std::size_t kCapacity = 38;

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  bool Full() const { return size_ == kCapacity; }

  void Push(const TuneEntry& entry) {
    entries_[(head_ + size_) % kCapacity] = entry;
    ++size_;
  }
  TuneEntry Pop() {
    const TuneEntry entry = entries_[head_];
    head_ = (head_ + 1) % kCapacity;
    --size_;
    return entry;
  }
  // The index-th entry from the front.
  const TuneEntry& At(std::size_t index) const { return entries_[(head_ + index) % kCapacity]; }
  void Clear() { head_ = size_ = 0; }

 private:
  std::array<TuneEntry, kCapacity> entries_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace klaviatura
