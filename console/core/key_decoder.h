// KeyDecoder: turns the bytes a terminal sends for its keyboard into the trainer's
// keys (KeyStrings). It is pure: it is given each chunk of bytes with the time the
// chunk arrived, and is told when time has passed; it never reads and never looks at
// a clock, so a test can drive it in virtual time.
//
// Contract:
//   - Every key it gives is valid: one character 1..255, or code 0 followed by an
//     extended code of the PC's table. Bytes that make no such key (unknown or
//     malformed sequences, terminal answers, pastes, invalid characters, characters
//     code page 866 lacks) give nothing, never stray characters.
//   - Every time-out is judged from arrival times: the keys depend only on the bytes
//     and on the gaps between their arrivals, never on when the decoder is asked.
//     The same bytes split into chunks at any places give the same keys, as long as
//     no gap reaches a time-out.
//   - Esc alone is a key once nothing has followed it for the Esc delay (50 ms unless
//     ESCDELAY says otherwise); Esc and a key in one chunk are Alt with that key.
//   - A sequence (CSI, SS3), a string (OSC, DCS, APC) or a character begun is dropped
//     once its bytes stop coming for the sequence gap, the longest pause a terminal
//     leaves inside one key or answer; decoding resumes with the next byte. A string
//     is also dropped at a length cap, so no input keeps the decoder deaf for longer.
//   - A bracketed paste is swallowed whole, however long and however slowly it comes,
//     up to its end marker. No part of a paste ever becomes a key. A paste whose end
//     marker is lost gives the keyboard back once its bytes have stopped for the
//     paste's quiet gap: the next read that is a single key is the pupil's (a read of
//     more is the rest of the paste after a stall, still swallowed); or at once when,
//     after a shorter pause, one read brings a single key that no pasted text holds
//     (Esc, a function or cursor key, an Alt or Ctrl key). Either key counts as typed.
//   - LF alone is the key 10 (Ctrl+J); LF that comes with the CR before it (a
//     terminal in newline mode sends CR LF for Enter) is part of that one Enter.
//   - Deadline() says until when the decoder holds bytes back; the caller calls
//     Expire() at or after it (Feed does the same first).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/monotonic_time.h"
#include "console/core/decoded_key.h"
#include "console/core/input_charset.h"
#include "console/core/key_string.h"

namespace klaviatura {

// When bytes arrived, and when time has come to: the monotonic clock to the
// millisecond, the unit a terminal's keys are timed in (ESCDELAY counts in it).
using KeyTime = std::chrono::time_point<MonotonicClock, std::chrono::milliseconds>;

inline constexpr std::chrono::milliseconds kDefaultEscapeDelay{50};
// Within one key or answer a terminal's bytes come in one write, so they reach the
// program in one read; a split one (a network between) comes within a few ms. A
// sequence that stalls longer than this, or than the Esc delay if that is longer,
// is not coming any more.
inline constexpr std::chrono::milliseconds kSequenceGap{50};
// No terminal answer the program can meet is this long.
inline constexpr std::size_t kMaximumStringBytes = 1024;
// A paste is swallowed however long it is and however slowly it comes, up to its end
// marker; when nothing at all has come for this long, the end marker may be lost: a
// key alone in the next read is the pupil's. A terminal writes a paste as fast as the
// program reads it, in writes of many bytes (it pauses only while the pseudo-terminal
// is full, or a slow link stalls, and then the next read is a full one); a key alone
// after a second's silence is a person's.
inline constexpr std::chrono::milliseconds kPasteQuietGap{1000};
// A read that is a single key pasted text never holds (Esc, a function key, an Alt or
// Ctrl key), after at least this pause in a paste whose end marker has not come, is
// the pupil's key: it ends the swallowing. Each of a person's keys comes in a read of
// its own, and a pupil pressing Esc again and again after a broken paste would
// otherwise keep restarting the quiet gap.
inline constexpr std::chrono::milliseconds kPasteKeyPause{200};
// CR and LF that arrive at most this far apart came in one write.
inline constexpr std::chrono::milliseconds kSameWrite{1};

// The Esc delay an ESCDELAY value asks for (in milliseconds, as ncurses reads it); the
// default for an absent, empty or malformed value. Values are capped at 10 s.
std::chrono::milliseconds EscapeDelayFromSetting(const char* value);

struct KeyDecoderSettings {
  std::chrono::milliseconds escapeDelay = kDefaultEscapeDelay;
  // The terminal's character set for bytes from 0x80 up; UTF-8 when empty.
  std::unique_ptr<InputCharset> charset;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderSettings settings);
  explicit KeyDecoder(std::chrono::milliseconds escapeDelay = kDefaultEscapeDelay);

