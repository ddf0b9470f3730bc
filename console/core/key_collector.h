// KeyCollector: the keyboard's pure core, what the PC's keyboard buffer was. It is
// handed each chunk of input with the time it arrived, and told when time passes
// and when the input has ended; it decodes the chunks (KeyDecoder), passes each key
// through the filter, if any, and keeps it in the bounded type-ahead queue until the
// trainer takes it. A key that finds the queue full is refused and counted, so that
// the key source can answer with the bell.
//
// Keys are given in the order they came, with one exception: an Esc clears the queue
// ahead of it. Every key waiting there would be judged first, each wrong one with its
// hint and tune (ten fast keys on the wrong layout are half a minute of tunes), and a
// flood of random keys would take hours; the Esc is the pupil's "stop", so it is
// judged by the next poll: it leaves at an exercise and at the pause prompt, and is
// answered with the beep at the continue menu. Keys typed after it keep their order.
//
// It does no I/O and reads no clock: the key reader's thread drives it with real
// arrival times, tests with virtual ones. Not thread-safe: its owner locks.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/core/key_decoder.h"
#include "console/core/key_filter.h"
#include "console/core/key_string.h"
#include "console/core/type_ahead_queue.h"

namespace klaviatura {

struct KeyCollectorSettings {
  KeyDecoderSettings decoder;
  std::size_t capacity = kTypeAheadCapacity;
  KeyFilter* filter = nullptr;  // not owned; outlives the collector
};

class KeyCollector {
 public:
  explicit KeyCollector(KeyCollectorSettings settings = {});

  // Bytes that arrived at `arrival`.
  void Arrive(std::string_view bytes, KeyTime arrival);
  // Time has come to `now` with no new bytes: settles what has timed out.
  void LetTimePass(KeyTime now);
  // Nothing more will come: what the decoder holds back is settled (a lone Esc is Esc).
  void End();

  // When LetTimePass must next be called; nothing while no bytes wait on time.
  std::optional<KeyTime> Deadline() const { return decoder_.Deadline(); }
  bool Ended() const { return ended_; }

  // The oldest waiting key, or the empty key.
  KeyString Take();
  std::size_t Waiting() const { return queue_.Size(); }
  // Whether an Esc waits (it is then the oldest key: it cleared those before it).
  bool EscapeWaiting() const { return escapeWaiting_; }
  // How many keys the full queue refused since the last call.
  std::size_t TakeRefusedCount();
  // How many decoded events the filter held back since the last call: the filter
  // acted on them (a layout switched), which whoever shows its state may want to know.
  std::size_t TakeHeldBackCount();

 private:
  void Keep(const std::vector<DecodedKey>& keys);

  KeyDecoder decoder_;
  TypeAheadQueue queue_;
  KeyFilter* filter_;
  std::size_t refused_ = 0;
  std::size_t heldBack_ = 0;
  bool ended_ = false;
  bool escapeWaiting_ = false;
};

}  // namespace klaviatura
