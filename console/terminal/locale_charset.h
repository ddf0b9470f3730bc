// The terminal's character set, as the locale gives it (LC_ALL, else LC_CTYPE, else
// LANG), and the conversions a terminal in a character set other than UTF-8 needs
// (KOI8-R under luit, ISO-8859-5, CP866): the glyph table the renderer writes with,
// and the input charset the key decoder reads the keyboard's bytes with. Both are
// made with iconv.
#pragma once

#include <memory>
#include <string>

#include "console/core/glyph_bytes.h"
#include "console/core/input_charset.h"

namespace klaviatura {

// The locale's character set as nl_langinfo(CODESET) names it ("UTF-8", "KOI8-R",
// "ANSI_X3.4-1968" for the C locale). The process's own locale is left as it was.
std::string LocaleCharset();

// Whether the terminal is written in UTF-8 as it is: for UTF-8 itself, and for plain
// ASCII (the C locale), where a terminal is taken to speak UTF-8 as most do.
bool SpeaksUtf8(const std::string& charset);

// Every glyph in `charset`, each one iconv cannot convert shown by its stand-in;
// null when iconv does not know the character set.
std::shared_ptr<const GlyphTable> MakeGlyphTable(const std::string& charset);

// The keyboard's bytes in `charset`; null when iconv does not know it.
std::unique_ptr<InputCharset> MakeInputCharset(const std::string& charset);

}  // namespace klaviatura
