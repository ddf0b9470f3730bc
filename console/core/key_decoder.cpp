#include "console/core/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/cp866.h"
#include "console/core/key_sequence_table.h"
#include "console/core/pc_key_codes.h"

namespace klaviatura {

namespace {

constexpr unsigned char kEscapeByte = 0x1B;
constexpr std::chrono::milliseconds kMaximumEscapeDelay{10000};
// No key form is longer; anything longer is an answer or garbage and is dropped whole.
constexpr std::size_t kMaximumSequenceBytes = 32;
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr int kMouseReportBytes = 3;

std::vector<KeyString> KeysOf(const std::vector<DecodedKey>& decoded) {
  std::vector<KeyString> keys;
  keys.reserve(decoded.size());
  for (const DecodedKey& key : decoded) {
    if (!key.key.Empty()) keys.push_back(key.key);
  }
  return keys;
}

}  // namespace

std::chrono::milliseconds EscapeDelayFromSetting(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultEscapeDelay;
  int delay = 0;
  const char* end = value + std::strlen(value);
  auto [stop, error] = std::from_chars(value, end, delay);
  if (error != std::errc{} || stop != end || delay < 0) {
    return error == std::errc::result_out_of_range ? kMaximumEscapeDelay : kDefaultEscapeDelay;
  }
  return std::min(std::chrono::milliseconds(delay), kMaximumEscapeDelay);
}

KeyDecoder::KeyDecoder(KeyDecoderSettings settings)
    : escapeDelay_(
          std::clamp(settings.escapeDelay, std::chrono::milliseconds::zero(), kMaximumEscapeDelay)),
      sequenceGap_(std::max(kSequenceGap, escapeDelay_)),
      charset_(settings.charset ? std::move(settings.charset) : MakeUtf8InputCharset()) {}

KeyDecoder::KeyDecoder(std::chrono::milliseconds escapeDelay)
    : KeyDecoder(KeyDecoderSettings{escapeDelay, nullptr}) {}

std::chrono::milliseconds KeyDecoder::LongestHold() const {
  return std::max({escapeDelay_, sequenceGap_, kPasteQuietGap});
}

std::vector<KeyString> KeyDecoder::Feed(std::string_view bytes, KeyTime arrival) {
  return KeysOf(FeedDecoded(bytes, arrival));
}

std::vector<KeyString> KeyDecoder::Expire(KeyTime now) { return KeysOf(ExpireDecoded(now)); }

std::vector<DecodedKey> KeyDecoder::FeedDecoded(std::string_view bytes, KeyTime arrival) {
  keys_ = ExpireDecoded(arrival);
  byteArrival_ = arrival;
  if (state_ != State::kPaste || !KeyEndsPaste(bytes, arrival)) {
    for (char byte : bytes) {
      while (!Step(static_cast<unsigned char>(byte))) {
      }
    }
  }
  if (!bytes.empty()) {
    lastByteArrival_ = arrival;
    pasteLapsed_ = false;
  }
  return std::move(keys_);
}

std::vector<DecodedKey> KeyDecoder::ExpireDecoded(KeyTime now) {
  std::vector<DecodedKey> keys;
  std::optional<KeyTime> deadline = Deadline();
  if (!deadline || now < *deadline) return keys;
  if (state_ == State::kPaste) {
    // The end marker may be lost; the next read tells (KeyEndsPaste).
    pasteLapsed_ = true;
    return keys;
  }
  // Only a lone Esc is a key, and ESC P with nothing after it Alt+Shift+P; Esc Esc is
  // Alt+Esc, which has no code, and anything else unfinished is dropped.
  if (state_ == State::kEscape) keys.push_back(Cp866Text::FromCode(27));
  if (state_ == State::kStringStart && stringIntroducer_ == 'P') keys.push_back(ExtendedKey(25));
  charset_->Reset();
  state_ = State::kGround;
  return keys;
}

std::optional<KeyTime> KeyDecoder::Deadline() const {
  switch (state_) {
    case State::kGround:
      return std::nullopt;
    case State::kEscape:
    case State::kEscapeEscape:
      return lastByteArrival_ + escapeDelay_;
    case State::kPaste:
      // Only its end marker ends a paste, or a silence long enough that it may be lost.
      if (pasteLapsed_) return std::nullopt;
      return lastByteArrival_ + kPasteQuietGap;
    default:
      return lastByteArrival_ + sequenceGap_;
  }
}

void KeyDecoder::Emit(const KeyString& key) { keys_.emplace_back(key); }

void KeyDecoder::Emit(DecodedKey key) { keys_.push_back(std::move(key)); }

bool KeyDecoder::Step(unsigned char byte) {
  switch (state_) {
    case State::kGround:
      return StepGround(byte);
    case State::kCharacter:
      return StepCharacter(byte);
    case State::kEscape:
    case State::kEscapeEscape:
      return StepEscape(byte);
    case State::kControlSequence:
    case State::kSingleShift:
    case State::kLinuxFunction:
      return StepSequence(byte);
    case State::kStringStart:
      return StepStringStart(byte);
    case State::kString:
    case State::kStringEscape:
      return StepString(byte);
    case State::kPaste:
      return StepPaste(byte);
    case State::kMouseReport:
      if (--mouseBytesLeft_ == 0) state_ = State::kGround;
      return true;
  }
  return true;
}

bool KeyDecoder::StepGround(unsigned char byte) {
  std::optional<KeyTime> carriageReturnArrival = carriageReturnArrival_;
  carriageReturnArrival_.reset();
  if (byte == 0x00) {
    Emit(NullKey());  // Ctrl+2 and Ctrl+Space
  } else if (byte == kEscapeByte) {
    state_ = State::kEscape;
  } else if (byte == 0x0D) {
    Emit(Cp866Text::FromCode(13));
    carriageReturnArrival_ = byteArrival_;
  } else if (byte == 0x0A) {
    // A terminal in newline mode sends CR LF for Enter, in one write: that LF is part
    // of the Enter. Any other LF is Ctrl+J, the key 10.
    bool partOfEnter = carriageReturnArrival && byteArrival_ - *carriageReturnArrival <= kSameWrite;
    if (!partOfEnter) Emit(Cp866Text::FromCode(10));
  } else if (byte == 0x7F) {
    Emit(Cp866Text::FromCode(8));  // terminals send DEL for Backspace
  } else if (byte < 0x80) {
    Emit(Cp866Text::FromCode(byte));
  } else {
    StartCharacter(byte, false);
  }
  return true;
}

void KeyDecoder::StartCharacter(unsigned char byte, bool afterEscape) {
  characterAfterEscape_ = afterEscape;
  state_ = State::kCharacter;
  StepCharacter(byte);
}

bool KeyDecoder::StepCharacter(unsigned char byte) {
  CharsetResult result = charset_->Add(byte);
  if (result.step == CharsetStep::kMore) return true;
  state_ = State::kGround;
  if (result.step == CharsetStep::kBrokenOff) return false;  // drop what came; this byte afresh
  if (result.step == CharsetStep::kInvalid) return true;
  if (characterAfterEscape_) {
    if (std::optional<KeyString> key = AltKeyString(result.character)) Emit(*key);
    return true;
  }
  // A character code page 866 lacks is dropped: the pupil gets no key at all, so it
  // can neither match an exercise character nor count as an error.
  if (std::optional<std::uint8_t> code = UnicodeToCp866(result.character))
    Emit(Cp866Text::FromCode(*code));
  return true;
}

void KeyDecoder::StartSequence(State state, bool afterEscape) {
  state_ = state;
  altPrefix_ = afterEscape;
  overflow_ = false;
  parameters_.clear();
  intermediates_.clear();
}

bool KeyDecoder::StepEscape(unsigned char byte) {
  bool second = state_ == State::kEscapeEscape;
  if (byte == '[') {
    StartSequence(State::kControlSequence, second);
    return true;
  }
  if (byte == 'O') {
    StartSequence(State::kSingleShift, second);
    return true;
  }
  if (second) {
    // Esc Esc then anything but a sequence: Alt+Esc, which has no code.
    state_ = State::kGround;
    return false;
  }
  state_ = State::kGround;
  if (byte == kEscapeByte) {
    state_ = State::kEscapeEscape;
  } else if (byte == ']' || byte == 'P' || byte == '_') {
    stringIntroducer_ = static_cast<char>(byte);
    state_ = State::kStringStart;
  } else if (byte == '\t') {
    Emit(ExtendedKey(15));  // the Linux console's Shift+Tab
  } else if (byte >= 0x80) {
    StartCharacter(byte, true);
  } else if (byte >= 0x20 && byte < 0x7F) {
    // Alt with a key; Alt+Enter, Alt+Backspace, Alt with a control key have no code.
    if (std::optional<KeyString> key = AltKeyString(byte)) Emit(*key);
  }
  return true;
}

// ESC ], ESC P and ESC _ open the strings of terminal answers (OSC, DCS, APC), but are
// also what Alt+], Alt+Shift+P and Alt+_ send. Swallowing a key for a string would
// swallow all typing up to the next Esc, so the byte after them decides: answers go
// on with a number (OSC 11;rgb:..., DCS 1$r...) or kitty's G (APC Gi=1;OK); anything
// else makes it the Alt key (only Alt+P has a code) and is taken afresh.
bool KeyDecoder::StepStringStart(unsigned char byte) {
  bool answer = stringIntroducer_ == ']'   ? byte >= '0' && byte <= '9'
                : stringIntroducer_ == 'P' ? byte >= 0x20 && byte <= 0x3F
                                           : byte == 'G';
  if (answer) {
    state_ = State::kString;
    stringBytes_ = 1;
    return true;
  }
  if (stringIntroducer_ == 'P') Emit(ExtendedKey(25));
  state_ = State::kGround;
  return false;
}

bool KeyDecoder::StepString(unsigned char byte) {
  if (state_ == State::kStringEscape) {
    state_ = State::kGround;
    // Esc and anything but a backslash ends the string and starts a new sequence, so a
    // key typed after a stray string start is not lost.
    if (byte == '\\') return true;
    state_ = State::kEscape;
    return false;
  }
  if (byte == kEscapeByte) {
    state_ = State::kStringEscape;
  } else if (byte == 0x07 || byte == 0x18 || byte == 0x1A) {
    state_ = State::kGround;  // BEL ends it; CAN and SUB cancel it
  } else if (++stringBytes_ > kMaximumStringBytes) {
    state_ = State::kGround;  // no answer is this long: what follows is typing
    return false;
  }
  return true;
}

bool KeyDecoder::StepPaste(unsigned char byte) {
  if (byte == static_cast<unsigned char>(kPasteEnd[pasteEndMatched_])) {
    if (++pasteEndMatched_ == kPasteEnd.size()) state_ = State::kGround;
  } else {
    pasteEndMatched_ = byte == kEscapeByte ? 1 : 0;
  }
  return true;
}

bool KeyDecoder::KeyEndsPaste(std::string_view bytes, KeyTime arrival) {
  if (bytes.empty() || bytes.size() > kMaximumSequenceBytes ||
      arrival - lastByteArrival_ < kPasteKeyPause) {
    return false;
  }
  const std::size_t before = keys_.size();
  const std::optional<KeyTime> carriageReturnArrival = carriageReturnArrival_;
  const std::size_t pasteEndMatched = pasteEndMatched_;
  state_ = State::kGround;
  for (char byte : bytes) {
    while (!Step(static_cast<unsigned char>(byte))) {
    }
  }
  // A lone Esc waits for the Esc delay as any other does.
  const bool loneEscape = state_ == State::kEscape && bytes.size() == 1;
  bool oneKey = false;
  bool notText = false;
  if (state_ == State::kGround && keys_.size() == before + 1) {
    oneKey = true;
    const KeyString& key = keys_.back().key;
    const int code = key.Empty() ? -1 : key.FirstCode();
    notText = code == 0 || code == 27 ||
              (code > 0 && code < 0x20 && code != '\t' && code != '\r' && code != '\n');
  }
  // After the quiet gap any key alone in its read is the pupil's; a read of more is the
  // paste going on after a stall (a terminal writes what is left of it at once).
  if (loneEscape || notText || (pasteLapsed_ && oneKey)) return true;
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(before), keys_.end());
  charset_->Reset();
  carriageReturnArrival_ = carriageReturnArrival;
  pasteEndMatched_ = pasteEndMatched;
  state_ = State::kPaste;
  return false;
}

