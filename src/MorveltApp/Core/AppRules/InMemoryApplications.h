#pragma once
// Installed applications given by the caller, for tests and fixtures.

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
  [[nodiscard]] std::vector<InstalledApplication> all() override { return applications_; }

 private:
  const InstalledApplication* find(std::string_view id) const {
    for (const auto& application : applications_) {
      if (application.id == id) return &application;
    }
    return nullptr;
  }

  std::vector<InstalledApplication> applications_;
};

}  // namespace morvelt::app
