#pragma once
// Application icons in memory, for tests and console modes: the icons and names set, and a
// record of every icon asked for.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/Session/AppIcon.h"

namespace morvelt {

class InMemoryAppIcon final : public AppIcon {
 public:
  void setIcon(const std::string& appID, std::vector<std::uint8_t> png) {
    std::lock_guard lock(mutex_);
    icons_[appID] = std::move(png);
  }
  // The next `png` of `appID` gives nothing, as one not drawn in time: `stillComing` says so.
  void setLate(const std::string& appID) {
    std::lock_guard lock(mutex_);
    late_.insert(appID);
  }
  void setName(const std::string& appID, std::string name) {
    std::lock_guard lock(mutex_);
    names_[appID] = std::move(name);
  }

  [[nodiscard]] std::optional<std::vector<std::uint8_t>> png(std::string_view appID) override {
    std::lock_guard lock(mutex_);
    requests_.emplace_back(appID);
    if (!isSafeIdentifier(appID)) return std::nullopt;
    if (late_.erase(std::string(appID)) > 0) {
      stillComing_.emplace(appID);
      return std::nullopt;
    }
    stillComing_.erase(std::string(appID));
    const auto found = icons_.find(std::string(appID));
    if (found == icons_.end()) return std::nullopt;
    return found->second;
  }
  [[nodiscard]] bool stillComing(std::string_view appID) override {
    std::lock_guard lock(mutex_);
    return stillComing_.contains(std::string(appID));
  }
  [[nodiscard]] std::optional<std::string> name(std::string_view appID) override {
    std::lock_guard lock(mutex_);
    if (!isSafeIdentifier(appID)) return std::nullopt;
    const auto found = names_.find(std::string(appID));
    if (found == names_.end()) return std::nullopt;
    return found->second;
  }

  // Every id whose icon was asked for, in order.
  [[nodiscard]] std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::uint8_t>> icons_;
  std::map<std::string, std::string> names_;
  std::vector<std::string> requests_;
  std::set<std::string> late_;
  std::set<std::string> stillComing_;
};

}  // namespace morvelt
