// A key source for tests that plays a script of keys, each typed at a given tick of
// the session's clock.
//
// NextKey returns the oldest scripted key that has arrived (its tick is at or before
// the clock's Now()), exactly as a real keyboard's type-ahead does: keys typed while
// a tune plays wait and come out later, in order. When keys remain but none has
// arrived yet, NextKey moves the clock on to the next key's arrival (through
// TickClock::WaitUntil, so a tune player on the same clock plays on meanwhile) and
// returns the empty KeyString: the poll loop sees one empty poll, and its next poll
// gets the key. When the script is used up, NextKey throws InputExhausted, which ends
// the session the way the end of redirected input ends the program.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "console/core/key_source.h"
#include "sound/core/tick_clock.h"

namespace klaviatura::testing {

struct TakenKey {
  KeyString key;
  Tick arrival = 0;
  // The tick at which a poll took it.
  Tick taken = 0;
};

class ScriptedKeySource final : public KeySource {
 public:
  explicit ScriptedKeySource(TickClock& clock) : clock_(clock) {}

  // Adds a key typed at tick `arrival`; arrivals go in the order typed, so a tick
  // earlier than the key before it is taken as that key's tick. Returns the key's
  // index in the script (the first key is 0).
  std::size_t Press(const KeyString& key, Tick arrival);

  // Called just before the key of index `index` is handed out (screen captures).
  void SetBeforeTake(std::function<void(std::size_t index)> beforeTake) {
    beforeTake_ = std::move(beforeTake);
  }

  KeyString NextKey() override;

  // How many keys the script holds, and those handed out so far, in order.
  std::size_t ScriptLength() const { return taken_.size() + waiting_.size(); }
  const std::vector<TakenKey>& Taken() const { return taken_; }
  // How many polls found no key waiting.
  std::size_t EmptyPolls() const { return emptyPolls_; }

 private:
  TickClock& clock_;
  std::deque<TakenKey> waiting_;
  std::vector<TakenKey> taken_;
  std::function<void(std::size_t)> beforeTake_;
  std::size_t emptyPolls_ = 0;
};

}  // namespace klaviatura::testing
