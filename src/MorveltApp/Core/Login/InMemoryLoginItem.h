#pragma once
// A login registration held in memory: for tests and the console checks, which must not change
// the user's autostart entries. Safe from any thread.

#include <mutex>
#include <optional>

#include "MorveltApp/Core/Login/LoginItemService.h"

namespace morvelt::app {

class InMemoryLoginItem final : public LoginItemService {
 public:
  explicit InMemoryLoginItem(LoginItemStatus status = LoginItemStatus::notRegistered) : status_(status) {}

  [[nodiscard]] LoginItemStatus currentStatus() const override;
  // Moves to the registration status (enabled unless told otherwise), or fails once as told.
  [[nodiscard]] Result<Ok, Failure> registerItem() override;
  // Moves to notRegistered, or fails once as told.
  [[nodiscard]] Result<Ok, Failure> unregisterItem() override;

  void setStatus(LoginItemStatus status);
  // The status a registration leads to (requiresApproval to play a desktop that asks).
  void setRegistrationStatus(LoginItemStatus status);
  // The next register or unregister call fails with this.
  void failNextCall(Failure failure);

  [[nodiscard]] int registerCalls() const;
  [[nodiscard]] int unregisterCalls() const;

 private:
  mutable std::mutex mutex_;
  LoginItemStatus status_;
  LoginItemStatus registrationStatus_ = LoginItemStatus::enabled;
  std::optional<Failure> nextFailure_;
  int registerCalls_ = 0;
  int unregisterCalls_ = 0;
};

}  // namespace morvelt::app
