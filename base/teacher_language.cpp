#include "base/teacher_language.h"

#include <libintl.h>

namespace klaviatura {

const char* Translated(const char* message) { return dgettext(kTextDomain, message); }

}  // namespace klaviatura
