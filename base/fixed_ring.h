// A first-in first-out ring of at most N values whose storage is part of the object,
// so that nothing pushed or popped ever allocates: the tune queue, the events handed
// to the audio thread, and the audio thread's own queues of entries, segments and
// edges, and the keyboard's type-ahead queue are all this one type.
//
// Contract: Push only when !Full(); Front, Back, Pop, PopBack and At only within
// Size(). The ring checks none of it; callers decide what a full ring means for them.
#pragma once

#include <array>
#include <cstddef>

namespace klaviatura {

template <typename T, std::size_t N>
class FixedRing {
 public:
  static_assert(N > 0);
  static constexpr std::size_t kCapacity = N;

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  bool Full() const { return size_ == N; }

  void Push(const T& value) {
    values_[Wrap(head_ + size_)] = value;
    ++size_;
  }
  T Pop() {
    const T value = values_[head_];
    head_ = Wrap(head_ + 1);
    --size_;
    return value;
  }
  void PopBack() { --size_; }
  void Clear() { head_ = size_ = 0; }

  // The index-th value from the front.
  const T& At(std::size_t index) const { return values_[Wrap(head_ + index)]; }
  T& At(std::size_t index) { return values_[Wrap(head_ + index)]; }
  const T& Front() const { return At(0); }
  T& Front() { return At(0); }
  const T& Back() const { return At(size_ - 1); }
  T& Back() { return At(size_ - 1); }

 private:
  static constexpr std::size_t Wrap(std::size_t index) { return index % N; }

  std::array<T, N> values_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace klaviatura
