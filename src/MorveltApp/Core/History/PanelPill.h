#pragma once
// One filter pill under the history panel's search field: the paste queue, every source, one
// source application, or the snippets.

#include <cstdint>
#include <string>

namespace morvelt::app {

struct PanelPill {
  enum class Kind : std::uint8_t { queue, allSources, source, snippets };
  Kind kind = Kind::allSources;
  std::string title;
  bool selected = false;
  // allSources: 0; source: its position among the known sources, counted from 1.
  int tag = 0;
  friend bool operator==(const PanelPill&, const PanelPill&) = default;
};

}  // namespace morvelt::app
