// The keyboard's core in virtual time: chunks of bytes arrive at given times, as the
// reader thread hands them over whatever the trainer is doing, and the trainer takes
// the keys later (after a tune, say). Each row is what the pupil typed, when, and the
// keys the trainer must then be given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/key_collector.h"
#include "console/core/pc_key_codes.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

KeyString Char(int code) { return Cp866Text::FromCode(code); }
const KeyString kEsc = Char(27);
const KeyString kUp = ExtendedKey(72);

// One chunk is one read, and its borders matter: during a paste the decoder checks whether a read
// is a single key. Times must not go backwards, as gaps are measured from the previous arrival.
struct Chunk {
  std::chrono::milliseconds at{0};  // since the test's start
  std::string bytes;
};

// Drives the collector as the reader thread does: it is told of every deadline that
// passes before the next chunk, then given the chunk.
void Deliver(KeyCollector& collector, const std::vector<Chunk>& chunks,
             std::chrono::milliseconds until) {
  // Settles what waits at its own deadline, not at `now`. After that the decoder is at ground or
  // has marked its paste as lapsed, and neither has a deadline, so the loop ends.
  auto passTimeTo = [&collector](KeyTime now) {
    while (std::optional<KeyTime> deadline = collector.Deadline()) {
      // A deadline equal to `now` has passed. A chunk exactly kPasteQuietGap after the last paste
      // byte therefore finds the paste lapsed, as the row with the lost end marker needs.
      if (*deadline > now) break;
      collector.LetTimePass(*deadline);
    }
  };
  for (const Chunk& chunk : chunks) {
    passTimeTo(KeyTime(chunk.at));
    collector.Arrive(chunk.bytes, KeyTime(chunk.at));
  }
  // Time runs on after the last chunk, but only to `until`: a lone Esc whose deadline is later
  // gives no key yet.
  passTimeTo(KeyTime(until));
}

std::vector<KeyString> TakeAll(KeyCollector& collector) {
  std::vector<KeyString> keys;
  // The empty key is how Take says that nothing waits.
  for (KeyString key = collector.Take(); !key.Empty(); key = collector.Take()) keys.push_back(key);
  return keys;
}

// A paste start, then `drop` every `every` up to `until`, then `last`.
std::vector<Chunk> Drip(const std::string& start, const std::string& drop,
                        std::chrono::milliseconds every, std::chrono::milliseconds until,
                        const std::string& last) {
  std::vector<Chunk> chunks = {{0ms, start}};
  // Drops fall strictly before `until`: every 900 ms up to 12,000 makes thirteen, the last at
  // 11,700. For a paste of letters `every` must be shorter than kPasteQuietGap, or a letter alone
  // in its read would count as typed.
  for (std::chrono::milliseconds at = every; at < until; at += every) chunks.push_back({at, drop});
  if (!last.empty()) chunks.push_back({until, last});
  return chunks;
}

// The trainer looks long after the last chunk, as after a tune.
constexpr std::chrono::milliseconds kAfterATune = 60'000ms;

struct Row {
  const char* name;
  std::vector<Chunk> chunks;
  std::vector<KeyString> keys;
  std::chrono::milliseconds takenAt = kAfterATune;
};

