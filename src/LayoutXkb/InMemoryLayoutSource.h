#pragma once
// A layout source held in memory, for tests and the console modes: installed layouts, the
// current layout and the keyboard type are whatever they were last set to.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LayoutCore/LayoutSource.h"
#include "LayoutCore/LayoutTable.h"
#include "LayoutXkb/XkbLayoutName.h"
#include "Platform/Keyboard/KeyboardType.h"

namespace morvelt::xkb {

class InMemoryLayoutSource final : public layout::LayoutSource {
 public:
  explicit InMemoryLayoutSource(std::vector<layout::InstalledLayout> layouts = {},
                                std::optional<std::string> current = std::nullopt,
                                std::uint32_t keyboardType = keyboard::isoKeyboardType);

  // An installed layout carrying a table's key map under the table's identifier.
  static layout::InstalledLayout installed(const layout::LayoutTable& table, bool enabled = true,
                                           std::string localizedName = {});

  void setLayouts(std::vector<layout::InstalledLayout> layouts);
  void setCurrent(std::optional<std::string> sourceID);
  void setKeyboardType(std::uint32_t keyboardType);
  // How often the installed layouts were asked for.
  [[nodiscard]] std::size_t installedQueries() const noexcept { return installedQueries_.load(); }

  [[nodiscard]] std::vector<layout::InstalledLayout> installedKeyboardLayouts() override;
  [[nodiscard]] std::optional<std::string> currentKeyboardLayoutSourceID() override;
  [[nodiscard]] std::uint32_t currentKeyboardType() override;

 private:
  mutable std::mutex mutex_;
  std::vector<layout::InstalledLayout> layouts_;
  std::optional<std::string> current_;
  std::uint32_t keyboardType_;
  std::atomic<std::size_t> installedQueries_{0};
};

}  // namespace morvelt::xkb
