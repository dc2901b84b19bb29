#pragma once
// A set of characters (each one extended grapheme cluster, as UTF-8), searchable by view.

#include <set>
#include <string>
#include <string_view>

namespace morvelt::layout {

using CharacterSet = std::set<std::string, std::less<>>;

}  // namespace morvelt::layout
