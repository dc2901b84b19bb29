/*
 * Keeps a map from action to live chord in step with the registrar. Registering checks the map for
 * duplicates, asks the registrar, and records the returned token, which is needed later to release
 * the chord. Presses come back through the handler set in the constructor, as a number that is
 * turned into an action. Suspending leaves the map alone and is counted in a block shared with the
 * handles.
 */
#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string HotkeyCenter::Failure::message() const {
  switch (kind) {
    case Kind::duplicate:
      return l10n::localizedFormat(textDomain, "This chord is already assigned to: %@", {other.title()});
    case Kind::carbon:
      return l10n::localizedFormat(textDomain, "The system refused to register it (%lld)",
                                   {static_cast<long long>(status)});
  }
  return {};
}

HotkeyCenter::HotkeyCenter(HotkeyRegistrar& registrar, OnFire onFire)
    : registrar_(registrar),
      onFire_(std::move(onFire)),
      suspensions_(std::make_shared<Suspensions>(Suspensions{&registrar, 0})) {
  registrar_.setPressHandler([this](std::uint32_t carbonID) { fired(carbonID); });
}

// The handler captures this, so it is cleared first. Suspended chords are then resumed, and the
// null pointer makes handles dropped later only count down, without touching the registrar.
HotkeyCenter::~HotkeyCenter() {
  registrar_.setPressHandler(nullptr);
  if (suspensions_->count > 0) registrar_.setSuspended(false);
  suspensions_->registrar = nullptr;
}

std::optional<HotkeyCenter::Failure> HotkeyCenter::registerHotkey(HotkeyID id, HotkeyBinding binding) {
  for (const auto& [other, live] : live_) {
    if (other != id && live.binding == binding) return Failure::duplicate(other);
  }
  const auto old = live_.find(id);
  if (old != live_.end() && old->second.binding == binding) {
    // The same chord again: a fresh registration in place of the old one.
    unregister(id);
  }
  // A changed chord is registered while the old one is still held; both carry the same carbonID
  // and are told apart by their tokens.
  auto made = registrar_.registerHotkey(binding.keyCode, binding.carbonModifiers, id.carbonID());
  if (!made) return Failure::carbon(made.error().status);
  // The new chord is held: only now let go of the one it replaces.
  if (auto replaced = live_.find(id); replaced != live_.end()) {
    const HotkeyToken token = replaced->second.token;
    live_.erase(replaced);
    registrar_.unregister(token);
  }
  live_[id] = Live{binding, made.value()};
  return std::nullopt;
}

void HotkeyCenter::unregister(HotkeyID id) {
  const auto found = live_.find(id);
  if (found == live_.end()) return;
  // Copied out because the erase destroys the entry.
  const HotkeyToken token = found->second.token;
  live_.erase(found);
  registrar_.unregister(token);
}

// unregister takes the id by value, so the id outlives the map entry it came from.
void HotkeyCenter::unregisterAll() {
  while (!live_.empty()) unregister(live_.begin()->first);
}

std::map<HotkeyID, HotkeyCenter::Failure> HotkeyCenter::registerDefaults(
    const std::map<HotkeyID, HotkeyBinding>& chords, const std::set<HotkeyID>& only) {
  std::map<HotkeyID, Failure> failures;
  for (HotkeyID id : HotkeyID::allCases) {
    if (!only.contains(id) || id.isDynamic()) continue;
    const auto chosen = chords.find(id);
    const HotkeyBinding binding = chosen != chords.end() ? chosen->second : id.defaultBinding();
    // A failure does not stop the pass. When two actions want equal chords, the earlier in case
    // order, once registered, holds it and the later is reported as a duplicate.
    if (auto failure = registerHotkey(id, binding)) failures.emplace(id, *failure);
  }
  return failures;
}

std::optional<HotkeyCenter::Failure> HotkeyCenter::rebound(HotkeyID id, HotkeyBinding binding) {
  // The empty result reads as success, though nothing was registered.
  if (id.isDynamic()) return std::nullopt;
  return registerHotkey(id, binding);
}

std::optional<HotkeyBinding> HotkeyCenter::binding(HotkeyID id) const {
  const auto found = live_.find(id);
  if (found == live_.end()) return std::nullopt;
  return found->second.binding;
}

HotkeyBinding HotkeyCenter::shownBinding(HotkeyID id) const { return binding(id).value_or(id.defaultBinding()); }

std::map<HotkeyID, HotkeyBinding> HotkeyCenter::bindings() const {
  std::map<HotkeyID, HotkeyBinding> out;
  for (const auto& [id, live] : live_) out.emplace(id, live.binding);
  return out;
}

void HotkeyCenter::fired(std::uint32_t carbonID) {
  const auto id = HotkeyID::fromCarbonID(carbonID);
  if (id && onFire_) onFire_(*id);
}

Registration HotkeyCenter::suspend() {
  // Handles nest: with two out, the count goes 1, 2, 1, 0, and the registrar is told at the first
  // 1 and at the 0.
  if (suspensions_->count++ == 0) registrar_.setSuspended(true);
  return Registration([state = suspensions_] {
    if (--state->count == 0 && state->registrar != nullptr) state->registrar->setSuspended(false);
  });
}

}  // namespace morvelt::app
