#pragma once
// The desktop's own shortcuts, read at most once a minute: rescanning the seven chords reads
// them once. A reading that found nothing is tried again on the next match. Main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "Platform/Base/Clock.h"
#include "Platform/Keyboard/SystemShortcutSource.h"

namespace morvelt::app {

class SymbolicHotkeyCache {
 public:
  using Entry = SystemShortcut;
  using Reader = std::function<std::vector<Entry>()>;

  // The function-key bit of a shortcut's modifier mask; it survives normalising, so a shortcut
  // that needs it never matches a recorded chord.
  static constexpr std::uint32_t fnBit = 0x20000;
  static constexpr std::chrono::seconds ttl{60};

  // `clock` is the monotonic clock the age of a reading is measured on.
  SymbolicHotkeyCache(Reader read, const Clock& clock) : read_(std::move(read)), clock_(clock) {}
  // Reads the given source.
  SymbolicHotkeyCache(SystemShortcutSource& source, const Clock& clock)
      : SymbolicHotkeyCache([&source] { return source.shortcuts(); }, clock) {}

  // Reads again unless the last reading is younger than `maxAge` and found something.
  void refreshIfStale(std::chrono::nanoseconds maxAge = ttl);
  // The first enabled shortcut with the chord's key and the same modifiers (normalised);
  // refreshes first.
  [[nodiscard]] std::optional<Entry> match(const HotkeyBinding& binding);

  // The four modifiers and the function-key bit of a mask.
  [[nodiscard]] static constexpr std::uint32_t normalise(std::uint32_t mask) noexcept {
    return mask & (HotkeyBinding::modifierMask | fnBit);
  }

  [[nodiscard]] const std::vector<Entry>& entries() const noexcept { return entries_; }
  // When the last reading was made (uptime nanoseconds), or nothing before the first.
  [[nodiscard]] std::optional<std::uint64_t> lastRefresh() const noexcept { return lastRefresh_; }

 private:
  Reader read_;
  const Clock& clock_;
  std::vector<Entry> entries_;
  std::optional<std::uint64_t> lastRefresh_;
};

}  // namespace morvelt::app
