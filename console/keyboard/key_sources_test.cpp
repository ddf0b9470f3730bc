// TerminalKeySource and RedirectedKeySource on real descriptors: pipes, a pty pair
// and a file. No assertion depends on how long anything takes.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/core/key_filter.h"
#include "console/core/pc_key_codes.h"
#include "console/keyboard/key_wait_wake.h"
#include "console/keyboard/redirected_key_source.h"
#include "console/keyboard/terminal_key_source.h"

namespace klaviatura {
namespace {

// The code is a code page 866 code, not Unicode: the UTF-8 letter р typed in the tests below is
// expected as Char(224).
KeyString Char(int code) { return Cp866Text::FromCode(code); }

// Owns both descriptors; a source under test only borrows ReadEnd(). Declare the Pipe before the
// source, so that the source is destroyed first and never holds a closed descriptor.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe2(ends_, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseWriteEnd();
    close(ends_[0]);
  }
  int ReadEnd() const { return ends_[0]; }
  void Write(std::string_view bytes) {
    // write may accept only part of the bytes, so the rest is offered again. A failed assertion
    // leaves only this method, not the test that called it.
    while (!bytes.empty()) {
      ssize_t written = write(ends_[1], bytes.data(), bytes.size());
      ASSERT_GT(written, 0);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  void CloseWriteEnd() {
    if (ends_[1] >= 0) close(ends_[1]);
    // The -1 marks the end as closed, so the destructor does not close it again after a test has
    // closed it to signal the end of input.
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

KeyCollectorSettings WithEscapeDelay(int escapeDelayMs) {
  KeyCollectorSettings settings;
  settings.decoder.escapeDelay = std::chrono::milliseconds(escapeDelayMs);
  return settings;
}

// Polls until `count` keys came; a bound on the polls keeps a lost key from hanging.
std::vector<KeyString> TakeKeys(KeySource& source, std::size_t count) {
  std::vector<KeyString> keys;
  for (int polls = 0; keys.size() < count && polls < 1000000; ++polls) {
    // An empty key means a wait that ended without a key: it uses up a poll but is not collected.
    // When the polls run out, the list comes back short and the caller's comparison fails.
    KeyString key = source.NextKey();
    if (!key.Empty()) keys.push_back(key);
  }
  return keys;
}

TEST(TerminalKeySource, KeysWrittenBeforeComeInOrder) {
  Pipe pipe;
  // In CSI 1;5C the modifier parameter 5 less one is 4, the Ctrl bit, so the sequence is
  // Ctrl+Right, extended code 116.
  pipe.Write("ab\x1b[Aр\x1b[1;5C\x03");
  TerminalKeySource source(pipe.ReadEnd(), WithEscapeDelay(50));
  EXPECT_EQ(TakeKeys(source, 6), (std::vector{Char('a'), Char('b'), ExtendedKey(72), Char(224),
                                              ExtendedKey(116), Char(3)}));
  WakeKeyWait();  // as a signal handler does: the wait ends with no key
  EXPECT_EQ(source.NextKey(), KeyString());
}

TEST(TerminalKeySource, AFullQueueRefusesWithOneBell) {
  Pipe pipe;
  // All five keys are in the pipe before the source exists. With room for three, d and e are
  // refused, and the two refusals together must ring once.
  pipe.Write("abcde");
  KeyCollectorSettings settings;
  settings.capacity = 3;
  TerminalKeySource source(pipe.ReadEnd(), std::move(settings));
  int bells = 0;
  source.SetRefusalBell([&bells] { ++bells; });
  EXPECT_EQ(TakeKeys(source, 3), (std::vector{Char('a'), Char('b'), Char('c')}));
  EXPECT_EQ(bells, 1);
  pipe.Write("f");
  // Getting f straight after c shows that d and e were dropped, not delayed, and that a queue with
  // room again accepts keys silently.
  EXPECT_EQ(TakeKeys(source, 1), std::vector{Char('f')});
  EXPECT_EQ(bells, 1);
}

TEST(TerminalKeySource, AfterStopReadingTheInputIsLeftToOthers) {
  Pipe pipe;
  pipe.Write("a");
  TerminalKeySource source(pipe.ReadEnd(), WithEscapeDelay(50));
  EXPECT_EQ(TakeKeys(source, 1), std::vector{Char('a')});
  source.StopReading();
  // Written only once StopReading has returned: by then the source must have let go of the
  // descriptor, or it could take this byte first.
  pipe.Write("z");
  char byte = 0;
  ASSERT_EQ(read(pipe.ReadEnd(), &byte, 1), 1) << "the reader thread took the byte";
  EXPECT_EQ(byte, 'z');
  // Asked again, it reads for itself, as when no reader thread could be had: a
  // lone Esc still comes after its delay.
  pipe.Write("\x1b[B");
  EXPECT_EQ(TakeKeys(source, 1), std::vector{ExtendedKey(80)});
  pipe.Write("\x1b");
  EXPECT_EQ(TakeKeys(source, 1), std::vector{Char(27)});
}

TEST(TerminalKeySource, ALoneEscComesAfterItsDelay) {
  Pipe pipe;
  pipe.Write("x\x1b");
  // The write end stays open, so no end of input settles the Esc; only the delay can tell it from
  // the start of a sequence.
  TerminalKeySource source(pipe.ReadEnd(), WithEscapeDelay(1));
  EXPECT_EQ(TakeKeys(source, 2), (std::vector{Char('x'), Char(27)}));
}

TEST(TerminalKeySource, ABurstOfTenThousandKeysComesCompleteAndInOrder) {
  struct Typed {
    std::string bytes;
    KeyString key;
  };
  // The forms differ in length from one byte to seven. CSI 24;3~ is F12 with 3 - 1 = 2, the Alt
  // bit, hence 140. The zero byte needs the counted constructor, since a plain literal would end
  // before it.
  const std::vector<Typed> typed = {{"a", Char('a')},
                                    {"я", Char(239)},
                                    {"\x1b[B", ExtendedKey(80)},
                                    {"\x1bOP", ExtendedKey(59)},
                                    {"\r", Char(13)},
                                    {"\x1b[24;3~", ExtendedKey(140)},
                                    {"Ё", Char(240)},
                                    {std::string(1, '\0'), ExtendedKey(3)}};
  // Fixed seeds, here and in the writer, make each run use the same keys and the same cuts.
  std::mt19937 random(25);
  std::string stream;
  std::vector<KeyString> expected;
  for (int i = 0; i < 10000; ++i) {
    const Typed& one = typed[random() % typed.size()];
    stream += one.bytes;
    expected.push_back(one.key);
  }
  Pipe pipe;
  std::thread writer([&pipe, &stream] {
    std::mt19937 sizes(7);
    for (std::size_t at = 0; at < stream.size();) {
      // Pieces of 1 to 700 bytes ignore key boundaries, so a cut can fall inside an escape
      // sequence or a two-byte letter, and the decoder must carry the unfinished part over to the
      // next read.
      std::size_t size = std::min<std::size_t>(1 + sizes() % 700, stream.size() - at);
      pipe.Write(std::string_view(stream).substr(at, size));
      at += size;
    }
  });
  TerminalKeySource source(pipe.ReadEnd(), WithEscapeDelay(50));
  std::vector<KeyString> keys = TakeKeys(source, expected.size());
  writer.join();
  EXPECT_EQ(keys.size(), expected.size());
  EXPECT_TRUE(keys == expected);
}

TEST(TerminalKeySource, TheEndOfInputGivesTheKeysLeftThenEnds) {
  struct Case {
    std::string_view input;
    std::vector<KeyString> keys;
  };
  // A lone Esc is settled by the end, not by its delay (a second's delay here). (After
  // a key the Esc may clear that key, or come after it, as the reading falls.)
  for (const Case& each : {Case{"qw", {Char('q'), Char('w')}}, Case{"\x1b", {Char(27)}},
                           Case{"q\x1bw", {Char('q'), *AltKeyString(U'w')}}}) {
    SCOPED_TRACE(each.input);
    Pipe pipe;
    pipe.Write(each.input);
    pipe.CloseWriteEnd();
    TerminalKeySource source(pipe.ReadEnd(), WithEscapeDelay(1000));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(TakeKeys(source, each.keys.size()), each.keys);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    EXPECT_THROW(source.NextKey(), InputExhausted);
    EXPECT_THROW(source.NextKey(), InputExhausted);
  }
}

// Keys typed while the program thread is busy are read and stamped by the reader;
// keys typed while it waits are read by the program thread itself. Either way they
// come complete and in order, however the typing and the taking interleave.
TEST(TerminalKeySource, TheReadingChangesHandsWithoutLosingOrReorderingKeys) {
  Pipe pipe;
  TerminalKeySource source(pipe.ReadEnd(), WithEscapeDelay(50));
  std::mt19937 random(20);
  std::string typed;
  std::vector<KeyString> expected;
  constexpr int kKeys = 3000;
  for (int key = 0; key < kKeys; ++key) {
    const auto letter = static_cast<char>('a' + key % 26);
    typed += letter;
    expected.push_back(Char(letter));
  }
  std::thread typist([&] {
    std::size_t at = 0;
    while (at < typed.size()) {
      const std::size_t chunk = std::min<std::size_t>(1 + random() % 7, typed.size() - at);
      pipe.Write(std::string_view(typed).substr(at, chunk));
      at += chunk;
      if (random() % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    }
  });
  std::minstd_rand busy(7);
  std::vector<KeyString> keys;
  for (int polls = 0; keys.size() < expected.size() && polls < 1000000; ++polls) {
    KeyString key = source.NextKey();
    if (key.Empty()) continue;
    keys.push_back(key);
    // Busy now and then, so that the reader takes its turns.
    if (busy() % 4 == 0) {
      source.ProgramBusy();
      std::this_thread::sleep_for(std::chrono::microseconds(busy() % 400));
    }
  }
  typist.join();
  ASSERT_EQ(keys.size(), expected.size());
  EXPECT_TRUE(keys == expected);
}

// While the program thread is busy (a tune) the reader stamps each key as it comes:
// an Esc, then a letter typed after the Esc delay, are Esc and the letter, not Alt with
// the letter, even though the program takes them only when both are there.
TEST(TerminalKeySource, WhileTheProgramIsBusyKeysAreStampedAsTheyCome) {
  Pipe pipe;
  TerminalKeySource source(pipe.ReadEnd(), WithEscapeDelay(30));
  pipe.Write("a");
  EXPECT_EQ(TakeKeys(source, 1), (std::vector{Char('a')}));
  source.ProgramBusy();
  pipe.Write("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  pipe.Write("x");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(TakeKeys(source, 2), (std::vector{Char(27), Char('x')}));
}

// Passes every key on and counts the Escs, so that a test can wait until the reader
// has collected one (it runs on the reader's thread, under the collector's lock).
class EscapeCounter final : public KeyFilter {
 public:
  std::optional<KeyString> Filter(const DecodedKey& key) override {
    if (key.key == Char(27)) escapes_.fetch_add(1);
    if (key.key.Empty()) return std::nullopt;
    return key.key;
  }
  bool AwaitEscapes(int count) const {
    for (int looks = 0; escapes_.load() < count && looks < 10000; ++looks) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return escapes_.load() >= count;
  }

 private:
  std::atomic<int> escapes_ = 0;
};

// Busy, the program has the reader read; `counter` sees what it collects.
KeyCollectorSettings Counted(EscapeCounter& counter, int escapeDelayMs) {
  KeyCollectorSettings settings = WithEscapeDelay(escapeDelayMs);
  settings.filter = &counter;
  return settings;
}

// An Esc the reader collected while the program was busy may end the program: what is
// typed after it stays in the descriptor, and once the program stops reading (its
// farewell), whoever reads next (the shell) gets it.
TEST(TerminalKeySource, AfterACollectedEscTheReaderLeavesTheRestUnread) {
  Pipe pipe;
  EscapeCounter counter;
  TerminalKeySource source(pipe.ReadEnd(), Counted(counter, 0));
  pipe.Write("a");
  EXPECT_EQ(TakeKeys(source, 1), std::vector{Char('a')});
  source.ProgramBusy();
  pipe.Write("\x1b");
  ASSERT_TRUE(counter.AwaitEscapes(1));
  pipe.Write("hello");
  // The time the reader would take to read them, were it reading.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(source.NextKey(), Char(27));
  source.StopReading();
  ASSERT_EQ(fcntl(pipe.ReadEnd(), F_SETFL, O_NONBLOCK), 0);
  std::string left(5, '\0');
  ASSERT_EQ(read(pipe.ReadEnd(), left.data(), left.size()), 5) << "the reader took them";
  EXPECT_EQ(left, "hello");
}

// Esc, Esc and a letter typed during a tune, each after the Esc delay: the reader
// leaves the second Esc and the letter unread while the first waits, but they are
// decoded with the times they came, Esc and the letter, not Alt with the letter,
// whether the program thread reads them in its next wait or the reader goes on with
// them (the program is busy again: the continue menu's beep).
TEST(TerminalKeySource, KeysLeftUnreadAfterAnEscKeepTheirMeaning) {
  enum class GoesOn : std::uint8_t { kWaitsForAKey, kBusyAgain };
  for (const GoesOn goesOn : {GoesOn::kWaitsForAKey, GoesOn::kBusyAgain}) {
    SCOPED_TRACE(goesOn == GoesOn::kWaitsForAKey ? "waits for a key" : "busy again");
    Pipe pipe;
    EscapeCounter counter;
    TerminalKeySource source(pipe.ReadEnd(), Counted(counter, 30));
    pipe.Write("a");
    EXPECT_EQ(TakeKeys(source, 1), std::vector{Char('a')});
    source.ProgramBusy();
    pipe.Write("\x1b");
    ASSERT_TRUE(counter.AwaitEscapes(1));
    pipe.Write("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // part of what is typed
    pipe.Write("xz");
    pipe.CloseWriteEnd();  // then the end: a key too few is a failure, not a wait
    EXPECT_EQ(source.NextKey(), Char(27));
    if (goesOn == GoesOn::kBusyAgain) {
      source.ProgramBusy();
      EXPECT_TRUE(counter.AwaitEscapes(2)) << "the reader did not go on with them";
    }
    EXPECT_EQ(TakeKeys(source, 3), (std::vector{Char(27), Char('x'), Char('z')}));
  }
}

TEST(TerminalKeySource, ReadsARawPty) {
  // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pty here";
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  termios modes{};
  ASSERT_EQ(tcgetattr(slave, &modes), 0);
  // Without raw mode the line discipline would hold the bytes back until a newline and could treat
  // 0x7F as its erase character.
  cfmakeraw(&modes);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &modes), 0);
  std::string typed = "\x1b[Aё\x1b[[E\x7f";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  TerminalKeySource source(slave, WithEscapeDelay(50));
  EXPECT_EQ(TakeKeys(source, 4),
            (std::vector{ExtendedKey(72), Char(241), ExtendedKey(63), Char(8)}));
  close(slave);
  close(master);
}

TEST(RedirectedKeySource, EachByteIsAKeyUntilTheEnd) {
  Pipe pipe;
  RedirectedKeySource source(pipe.ReadEnd());
  // The length is given because of the zero byte inside. Nothing is decoded here: 0xFE stays code
  // 254, and Esc [ A gives three keys, not Up.
  pipe.Write(std::string("a\0\xfe\n\x1b[A", 7));
  pipe.CloseWriteEnd();
  EXPECT_EQ(TakeKeys(source, 7), (std::vector{Char('a'), ExtendedKey(3), Char(254), Char(10),
                                              Char(27), Char('['), Char('A')}));
  EXPECT_THROW(source.NextKey(), InputExhausted);
}

TEST(RedirectedKeySource, ReadsAFile) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string content(5000, 'x');
  content += "\r";
  ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
  // The source reads the descriptor, not the FILE, so the buffered bytes must reach the file and
  // the offset must return to its start.
  std::fflush(file);
  std::rewind(file);
  RedirectedKeySource source(fileno(file));
  std::vector<KeyString> keys = TakeKeys(source, content.size());
  // Must stop the test on a mismatch, because back() on an empty list is undefined.
  ASSERT_EQ(keys.size(), content.size());
  EXPECT_EQ(keys.back(), Char(13));
  EXPECT_THROW(source.NextKey(), InputExhausted);
  std::fclose(file);
}

TEST(RedirectedKeySource, EveryByteIsAValidKey) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    KeyString key = RedirectedKeySource::KeyOfByte(static_cast<unsigned char>(byte));
    EXPECT_TRUE(IsValidKeyString(key));
    // Zero is the exception: it becomes the two-part key ExtendedKey(3), as
    // EachByteIsAKeyUntilTheEnd checks.
    if (byte != 0) {
      EXPECT_EQ(key, Char(byte));
    }
  }
}

}  // namespace
}  // namespace klaviatura