  // Takes bytes that arrived at `arrival` and gives the keys they complete.
  std::vector<KeyString> Feed(std::string_view bytes, KeyTime arrival);
  // Lets time pass: gives the lone Esc, or drops the unfinished sequence, whose time
  // is up at `now`.
  std::vector<KeyString> Expire(KeyTime now);
  // The same, with what the terminal said of each physical key, and the events of
  // modifier keys alone (which give no key).
  std::vector<DecodedKey> FeedDecoded(std::string_view bytes, KeyTime arrival);
  std::vector<DecodedKey> ExpireDecoded(KeyTime now);
  // When the bytes held back must be settled; nothing when none are waiting on time.
  std::optional<KeyTime> Deadline() const;

  std::chrono::milliseconds EscapeDelay() const { return escapeDelay_; }
  std::chrono::milliseconds SequenceGap() const { return sequenceGap_; }
  // The longest the decoder ever holds bytes back after the last one came.
  std::chrono::milliseconds LongestHold() const;

 private:
  enum class State : std::uint8_t {
    kGround,
    kCharacter,  // a character of the terminal's character set goes on
    kEscape,
    kEscapeEscape,
    kControlSequence,  // after ESC [
    kSingleShift,      // after ESC O
    kLinuxFunction,    // after ESC [ [ (the Linux console's F1..F5)
    kStringStart,      // after ESC ], ESC P or ESC _: a string, or Alt with that key
    kString,           // OSC, DCS or APC, up to BEL or ESC backslash
    kStringEscape,
    kPaste,
    kMouseReport,
  };

  // Handles one byte; false when the byte must be handled again in the new state.
  bool Step(unsigned char byte);
  bool StepGround(unsigned char byte);
  bool StepCharacter(unsigned char byte);
  bool StepEscape(unsigned char byte);
  bool StepSequence(unsigned char byte);
  bool StepStringStart(unsigned char byte);
  bool StepString(unsigned char byte);
  bool StepPaste(unsigned char byte);
  // In a paste, `bytes` after a pause: true when they are a single key no pasted text
  // holds, decoded into keys_ (the paste is over); otherwise nothing changes.
  bool KeyEndsPaste(std::string_view bytes, KeyTime arrival);
  void StartCharacter(unsigned char byte, bool afterEscape);
  void StartSequence(State state, bool afterEscape);
  void FinishSequence(char finalByte);
  void Emit(const KeyString& key);
  void Emit(DecodedKey key);

  std::chrono::milliseconds escapeDelay_;
  std::chrono::milliseconds sequenceGap_;
  std::unique_ptr<InputCharset> charset_;
  State state_ = State::kGround;
  KeyTime byteArrival_{};      // arrival of the byte being handled
  KeyTime lastByteArrival_{};  // arrival of the last chunk
  std::vector<DecodedKey> keys_;

  // The sequence being collected.
  bool altPrefix_ = false;
  bool overflow_ = false;
  std::string parameters_;
  std::string intermediates_;

  bool characterAfterEscape_ = false;

  char stringIntroducer_ = 0;
  std::size_t stringBytes_ = 0;
  std::size_t pasteEndMatched_ = 0;
  // In a paste, its bytes stopped for the quiet gap: the next read says whether the
  // paste goes on or the pupil types.
  bool pasteLapsed_ = false;
  int mouseBytesLeft_ = 0;
  std::optional<KeyTime> carriageReturnArrival_;  // when the byte before was CR
};

}  // namespace klaviatura
