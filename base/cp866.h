// Code page 866, the character set of every text the trainer shows and every key it
// reads: the 128 ASCII codes, then the Russian letters, the box-drawing characters
// and a few signs. Two views of it:
//   - Cp866ToUnicode: the character a code stands for (ASCII for 0..127), used to turn
//     UTF-8 text from the source and from the keyboard into codes and back;
//   - Cp866Glyph: what a screen cell with that code shows, as on the PC's display:
//     the PC's pictures for the control codes 1..31 and 127, and a blank for 0, 32
//     and 255, so that no screen content can ever reach a terminal as a control.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace klaviatura {

namespace cp866_detail {

inline constexpr std::array<char16_t, 128> kHighHalf = {
    // 0x80..0x9F: А..Я
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ж', u'З', u'И', u'Й', u'К', u'Л', u'М', u'Н', u'О', u'П',
    u'Р', u'С', u'Т', u'У', u'Ф', u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э', u'Ю', u'Я',
    // 0xA0..0xAF: а..п
    u'а', u'б', u'в', u'г', u'д', u'е', u'ж', u'з', u'и', u'й', u'к', u'л', u'м', u'н', u'о', u'п',
    // 0xB0..0xDF: shades and box drawing
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    // 0xE0..0xEF: р..я
    u'р', u'с', u'т', u'у', u'ф', u'х', u'ц', u'ч', u'ш', u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я',
    // 0xF0..0xFF: Ё ё, the Ukrainian and Belarusian letters, signs, no-break space
    u'Ё', u'ё', u'Є', u'є', u'Ї', u'ї', u'Ў', u'ў', u'°', u'∙', u'·', u'√', u'№', u'¤', u'■',
    u'\u00A0'};

// The pictures the PC's character generator shows for codes 0..31; 0 is blank.
inline constexpr std::array<char16_t, 32> kControlGlyphs = {
    u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',
    u'►', u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼'};

}  // namespace cp866_detail

constexpr char32_t Cp866ToUnicode(std::uint8_t code) {
  return code < 0x80 ? char32_t{code} : char32_t{cp866_detail::kHighHalf[code - 0x80u]};
}

constexpr char32_t Cp866Glyph(std::uint8_t code) {
  if (code < 0x20) return cp866_detail::kControlGlyphs[code];
  if (code == 0x7F) return U'⌂';
  if (code == 0xFF) return U' ';
  return Cp866ToUnicode(code);
}

// The code of a character, or nothing when code page 866 lacks it.
constexpr std::optional<std::uint8_t> UnicodeToCp866(char32_t character) {
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  for (std::size_t i = 0; i < cp866_detail::kHighHalf.size(); ++i) {
    if (cp866_detail::kHighHalf[i] == character) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace klaviatura
