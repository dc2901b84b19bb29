#pragma once
// Hand-made layout tables of a few keys, for tests that need layouts without decoding XKB.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::testing {

// A table (keyboard type 40) whose unmodified keys type the given texts; a text typed by two
// keys is typed back by the first.
inline layout::LayoutTable tinyTable(std::string sourceID,
                                     const std::vector<std::pair<std::uint16_t, const char*>>& keys) {
  layout::LayoutTable::ForwardMap forward;
  layout::LayoutTable::ReverseMap reverse;
  for (const auto& [code, text] : keys) {
    forward[layout::KeyStroke{code, 0}.lookupKey()] = text;
    reverse.emplace(text, layout::KeyStroke{code, 0});
  }
  return layout::LayoutTable(std::move(sourceID), 40, std::move(forward), std::move(reverse));
}

}  // namespace morvelt::testing
