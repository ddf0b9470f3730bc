// The encodings a teacher's list may come in, as saved by the editors of Linux, Windows
// and DOS, and how a file's bytes tell which one it is in:
//
//   1. A byte-order mark decides: EF BB BF is UTF-8, FF FE UTF-16 little-endian (what
//      Windows Notepad saves as "Unicode"), FE FF UTF-16 big-endian.
//   2. Without one, a file with a NUL byte fits none (UTF-16 without its mark, or no
//      text at all); bytes that are wholly valid UTF-8 are UTF-8 (plain ASCII too).
//   3. Otherwise the file is taken for one of the two single-byte Russian encodings,
//      Windows-1251 (Notepad's "ANSI" on a Russian Windows) or code page 866 (DOS).
//      A list is Russian letters, ASCII and, pasted from Word, a few typographic signs,
//      and the two encodings put them on different bytes above 127:
//        Windows-1251: А..я at C0..FF, Ё A8, ё B8, № B9, and the signs „ … ‘ ’ “ ” – —
//                      « » at 84 85 91..94 96 97 AB BB, no-break space A0, soft hyphen AD;
//        code page 866: А..п at 80..AF, р..я at E0..EF, Ё ё F0 F1, № FC, no-break space FF.
//      Of the bytes above 127, the encoding that reads more of them as one of its own
//      is taken; a tie goes to Windows-1251, the one Windows saves today. The right
//      encoding reads every byte of such a text as its own, the wrong one fewer: the
//      capitals of Windows-1251 are box drawing in code page 866, its р..я signs, and
//      code page 866's capitals are Windows-1251's rarer signs. Only a text wholly in the
//      bytes both read alike (such as "рсту" in code page 866, "абвг" in Windows-1251)
//      ties. Windows-1251 does not fit a file holding the byte 98, which it leaves
//      undefined.
//   4. Neither fits a file whose bytes above 127 are less than half its own in the
//      encoding that reads the most: such a file is not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace klaviatura {

enum class ListEncoding { Utf8, Utf8WithMark, Utf16Le, Utf16Be, Windows1251, Cp866 };

// The encoding a file's bytes are in by the rules above, or nothing when none fits.
std::optional<ListEncoding> GuessListEncoding(std::string_view bytes);

// The text of `bytes` in UTF-8, without its byte-order mark, read in `encoding`; nothing
// when the bytes are not valid in it (UTF-16 cut short or with a lone surrogate, a
// byte Windows-1251 lacks). UTF-8 comes back as it is, to be checked line by line.
std::optional<std::string> ConvertToUtf8(std::string_view bytes, ListEncoding encoding);

// One character decoded from UTF-8, or nothing for a malformed, overlong or surrogate
// sequence; `size` is how many bytes it took (1 for a bad byte, to go on after it).
struct DecodedCharacter {
  std::optional<char32_t> character;
  std::size_t size = 1;
};
DecodedCharacter DecodeUtf8(std::string_view bytes);

}  // namespace klaviatura
