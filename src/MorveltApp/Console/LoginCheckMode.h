#pragma once
// "--login-check [on | off]": whether the program starts when the user logs in (its XDG
// autostart entry), and with "on" or "off" registering or unregistering it first.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Core/Login/LoginItem.h"
#include "MorveltApp/Core/Login/LoginItemService.h"

namespace morvelt::console {

struct LoginCheckEnvironment {
  std::shared_ptr<app::LoginItemService> service;
  std::filesystem::path program;          // the running executable
  std::optional<std::string> identifier;  // the application id
  std::string facility;                   // what holds the registration, named with its raw status

  // The user's autostart entry for the running program.
  static LoginCheckEnvironment system();
};

// "--login-check" with the arguments after the option; gives the exit status: 1 when the state
// is a failure, or a change asked for was refused or did not take.
int runLoginCheck(std::span<const std::string> arguments, ConsoleOutput& out, const LoginCheckEnvironment& environment);

namespace LoginCheck {
// The case name; a failure with its reason in double quotes: `failed("…")`.
[[nodiscard]] std::string textForm(const app::LoginItem::State& state);
}  // namespace LoginCheck

}  // namespace morvelt::console
