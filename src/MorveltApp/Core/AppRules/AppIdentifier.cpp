/*
 * Checks each byte against a fixed ASCII list, so path separators, NUL and non-ASCII letters are
 * refused in every locale.
 */
#include "MorveltApp/Core/AppRules/AppIdentifier.h"

namespace morvelt::app {

bool AppIdentifier::isSafe(std::string_view id) noexcept {
  if (id.empty() || id.size() > maximumLength) return false;
  if (id.find("..") != std::string_view::npos) return false;
  for (const char c : id) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == '-';
    if (!allowed) return false;
  }
  // A lone "." passes the checks above but names the current directory.
  return id != ".";
}

}  // namespace morvelt::app
