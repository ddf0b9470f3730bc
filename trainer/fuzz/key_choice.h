// How the fuzz target and the long run choose keys: each key is made from two bytes of
// a byte stream (the fuzzer's input, or a seeded generator), the first picking a kind
// of key by weight, the second a key of that kind. The kinds are those that matter to
// the trainer: the right key for where it stands (from the oracle), wrong letters of
// both alphabets, blanks, Enter, extended keys, any other character, the menu's
// digits, ESC, and a pause in which virtual time passes with no key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>

#include "console/core/key_string.h"
#include "sound/core/tick_clock.h"

namespace klaviatura::testing {

enum class KeyKind {
  Right,
  LatinLetter,
  RussianLetter,
  Blank,
  Enter,
  Extended,
  AnyCharacter,
  MenuDigit,
  Escape,
  Pause,
};
inline constexpr std::size_t kKeyKinds = 10;

// Weights of the kinds, in KeyKind order; they need not add up to anything.
using KeyMix = std::array<int, kKeyKinds>;

// Mostly right keys, every kind of wrong one, now and then ESC.
inline constexpr KeyMix kFuzzMix = {150, 20, 20, 10, 12, 12, 10, 8, 2, 12};
// For long runs through the whole list: few enough errors that long texts get typed
// (with Leaving::Forbidden, so that the run never ends).
inline constexpr KeyMix kLongRunMix = {960, 8, 8, 4, 4, 4, 4, 4, 0, 4};

// Whether a key may end the program: ESC anywhere, "2" in the menu. Where they are
// forbidden, the run turns them into code 1 (Ctrl+A, a plain wrong key) there.
enum class Leaving { Allowed, Forbidden };

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // The next byte, or nothing when the stream has ended.
  virtual std::optional<std::uint8_t> Next() = 0;
};

class SpanByteStream final : public ByteStream {
 public:
  explicit SpanByteStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::uint8_t> Next() override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

// `count` bytes from a seeded generator whose sequence the C++ standard fixes, so a
// seed gives the same run on every machine.
class SeededByteStream final : public ByteStream {
 public:
  SeededByteStream(std::uint32_t seed, std::int64_t count) : generator_(seed), left_(count) {}
  std::optional<std::uint8_t> Next() override;

 private:
  std::mt19937 generator_;
  std::int64_t left_;
};

struct ChosenKey {
  KeyString key;        // empty for a pause
  Tick pauseTicks = 0;  // how long a pause lasts
};

// Nothing when the stream has ended. `rightKey` is what the oracle says moves the
// program on; with `rightKey` empty the kind Right gives a blank.
std::optional<ChosenKey> ChooseKey(ByteStream& bytes, const KeyMix& mix, const KeyString& rightKey);

}  // namespace klaviatura::testing
