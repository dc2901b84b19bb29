#include "MorveltApp/Console/LoginCheckMode.h"

#include "MorveltApp/Core/Login/XdgAutostartLoginItem.h"
#include "Platform/Base/Paths.h"

namespace morvelt::console {

using app::LoginItem;

namespace {

constexpr int kRan = exitCode(ConsoleStatus::ranToEnd);
constexpr int kFailed = exitCode(ConsoleStatus::failed);

// The application id: the autostart entry's name without ".desktop".
std::string applicationID() {
  std::string_view name = app::XdgAutostartLoginItem::fileName;
  name.remove_suffix(std::string_view(".desktop").size());
  return std::string(name);
}

std::string stateLine(const LoginItem::State& state) {
  return "стан: " + LoginCheck::textForm(state) + " · " + state.message();
}

}  // namespace

LoginCheckEnvironment LoginCheckEnvironment::system() {
  return LoginCheckEnvironment{std::make_shared<app::XdgAutostartLoginItem>(), paths::programPath(), applicationID(),
                               "XDG autostart"};
}

namespace LoginCheck {

std::string textForm(const LoginItem::State& state) {
  std::string text(app::caseName(state.kind));
  if (state.kind == LoginItem::State::Case::failed) text += "(\"" + state.reason + "\")";
  return text;
}

}  // namespace LoginCheck

int runLoginCheck(std::span<const std::string> arguments, ConsoleOutput& out,
                  const LoginCheckEnvironment& environment) {
  app::LoginItemService& service = *environment.service;
  out.line("програма: " + environment.program.string());
  out.line("ідентифікатор: " + environment.identifier.value_or("—"));
  const LoginItem::State before = LoginItem::state(service);
  out.line(stateLine(before) + "  [" + environment.facility + ": " +
           std::to_string(static_cast<std::int64_t>(service.currentStatus())) + "]");

  const std::string wanted = arguments.empty() ? std::string() : arguments.front();
  if (wanted != "on" && wanted != "off") {
    out.line("\n(нічого не змінював; «on» або «off» щоб перемкнути)");
    return before.kind == LoginItem::State::Case::failed ? kFailed : kRan;
  }
  const bool on = wanted == "on";
  out.line(on ? "\nреєструю…" : "\nзнімаю реєстрацію…");
  const LoginItem::State after = LoginItem::set(on, service);
  out.line(stateLine(after));
  // A refused change, or one the desktop did not take, is no success.
  return after.kind != LoginItem::State::Case::failed && after.isOn() == on ? kRan : kFailed;
}

}  // namespace morvelt::console
