#include "MorveltApp/Core/Login/InMemoryLoginItem.h"

#include <utility>

namespace morvelt::app {

LoginItemStatus InMemoryLoginItem::currentStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

Result<Ok, LoginItemService::Failure> InMemoryLoginItem::registerItem() {
  std::lock_guard lock(mutex_);
  ++registerCalls_;
  if (auto failure = std::exchange(nextFailure_, std::nullopt)) return fail(std::move(*failure));
  status_ = registrationStatus_;
  return Ok{};
}

Result<Ok, LoginItemService::Failure> InMemoryLoginItem::unregisterItem() {
  std::lock_guard lock(mutex_);
  ++unregisterCalls_;
  if (auto failure = std::exchange(nextFailure_, std::nullopt)) return fail(std::move(*failure));
  status_ = LoginItemStatus::notRegistered;
  return Ok{};
}

void InMemoryLoginItem::setStatus(LoginItemStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void InMemoryLoginItem::setRegistrationStatus(LoginItemStatus status) {
  std::lock_guard lock(mutex_);
  registrationStatus_ = status;
}

void InMemoryLoginItem::failNextCall(Failure failure) {
  std::lock_guard lock(mutex_);
  nextFailure_ = std::move(failure);
}

int InMemoryLoginItem::registerCalls() const {
  std::lock_guard lock(mutex_);
  return registerCalls_;
}

int InMemoryLoginItem::unregisterCalls() const {
  std::lock_guard lock(mutex_);
  return unregisterCalls_;
}

}  // namespace morvelt::app