bool KeyDecoder::StepSequence(unsigned char byte) {
  if (byte == kEscapeByte || byte < 0x20 || byte > 0x7E) {
    // A sequence cut short: drop it and take the byte afresh.
    state_ = State::kGround;
    return false;
  }
  if (state_ == State::kLinuxFunction) {
    state_ = State::kGround;
    SequenceMeaning meaning = MeaningOf({Introducer::kLinuxConsole, "", "", static_cast<char>(byte),
                                         altPrefix_ ? AltPrefix::kYes : AltPrefix::kNo});
    if (meaning.kind == SequenceMeaning::Kind::kKey) Emit(meaning.key);
    return true;
  }
  if (state_ == State::kControlSequence && byte == '[' && parameters_.empty() &&
      intermediates_.empty()) {
    state_ = State::kLinuxFunction;
    return true;
  }
  // rxvt ends Shift+key with `$` (CSI 2$), which is otherwise an intermediate byte (as
  // in the mode report CSI ? 1;2$y): after a lone number it is the end.
  bool rxvtShiftEnd = byte == '$' && state_ == State::kControlSequence && intermediates_.empty() &&
                      !parameters_.empty() &&
                      parameters_.find_first_not_of("0123456789") == std::string::npos;
  if (byte >= 0x40 || rxvtShiftEnd) {
    FinishSequence(static_cast<char>(byte));
    return true;
  }
  std::string& part = byte >= 0x30 ? parameters_ : intermediates_;
  if (parameters_.size() + intermediates_.size() >= kMaximumSequenceBytes) {
    overflow_ = true;
  } else {
    part.push_back(static_cast<char>(byte));
  }
  return true;
}

void KeyDecoder::FinishSequence(char finalByte) {
  Introducer introducer = state_ == State::kSingleShift ? Introducer::kSs3 : Introducer::kCsi;
  state_ = State::kGround;
  if (overflow_) return;
  SequenceMeaning meaning = MeaningOf({introducer, parameters_, intermediates_, finalByte,
                                       altPrefix_ ? AltPrefix::kYes : AltPrefix::kNo});
  switch (meaning.kind) {
    case SequenceMeaning::Kind::kKey:
      Emit(DecodedKey{meaning.key, meaning.position});
      break;
    case SequenceMeaning::Kind::kModifierKey:
      Emit(DecodedKey{{}, std::nullopt, meaning.modifierEvent});
      break;
    case SequenceMeaning::Kind::kPasteStart:
      state_ = State::kPaste;
      pasteEndMatched_ = 0;
      pasteLapsed_ = false;
      break;
    case SequenceMeaning::Kind::kMouseReport:
      state_ = State::kMouseReport;
      mouseBytesLeft_ = kMouseReportBytes;
      break;
    case SequenceMeaning::Kind::kNothing:
      break;
  }
}

}  // namespace klaviatura
