// Text from outside the program (a path, a name from a file another account wrote)
// made safe to show: on a terminal, in a text file read with cat or less, in a
// spreadsheet's cell, in a web page.
#pragma once

#include <string>
#include <string_view>

namespace klaviatura {

// `text` with every byte that a terminal could take as a control (C0, DEL, C1 in
// UTF-8 or alone) or that is not UTF-8 written as \xNN, and a backslash as \\, so
// that an argument quoted in a message cannot act on the terminal. So are the
// characters that change how the text around them is laid out without being seen:
// the bidirectional embeddings, overrides, isolates and marks (U+202A..U+202E,
// U+2066..U+2069, U+200E, U+200F, U+061C), the zero-width and invisible ones
// (U+200B..U+200D, U+2060..U+2064, U+FEFF), the line and paragraph separators
// (U+2028, U+2029) and the interlinear annotations (U+FFF9..U+FFFB): each of their
// bytes as \xNN. A name shown so cannot reverse a table's row, hide in another's, or
// break a line.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace klaviatura
