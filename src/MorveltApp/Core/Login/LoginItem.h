#pragma once
// The four-state summary of the login registration, its user texts, and the switch that turns
// it on or off. Nothing is stored here: every answer reads the service anew.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "MorveltApp/Core/Login/LoginItemService.h"

namespace morvelt::app {

struct LoginItem {
  LoginItem() = delete;

  struct State {
    enum class Case : std::uint8_t { enabled, disabled, requiresApproval, failed };
    Case kind = Case::disabled;
    std::string reason;  // of `failed`: the description of what went wrong

    static State enabled() { return {Case::enabled, {}}; }
    static State disabled() { return {Case::disabled, {}}; }
    static State requiresApproval() { return {Case::requiresApproval, {}}; }
    static State failed(std::string reason) { return {Case::failed, std::move(reason)}; }

    // "starts at login", "does not start at login", the approval hint, or "failed: " + reason;
    // localised.
    [[nodiscard]] std::string message() const;
    // Whether the switch shows on: enabled, or registered and waiting for approval.
    [[nodiscard]] bool isOn() const noexcept { return kind == Case::enabled || kind == Case::requiresApproval; }

    friend bool operator==(const State&, const State&) = default;
  };

  // The state of the service's current status; an unknown status is `failed` with
  // "unknown state N".
  [[nodiscard]] static State state(const LoginItemService& service);
  // Registers (on) or unregisters (off); a failure becomes `failed` with its description,
  // otherwise the state read after the call.
  [[nodiscard]] static State set(bool on, LoginItemService& service);
};

// "enabled", "disabled", "requiresApproval", "failed".
[[nodiscard]] std::string_view caseName(LoginItem::State::Case kind) noexcept;

}  // namespace morvelt::app
