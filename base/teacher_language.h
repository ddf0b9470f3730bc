// The messages a teacher or an administrator reads (the list checker, the command line's
// errors and help, the class summary) are written in English in the source, marked with
// _() where they are used and N_() where they only sit in a table, and translated at run
// time from the catalogue of the text domain "klaviatura" (GNU gettext). The pupil's
// screens are code page 866 texts of their own and never pass through here.
//
// A message with values in it is translated whole, as a printf format ("%1$s" lets a
// translation put the values in another order), and filled in after translation.
#pragma once

#include <string>

namespace klaviatura {

inline constexpr const char* kTextDomain = "klaviatura";

// The translation of message in the current locale's LC_MESSAGES, or message itself.
// A translated printf format is checked against its values as the message itself is.
[[gnu::format_arg(1)]] const char* Translated(const char* message);

// `format` (a translated printf format) filled in with the values.
[[gnu::format(printf, 1, 2)]] std::string Formatted(const char* format, ...);

}  // namespace klaviatura

#define _(message) ::klaviatura::Translated(message)
#define N_(message) message
