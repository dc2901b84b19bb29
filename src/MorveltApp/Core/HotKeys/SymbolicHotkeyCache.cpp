/*
 * Answers matches from a stored reading of the desktop's shortcuts, renewing it on demand when it
 * is old or empty.
 */
#include "MorveltApp/Core/HotKeys/SymbolicHotkeyCache.h"

namespace morvelt::app {

void SymbolicHotkeyCache::refreshIfStale(std::chrono::nanoseconds maxAge) {
  const std::uint64_t now = clock_.uptimeNanoseconds();
  // At the default age, a reading 59 seconds old is kept and one of exactly 60 is replaced.
  if (lastRefresh_ && !entries_.empty() && now - *lastRefresh_ < static_cast<std::uint64_t>(maxAge.count())) return;
  entries_ = read_ ? read_() : std::vector<Entry>{};
  lastRefresh_ = now;
}

std::optional<SymbolicHotkeyCache::Entry> SymbolicHotkeyCache::match(const HotkeyBinding& binding) {
  refreshIfStale(ttl);
  const std::uint32_t wanted = normalise(binding.carbonModifiers);
  for (const Entry& e : entries_) {
    // Disabled shortcuts never match.
    if (e.enabled && e.keyCode == binding.keyCode && normalise(e.carbonModifiers) == wanted) return e;
  }
  return std::nullopt;
}

}  // namespace morvelt::app
