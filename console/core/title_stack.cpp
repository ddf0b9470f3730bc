/*
 * Finds the table row for a terminal's answers: a matching version prefix wins, else the leading
 * number of the secondary attributes decides, and null means no row.
 */
#include "console/core/title_stack.h"

#include <charconv>

namespace klaviatura {

const TitleStackRow* TitleStackRowFor(const std::optional<std::string>& version,
                                      const std::optional<std::string>& secondaryAttributes) {
  if (version) {
    for (const TitleStackRow& row : kTitleStackRows) {
      if (!row.versionPrefix.empty() && version->starts_with(row.versionPrefix)) return &row;
    }
  }
  if (secondaryAttributes) {
    const std::string& text = *secondaryAttributes;
    int kind = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kind);
    // "41;354;0" stops at the semicolon with kind 41; "41x" or an empty text gives null.
    if (error != std::errc() || (end != text.data() + text.size() && *end != ';')) return nullptr;
    for (const TitleStackRow& row : kTitleStackRows) {
      if (row.versionPrefix.empty() && row.secondaryKind == kind) return &row;
    }
  }
  return nullptr;
}

}  // namespace klaviatura
