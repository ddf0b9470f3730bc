#include "console/core/key_collector.h"

#include <utility>

namespace klaviatura {

namespace {

constexpr int kEscapeCode = 27;

}  // namespace

KeyCollector::KeyCollector(KeyCollectorSettings settings)
    : decoder_(std::move(settings.decoder)), queue_(settings.capacity), filter_(settings.filter) {}

void KeyCollector::Arrive(std::string_view bytes, KeyTime arrival) {
  Keep(decoder_.FeedDecoded(bytes, arrival));
}

void KeyCollector::LetTimePass(KeyTime now) { Keep(decoder_.ExpireDecoded(now)); }

void KeyCollector::End() {
  if (std::optional<KeyTime> deadline = decoder_.Deadline())
    Keep(decoder_.ExpireDecoded(*deadline));
  ended_ = true;
}

KeyString KeyCollector::Take() {
  KeyString key = queue_.Pop();
  if (key == Cp866Text::FromCode(kEscapeCode)) escapeWaiting_ = false;
  return key;
}

std::size_t KeyCollector::TakeRefusedCount() { return std::exchange(refused_, 0); }

std::size_t KeyCollector::TakeHeldBackCount() { return std::exchange(heldBack_, 0); }

void KeyCollector::Keep(const std::vector<DecodedKey>& keys) {
  for (const DecodedKey& decoded : keys) {
    std::optional<KeyString> key;
    if (filter_ != nullptr) {
      key = filter_->Filter(decoded);
      if (!key) ++heldBack_;
    } else if (!decoded.key.Empty()) {
      key = decoded.key;
    }
    if (!key) continue;
    // Esc means "stop": it does not wait behind the keys typed before it (each of
    // them would be judged with its hint and tune first), it takes their place.
    if (*key == Cp866Text::FromCode(kEscapeCode)) {
      queue_.Clear();
      escapeWaiting_ = true;
    }
    if (!queue_.Push(*key)) ++refused_;
  }
}

}  // namespace klaviatura