// The expected keys show the queue's rule as well as the decoder's. Esc at 0 and at 100 ms are two
// keys, but the second clears the first; of the five Escs dripped at 900 to 4,500 ms only the last
// is left.
TEST(KeyCollector, KeysByTheirArrivalTimes) {
  // With the marker split by a stall, the first read ends with three of its six bytes matched. The
  // read \"01~x\" may be tried as a typed key, but it makes four, so the trial is undone and the
  // match count put back to three. Then 01~ completes the marker and x is typed. Without that
  // restoring, the paste would go on and swallow x.
  const std::string pasteStart = "\x1b[200~";
  const std::string pasteEnd = "\x1b[201~";
  // Several rows sit right on a limit. In the length cap row the first 1 counts as string byte one
  // and the last as byte kMaximumStringBytes, so q is one too many: it ends the string and is
  // taken afresh as a key. An LF exactly kSameWrite after its CR still belongs to the Enter, as
  // that limit is inclusive.
  const std::vector<Row> rows = {
      // Esc
      {"Esc Esc 100 ms apart during a tune: the second takes the place of the first",
       {{0ms, "\x1b"}, {100ms, "\x1b"}},
       {kEsc}},
      {"Esc then a letter 100 ms apart", {{0ms, "\x1b"}, {100ms, "x"}}, {kEsc, Char('x')}},
      {"Alt key: Esc and the letter in one write", {{0ms, "\x1bx"}}, {ExtendedKey(45)}},
      {"Esc and a letter split by less than the delay is Alt",
       {{0ms, "\x1b"}, {20ms, "x"}},
       {ExtendedKey(45)}},
      {"a lone Esc is not a key before its delay", {{0ms, "\x1b"}}, {}, kDefaultEscapeDelay - 1ms},
      {"a lone Esc is a key at its delay", {{0ms, "\x1b"}}, {kEsc}, kDefaultEscapeDelay},
      {"Alt+Esc in one write is nothing, the next Esc is Esc",
       {{0ms, "\x1b\x1b"}, {200ms, "\x1b"}},
       {kEsc}},
      // split sequences
      {"split arrow after a wrong key",
       {{0ms, "7"}, {10ms, "\x1b"}, {15ms, "[A"}},
       {Char('7'), kUp}},
      {"arrow split in three", {{0ms, "\x1b"}, {5ms, "["}, {9ms, "A"}}, {kUp}},
      {"an arrow stalled past the gap is dropped",
       {{0ms, "\x1b["}, {kSequenceGap + 1ms, "A"}},
       {Char('A')}},
      {"a stalled sequence, then Esc is Esc", {{0ms, "\x1b[1;5"}, {500ms, "\x1b"}}, {kEsc}},
      // strings
      {"stray OSC start (Alt+] then 1)",
       {{0ms, "\x1b]"}, {30ms, "1"}, {300ms, "ab"}},
       {Char('a'), Char('b')}},
      {"stray DCS start (Alt+Shift+P then space)",
       {{0ms, "\x1bP"}, {10ms, " "}, {300ms, "q"}},
       {Char('q')}},
      {"a key typed within the gap is swallowed, Esc later is Esc",
       {{0ms, "\x1b]1"}, {30ms, "a"}, {130ms, "\x1b"}},
       {kEsc}},
      {"a string ends at its length cap",
       {{0ms, "\x1b]" + std::string(kMaximumStringBytes, '1') + "q"}},
       {Char('q')}},
      {"a terminal answer in one write is swallowed",
       {{0ms, "\x1b]11;rgb:0/0/0\x07z"}},
       {Char('z')}},
      // bracketed paste
      {"a paste with stalls is swallowed whole",
       {{0ms, pasteStart + "abc"}, {1500ms, "def"}, {4000ms, pasteEnd}, {4100ms, "x"}},
       {Char('x')}},
      {"a paste whose end marker is split by a stall",
       {{0ms, pasteStart + "ab\x1b[2"}, {2000ms, "01~x"}},
       {Char('x')}},
      {"right after a wrong key",
       {{0ms, "7"}, {3ms, pasteStart + "Школа"}, {1200ms, pasteEnd}},
       {Char('7')}},
      {"a paste whose end never comes is given up after a quiet gap",
       {{0ms, pasteStart + "abc"}, {kPasteQuietGap, "x"}},
       {Char('x')}},
      {"after the quiet gap a read of more than one key is still the paste",
       {{0ms, pasteStart + "abc"}, {kPasteQuietGap + 200ms, "defgh"}, {3000ms, pasteEnd + "x"}},
       {Char('x')}},
      {"after the quiet gap a key alone is typed, and so are the next",
       {{0ms, pasteStart + "abc"}, {kPasteQuietGap + 100ms, "x"}, {kPasteQuietGap + 300ms, "yz"}},
       {Char('x'), Char('y'), Char('z')}},
      {"a paste dripping one letter at a time for 12 s is swallowed whole",
       Drip(pasteStart, "a", 900ms, 12'000ms, pasteEnd + "x"),
       {Char('x')}},
      // a paste whose end marker is lost, then the pupil's keys
      {"an Esc alone after a pause ends it and is Esc",
       {{0ms, pasteStart + "abc"}, {kPasteKeyPause, "\x1b"}, {kPasteKeyPause + 100ms, "x"}},
       {kEsc, Char('x')}},
      {"Esc pressed every 900 ms: the first ends it",
       Drip(pasteStart + std::string(400, 'a'), "\x1b", 900ms, 5000ms, ""),
       {kEsc}},
      {"a cursor key alone after a pause ends it",
       {{0ms, pasteStart + "abc"}, {300ms, "\x1b[A"}},
       {kUp}},
      {"a Ctrl key alone after a pause ends it",
       {{0ms, pasteStart + "abc"}, {300ms, "\x03"}},
       {Char(3)}},
      {"a letter alone after a pause stays in the paste",
       {{0ms, pasteStart + "abc"}, {500ms, "d"}, {900ms, "\r"}, {1400ms, pasteEnd + "x"}},
       {Char('x')}},
      {"an Esc with more in its read stays in the paste",
       {{0ms, pasteStart + "a"}, {300ms, "\x1b[1mb"}, {600ms, pasteEnd + "x"}},
       {Char('x')}},
      {"an Esc with no pause before it stays in the paste",
       {{0ms, pasteStart + "abc"},
        {kPasteKeyPause - 1ms, "\x1b"},
        {kPasteKeyPause + 100ms, "[201~x"}},
       {Char('x')}},
      {"a paste of 2 MiB is swallowed whole",
       {{0ms, pasteStart + std::string(std::size_t{2} << 20, 'a') + "x"}, {10ms, pasteEnd + "y"}},
       {Char('y')}},
      // LF and CR LF
      {"LF alone is Ctrl+J", {{0ms, "\n"}}, {Char(10)}},
      {"CR LF in one write is one Enter", {{0ms, "\r\n"}}, {Char(13)}},
      {"CR LF split across reads of one write", {{0ms, "\r"}, {kSameWrite, "\n"}}, {Char(13)}},
      {"CR, then Ctrl+J later", {{0ms, "\r"}, {100ms, "\n"}}, {Char(13), Char(10)}},
      {"LF LF", {{0ms, "\n\n"}}, {Char(10), Char(10)}},
      // characters
      {"a Russian letter split across reads", {{0ms, "\xd1"}, {3ms, "\x80"}}, {Char(224)}},
      {"a character stalled past the gap is dropped",
       {{0ms, "\xd1"}, {200ms, "\x80q"}},
       {Char('q')}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KeyCollector collector;
    Deliver(collector, row.chunks, row.takenAt);
    EXPECT_EQ(TakeAll(collector), row.keys);
  }
}

TEST(KeyCollector, AFullQueueRefusesAndCounts) {
  KeyCollectorSettings settings;
  settings.capacity = 3;
  KeyCollector collector(std::move(settings));
  // The queue keeps a, b and c; d and e are refused, and the waiting keys stay as they are.
  collector.Arrive("abcde", KeyTime(0ms));
  EXPECT_EQ(collector.TakeRefusedCount(), 2u);
  EXPECT_EQ(collector.TakeRefusedCount(), 0u);
  EXPECT_EQ(collector.Take(), Char('a'));
  // Room for one again: the next key is kept, behind the others.
  collector.Arrive("fg", KeyTime(10ms));
  EXPECT_EQ(collector.TakeRefusedCount(), 1u);
  EXPECT_EQ(TakeAll(collector), (std::vector{Char('b'), Char('c'), Char('f')}));
}

TEST(KeyCollector, AnEscLeavesAFloodBehind) {
  struct FloodRow {
    const char* name;
    std::vector<Chunk> chunks;
    int takenBefore;              // keys the trainer takes before the last chunk comes
    std::vector<KeyString> keys;  // the keys it takes after
  };
  // With room for three, \"abcde\" leaves a, b and c. Taking two leaves c for the Esc to clear.
  // Taking three leaves nothing, so x is queued, then cleared when the Esc behind it settles.
  const std::vector<FloodRow> rows = {
      {"a flood, then Esc: the queue is cleared ahead of it",
       {{0ms, "abcde"}, {100ms, "\x1b"}},
       0,
       {kEsc}},
      {"a flood half taken, then Esc", {{0ms, "abcde"}, {100ms, "\x1b"}}, 2, {kEsc}},
      {"a full queue that refused nothing: Esc clears it too",
       {{0ms, "abc"}, {100ms, "\x1b"}},
       1,
       {kEsc}},
      {"after the flood has run out, Esc still goes first",
       {{0ms, "abcde"}, {100ms, "x\x1b"}},
       3,
       {kEsc}},
      {"keys after the Esc keep their order behind it",
       {{0ms, "ab"}, {100ms, "\x1b"}, {200ms, "xy"}},
       0,
       {kEsc, Char('x'), Char('y')}},
      {"other keys are refused as ever",
       {{0ms, "abcde"}, {100ms, "x"}},
       0,
       {Char('a'), Char('b'), Char('c')}},
  };
  for (const FloodRow& row : rows) {
    SCOPED_TRACE(row.name);
    KeyCollectorSettings settings;
    settings.capacity = 3;
    KeyCollector collector(std::move(settings));
    // The last chunk is kept apart so that keys can be taken just before it comes; a row needs at
    // least one chunk.
    std::vector<Chunk> first(row.chunks.begin(), row.chunks.end() - 1);
    // Time runs up to the last chunk's arrival first, so an Esc in an earlier chunk has settled
    // and cleared the queue by then.
    Deliver(collector, first, row.chunks.back().at);
    for (int i = 0; i < row.takenBefore; ++i) collector.Take();
    Deliver(collector, {row.chunks.back()}, kAfterATune);
    EXPECT_EQ(TakeAll(collector), row.keys);
  }
}

TEST(KeyCollector, TenThousandKeysFit) {
  KeyCollector collector;
  std::string burst;
  // Even steps add я and odd ones the up arrow, so step 0 puts code 239 at the front and step
  // 9,999 the arrow at the back.
  for (int i = 0; i < 10'000; ++i) burst += i % 2 == 0 ? "я" : "\x1b[A";
  collector.Arrive(burst, KeyTime(0ms));
  EXPECT_EQ(collector.TakeRefusedCount(), 0u);
  std::vector<KeyString> keys = TakeAll(collector);
  ASSERT_EQ(keys.size(), 10'000u);
  EXPECT_EQ(keys.front(), Char(239));
  EXPECT_EQ(keys.back(), kUp);
}

// Turns q into й and holds F2 back, as a layout of the program's own would.
class TestFilter final : public KeyFilter {
 public:
  // No value for F2 makes the collector count it as held back and queue nothing.
  std::optional<KeyString> Filter(const DecodedKey& decoded) override {
    const KeyString& key = decoded.key;
    if (key == ExtendedKey(60)) return std::nullopt;
    if (key == Char('q')) return Char(169);
    return key;
  }
};

TEST(KeyCollector, KeysPassTheFilterBeforeTheQueue) {
  // Declared before the collector, which keeps only a pointer to it, so it is destroyed after it.
  TestFilter filter;
  KeyCollectorSettings settings;
  settings.capacity = 2;
  settings.filter = &filter;
  KeyCollector collector(std::move(settings));
  // ESC O Q is F2, so three keys are decoded for a queue of two. If F2 took a place, the second q
  // would be refused.
  collector.Arrive("q\x1bOQq", KeyTime(0ms));
  EXPECT_EQ(collector.TakeRefusedCount(), 0u) << "a key held back takes no room";
  EXPECT_EQ(TakeAll(collector), (std::vector{Char(169), Char(169)}));
}

TEST(KeyCollector, TheEndSettlesALoneEsc) {
  KeyCollector collector;
  collector.Arrive("\x1b", KeyTime(0ms));
  EXPECT_FALSE(collector.Ended());
  // End settles the Esc at the decoder's own deadline, with no wait for the delay. Until then it
  // could still have been the start of a sequence.
  collector.End();
  EXPECT_TRUE(collector.Ended());
  EXPECT_EQ(TakeAll(collector), (std::vector{kEsc}));
}

}  // namespace
}  // namespace klaviatura
