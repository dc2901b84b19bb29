#pragma once
// Installed applications given by the caller, for tests and fixtures.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/AppRules/InstalledApplications.h"

namespace morvelt::app {

class InMemoryApplications final : public InstalledApplications {
 public:
  explicit InMemoryApplications(std::vector<InstalledApplication> applications = {})
      : applications_(std::move(applications)) {}

  [[nodiscard]] bool isInstalled(std::string_view id) override { return find(id) != nullptr; }
  [[nodiscard]] std::optional<std::string> name(std::string_view id) override {
    const auto* application = find(id);
    if (!application) return std::nullopt;
    return application->name;
  }
  [[nodiscard]] std::vector<InstalledApplication> all() override {
    std::vector<InstalledApplication> listed;
    for (const auto& application : applications_) {
      if (application.listed) listed.push_back(application);
    }
    return listed;
  }
  [[nodiscard]] std::optional<InstalledApplication> application(std::string_view id) override {
    const auto* found = find(id);
    if (!found) return std::nullopt;
    return *found;
  }

 private:
  const InstalledApplication* find(std::string_view id) const {
    for (const auto& application : applications_) {
      if (application.id == id || (!application.windowClass.empty() && application.windowClass == id)) {
        return &application;
      }
    }
    return nullptr;
  }

  std::vector<InstalledApplication> applications_;
};

}  // namespace morvelt::app
