#include "console/core/russian_layout.h"

namespace klaviatura {

const std::array<RussianLayoutKey, 47> kRussianLayout = {{
    // The digit row: the Russian layout keeps the digits and moves some symbols.
    {U'`', U'~', U'ё', U'Ё'},
    {U'1', U'!', U'1', U'!'},
    {U'2', U'@', U'2', U'"'},
    {U'3', U'#', U'3', U'№'},
    {U'4', U'$', U'4', U';'},
    {U'5', U'%', U'5', U'%'},
    {U'6', U'^', U'6', U':'},
    {U'7', U'&', U'7', U'?'},
    {U'8', U'*', U'8', U'*'},
    {U'9', U'(', U'9', U'('},
    {U'0', U')', U'0', U')'},
    {U'-', U'_', U'-', U'_'},
    {U'=', U'+', U'=', U'+'},
    // The top letter row.
    {U'q', U'Q', U'й', U'Й'},
    {U'w', U'W', U'ц', U'Ц'},
    {U'e', U'E', U'у', U'У'},
    {U'r', U'R', U'к', U'К'},
    {U't', U'T', U'е', U'Е'},
    {U'y', U'Y', U'н', U'Н'},
    {U'u', U'U', U'г', U'Г'},
    {U'i', U'I', U'ш', U'Ш'},
    {U'o', U'O', U'щ', U'Щ'},
    {U'p', U'P', U'з', U'З'},
    {U'[', U'{', U'х', U'Х'},
    {U']', U'}', U'ъ', U'Ъ'},
    // Shift+\ is the slash on the Russian layout, which has no other key for it.
    {U'\\', U'|', U'\\', U'/'},
    // The home row.
    {U'a', U'A', U'ф', U'Ф'},
    {U's', U'S', U'ы', U'Ы'},
    {U'd', U'D', U'в', U'В'},
    {U'f', U'F', U'а', U'А'},
    {U'g', U'G', U'п', U'П'},
    {U'h', U'H', U'р', U'Р'},
    {U'j', U'J', U'о', U'О'},
    {U'k', U'K', U'л', U'Л'},
    {U'l', U'L', U'д', U'Д'},
    {U';', U':', U'ж', U'Ж'},
    {U'\'', U'"', U'э', U'Э'},
    // The bottom row; the full stop and comma move to the key of the slash.
    {U'z', U'Z', U'я', U'Я'},
    {U'x', U'X', U'ч', U'Ч'},
    {U'c', U'C', U'с', U'С'},
    {U'v', U'V', U'м', U'М'},
    {U'b', U'B', U'и', U'И'},
    {U'n', U'N', U'т', U'Т'},
    {U'm', U'M', U'ь', U'Ь'},
    {U',', U'<', U'б', U'Б'},
    {U'.', U'>', U'ю', U'Ю'},
    {U'/', U'?', U'.', U','},
}};

namespace {

// Caps Lock shifts a key whose Russian character is a letter: its two levels differ.
bool TypesALetter(const RussianLayoutKey& key) { return key.russian >= U'а'; }

}  // namespace

std::optional<char32_t> RussianForLatin(char32_t latin) {
  for (const RussianLayoutKey& key : kRussianLayout) {
    if (key.latin == latin) return key.russian;
    if (key.latinShifted == latin) return key.russianShifted;
  }
  return std::nullopt;
}

std::optional<char32_t> RussianForKey(const KeyPosition& position) {
  for (const RussianLayoutKey& key : kRussianLayout) {
    if (key.latin != position.usKey) continue;
    bool shifted = position.shift == Shift::kDown;
    if (position.capsLock == CapsLock::kOn && TypesALetter(key)) shifted = !shifted;
    return shifted ? key.russianShifted : key.russian;
  }
  return std::nullopt;
}

}  // namespace klaviatura
