#pragma once
// The applications the user brought to the front lately, newest first: the per-application
// rules window offers them. The program's own id and the empty id never count.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::app {

class RecentApps {
 public:
  static constexpr std::size_t limit = 10;

  explicit RecentApps(std::string ownBundleID) : own_(std::move(ownBundleID)) {}

  // Moves the id to the front (inserting it when new) and keeps the newest ten.
  void activated(std::string_view bundleID);
  [[nodiscard]] const std::vector<std::string>& ids() const noexcept { return ids_; }

 private:
  std::string own_;
  std::vector<std::string> ids_;
};

}  // namespace morvelt::app
