#pragma once
// Keeps the installed layouts the engine models, merges layouts with identical key-layout
// data, orders them by preference and decodes each into a LayoutTable.

#include <cstdint>
#include <string>
#include <vector>

#include "LayoutCore/LayoutSource.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::layout {

// One distinct layout: its table (under the representative's identifier), whether any
// layout of its group is enabled, and every identifier sharing the data, representative first.
struct ResolvedLayout {
  LayoutTable table;
  bool isEnabled = false;
  std::vector<std::string> aliases;

  friend bool operator==(const ResolvedLayout&, const ResolvedLayout&) = default;
};

namespace LayoutResolver {

// The modelled layouts in preference order, one per distinct key-layout data; layouts whose
// data does not decode are left out.
std::vector<ResolvedLayout> resolve(LayoutSource& source, std::uint32_t keyboardType);
// ... decoded for the source's own keyboard type.
std::vector<ResolvedLayout> resolve(LayoutSource& source);

}  // namespace LayoutResolver
}  // namespace morvelt::layout
