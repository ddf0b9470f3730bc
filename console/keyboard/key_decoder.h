// KeyDecoder: turns the bytes a terminal sends for its keyboard into the trainer's
// keys (KeyStrings). It is pure: it is given bytes and the time they arrived, and is
// asked to let time pass; it never reads and never looks at a clock, so a test can
// drive it in virtual time.
//
// Contract:
//   - Every key it gives is valid: one character 1..255, or code 0 followed by an
//     extended code of the PC's table. Bytes that make no such key (unknown or
//     malformed sequences, terminal answers, pastes, invalid UTF-8, characters code
//     page 866 lacks) give nothing, never stray characters.
//   - The keys depend only on the bytes and on the gaps between them: the same bytes
//     split into reads at any places give the same keys, as long as no gap reaches a
//     time-out.
//   - Esc alone is only known to be a key when nothing has followed it for the Esc
//     delay (50 ms unless ESCDELAY says otherwise). Once a sequence's introducer
//     (`ESC [`, `ESC O`) or more has come, the decoder waits up to a second for the
//     rest (SSH splits sequences); a sequence still unfinished then is dropped, so a
//     split arrow key never turns into Esc, which would end the program.
//   - Deadline() says until when the decoder holds bytes back; the caller calls
//     Expire() at or after it (Feed does the same first).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_string.h"
#include "console/keyboard/decoded_key.h"

namespace klaviatura {

inline constexpr int kDefaultEscapeDelayMs = 50;
inline constexpr int kSequenceTimeoutMs = 1000;

// The Esc delay an ESCDELAY value asks for (milliseconds, as ncurses reads it); the
// default for an absent, empty or malformed value. Values are capped at 10 s.
int EscapeDelayFromSetting(const char* value);

class KeyDecoder {
 public:
  explicit KeyDecoder(int escapeDelayMs = kDefaultEscapeDelayMs);

  // Takes bytes that arrived at `nowMs` and gives the keys they complete.
  std::vector<KeyString> Feed(std::string_view bytes, std::int64_t nowMs);
  // Lets time pass: gives the lone Esc, or drops the unfinished sequence, whose time
  // is up at `nowMs`.
  std::vector<KeyString> Expire(std::int64_t nowMs);
  // The same, with what the terminal said of each physical key, and the events of
  // modifier keys alone (which give no key).
  std::vector<DecodedKey> FeedDecoded(std::string_view bytes, std::int64_t nowMs);
  std::vector<DecodedKey> ExpireDecoded(std::int64_t nowMs);
  // When the bytes held back must be settled; nothing when none are waiting on time.
  std::optional<std::int64_t> Deadline() const;

 private:
  enum class State : std::uint8_t {
    kGround,
    kUtf8,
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
  bool StepUtf8(unsigned char byte);
  bool StepEscape(unsigned char byte);
  bool StepSequence(unsigned char byte);
  bool StepStringStart(unsigned char byte);
  void StartUtf8(unsigned char byte, bool afterEscape);
  void StartSequence(State state, bool afterEscape);
  void FinishSequence(char finalByte);
  void Emit(const KeyString& key);
  void Emit(DecodedKey key);

  int escapeDelayMs_;
  int sequenceTimeoutMs_;
  State state_ = State::kGround;
  std::int64_t lastByteMs_ = 0;
  std::vector<DecodedKey> keys_;

  // The sequence being collected.
  bool altPrefix_ = false;
  bool overflow_ = false;
  std::string parameters_;
  std::string intermediates_;

  // The UTF-8 character being collected.
  char32_t codePoint_ = 0;
  int continuationsLeft_ = 0;
  char32_t smallestCodePoint_ = 0;
  bool utf8AfterEscape_ = false;

  char stringIntroducer_ = 0;
  std::size_t pasteEndMatched_ = 0;
  int mouseBytesLeft_ = 0;
  bool previousWasCarriageReturn_ = false;
};

}  // namespace klaviatura
