#pragma once
// A login registration that does nothing: never registered, and registering or unregistering
// succeeds without an effect. Windows built for pictures and checks hold it, so building them
// never touches the user's autostart entries.

#include "MorveltApp/Core/Login/LoginItemService.h"

namespace morvelt::ui {

class InertLoginItem final : public app::LoginItemService {
 public:
  [[nodiscard]] app::LoginItemStatus currentStatus() const override { return app::LoginItemStatus::notRegistered; }
  [[nodiscard]] Result<Ok, Failure> registerItem() override { return Ok{}; }
  [[nodiscard]] Result<Ok, Failure> unregisterItem() override { return Ok{}; }
};

}  // namespace morvelt::ui
