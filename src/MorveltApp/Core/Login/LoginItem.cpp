#include "MorveltApp/Core/Login/LoginItem.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string LoginItem::State::message() const {
  switch (kind) {
    case Case::enabled: return l10n::localized(textDomain, "starts at login");
    case Case::disabled: return l10n::localized(textDomain, "does not start at login");
    case Case::requiresApproval:
      return l10n::localized(textDomain, "allow it in your desktop’s list of programs started at login");
    case Case::failed: return l10n::localizedFormat(textDomain, "failed: %@", {reason});
  }
  return {};
}

LoginItem::State LoginItem::state(const LoginItemService& service) {
  const LoginItemStatus status = service.currentStatus();
  switch (status) {
    case LoginItemStatus::notRegistered:
    case LoginItemStatus::notFound: return State::disabled();
    case LoginItemStatus::enabled: return State::enabled();
    case LoginItemStatus::requiresApproval: return State::requiresApproval();
  }
  return State::failed(l10n::localizedFormat(textDomain, "unknown state %lld",
                                             {static_cast<long long>(static_cast<std::int64_t>(status))}));
}

LoginItem::State LoginItem::set(bool on, LoginItemService& service) {
  const auto result = on ? service.registerItem() : service.unregisterItem();
  if (!result.ok()) return State::failed(result.error().describe());
  return state(service);
}

std::string_view caseName(LoginItem::State::Case kind) noexcept {
  switch (kind) {
    case LoginItem::State::Case::enabled: return "enabled";
    case LoginItem::State::Case::disabled: return "disabled";
    case LoginItem::State::Case::requiresApproval: return "requiresApproval";
    case LoginItem::State::Case::failed: return "failed";
  }
  return "?";
}

}  // namespace morvelt::app
