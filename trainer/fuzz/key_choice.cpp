/*
 * Turns a byte stream into weighted key choices. Each choice takes three bytes in order: two
 * select the kind against the mix's weights, the third selects the key within that kind or the
 * length of a pause. The same bytes, mix and right keys therefore give the same choices.
 */
#include "trainer/fuzz/key_choice.h"

namespace klaviatura::testing {
namespace {

// Extended codes the Console hands out (a sample over the table's ranges).
constexpr int kExtendedCodes[] = {3,  15,  16,  25,  30,  38,  44,  50,  59, 68, 71,
                                  72, 73,  75,  77,  79,  80,  81,  82,  83, 84, 93,
                                  94, 113, 114, 119, 120, 132, 133, 134, 140};

KeyMix::value_type Total(const KeyMix& mix) {
  KeyMix::value_type total = 0;
  for (const auto weight : mix) total += weight;
  return total;
}

}  // namespace

std::optional<std::uint8_t> SpanByteStream::Next() {
  if (next_ >= bytes_.size()) return std::nullopt;
  return bytes_[next_++];
}

std::optional<std::uint8_t> SeededByteStream::Next() {
  // A zero or negative count gives an empty stream.
  if (left_ <= 0) return std::nullopt;
  --left_;
  return static_cast<std::uint8_t>(generator_() & 0xFFu);
}

std::optional<ChosenKey> ChooseKey(ByteStream& bytes, const KeyMix& mix,
                                   const KeyString& rightKey) {
  const auto first = bytes.Next();
  const auto second = bytes.Next();
  if (!first || !second) return std::nullopt;
  // Two bytes pick the kind, so that weights finer than 1/256 work.
  const int pick = ((*first << 8) | *second) % Total(mix);
  // Read even for kinds that ignore it, so each full choice uses three bytes; if the stream ends
  // here, 0 stands in and a choice is still made.
  const auto parameter = bytes.Next().value_or(0);
  int kind = 0;
  // Walks the running sum of the weights, so a kind of weight 0 is never picked. With kFuzzMix,
  // pick 160 passes 150 and stops below 170, giving LatinLetter.
  for (int below = mix[0]; pick >= below; below += mix[static_cast<std::size_t>(kind)]) ++kind;

  ChosenKey chosen;
  switch (static_cast<KeyKind>(kind)) {
    case KeyKind::Right:
      chosen.key = rightKey.Empty() ? Cp866Text(" ") : rightKey;
      break;
    case KeyKind::LatinLetter:  // 65..122: the letters and the six signs between them
      chosen.key = Cp866Text::FromCode(65 + parameter % 58);
      break;
    case KeyKind::RussianLetter: {  // А..п 128..175, р..ё 224..241
      const int index = parameter % 66;
      // Index 47 gives 175, 48 jumps to 224 and 65 gives 241.
      chosen.key = Cp866Text::FromCode(index < 48 ? 128 + index : 224 + index - 48);
      break;
    }
    case KeyKind::Blank:
      chosen.key = Cp866Text(" ");
      break;
    case KeyKind::Enter:
      chosen.key = Cp866Text::FromCode(13);
      break;
    case KeyKind::Extended:
      chosen.key = ExtendedKey(kExtendedCodes[parameter % std::size(kExtendedCodes)]);
      break;
    case KeyKind::AnyCharacter:  // every one-character key but ESC
      chosen.key = Cp866Text::FromCode(parameter == 27 || parameter == 0 ? 1 : parameter);
      break;
    case KeyKind::MenuDigit:
      chosen.key = Cp866Text(parameter % 2 == 0 ? "1" : "2");
      break;
    case KeyKind::Escape:
      chosen.key = Cp866Text::FromCode(27);
      break;
    case KeyKind::Pause:
      // From 1 to 1021 ticks; the key stays empty, which marks the pause.
      chosen.pauseTicks = 1 + parameter * 4;
      break;
  }
  return chosen;
}

}  // namespace klaviatura::testing
