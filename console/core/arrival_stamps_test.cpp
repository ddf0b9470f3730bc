#include "console/core/arrival_stamps.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace klaviatura {
namespace {

// Each piece with its arrival, in milliseconds since the test's start.
using Pieces = std::vector<std::pair<std::string, std::int64_t>>;

KeyTime At(std::int64_t ms) { return KeyTime(std::chrono::milliseconds(ms)); }

Pieces Split(ArrivalStamps& stamps, std::string_view bytes, std::int64_t readMs) {
  Pieces pieces;
  stamps.Split(bytes, At(readMs), [&pieces](std::string_view piece, KeyTime arrival) {
    pieces.emplace_back(std::string(piece), arrival.time_since_epoch().count());
  });
  return pieces;
}

// The counts seen while the bytes waited, then one read of them all, or reads of a
// few at a time (a read takes at most its buffer's size).
TEST(ArrivalStamps, ReadBytesKeepTheTimesTheirBatchesCameAt) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::int64_t>> seen;  // waiting, at
    std::vector<std::string> reads;                          // at 1000 each
    Pieces pieces;
  };
  const std::vector<Case> cases = {
      {"nothing noted: read now", {}, {"ab"}, {{"ab", 1000}}},
      {"Esc, Esc and a, a second apart",
       {{1, 300}, {1, 305}, {2, 600}},
       {"\x1b"
        "a"},
       {{"\x1b", 300}, {"a", 600}}},
      {"bytes past the noted ones came at the read",
       {{2, 100}},
       {"xyz"},
       {{"xy", 100}, {"z", 1000}}},
      {"a batch split between two reads",
       {{3, 100}, {5, 200}},
       {"ab", "cde"},
       {{"ab", 100}, {"c", 100}, {"de", 200}}},
      {"fewer waiting than noted: the input was flushed",
       {{3, 100}, {1, 200}},
       {"q"},
       {{"q", 200}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ArrivalStamps stamps;
    for (auto [waiting, atMs] : row.seen) stamps.Saw(waiting, At(atMs));
    Pieces pieces;
    for (const std::string& read : row.reads) {
      for (auto& piece : Split(stamps, read, 1000)) pieces.push_back(std::move(piece));
    }
    EXPECT_EQ(pieces, row.pieces);
    EXPECT_EQ(stamps.Noted(), 0U);
  }
}

// A flood while the bytes wait notes at most its bound of batches; the rest count as
// arriving when read, and nothing is lost or reordered.
TEST(ArrivalStamps, BeyondItsBoundTheRestArriveWhenRead) {
  ArrivalStamps stamps;
  const std::size_t batches = ArrivalStamps::kMaximumBatches + 10;
  for (std::size_t seen = 1; seen <= batches; ++seen) {
    stamps.Saw(seen, At(static_cast<std::int64_t>(seen)));
  }
  const Pieces pieces = Split(stamps, std::string(batches, 'k'), 5000);
  ASSERT_EQ(pieces.size(), ArrivalStamps::kMaximumBatches + 1);
  EXPECT_EQ(pieces.front(), (std::pair<std::string, std::int64_t>{"k", 1}));
  EXPECT_EQ(pieces.back(), (std::pair<std::string, std::int64_t>{std::string(10, 'k'), 5000}));
}

}  // namespace
}  // namespace klaviatura
