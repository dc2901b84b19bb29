#include "Platform/Keyboard/InMemoryHotkeyRegistrar.h"

#include <algorithm>

namespace morvelt {

Result<HotkeyToken, CarbonFailure> InMemoryHotkeyRegistrar::registerHotkey(std::uint16_t keyCode,
                                                                           std::uint32_t carbonModifiers,
                                                                           std::uint32_t carbonID) {
  ++registerCalls_;
  const Chord chord{keyCode, carbonModifiers};
  if (auto refusal = refusals_.find(chord); refusal != refusals_.end()) {
    const std::int32_t status = refusal->second;
    refusals_.erase(refusal);
    return fail(CarbonFailure{status});
  }
  if (elsewhere_.contains(chord)) return fail(CarbonFailure{CarbonFailure::alreadyInUse});
  const std::uint64_t reference = nextReference_++;
  live_[reference] = Registered{keyCode, carbonModifiers, carbonID};
  return HotkeyToken{reference};
}

void InMemoryHotkeyRegistrar::unregister(const HotkeyToken& token) {
  ++unregisterCalls_;
  live_.erase(token.reference);
}

std::int32_t InMemoryHotkeyRegistrar::probe(std::uint16_t keyCode, std::uint32_t carbonModifiers) {
  ++probeCalls_;
  const Chord chord{keyCode, carbonModifiers};
  const bool ours = std::any_of(live_.begin(), live_.end(), [&](const auto& entry) {
    return entry.second.keyCode == keyCode && entry.second.carbonModifiers == carbonModifiers;
  });
  return ours || elsewhere_.contains(chord) ? CarbonFailure::alreadyInUse : 0;
}

void InMemoryHotkeyRegistrar::holdElsewhere(std::uint16_t keyCode, std::uint32_t carbonModifiers) {
  elsewhere_.insert({keyCode, carbonModifiers});
}

void InMemoryHotkeyRegistrar::releaseElsewhere(std::uint16_t keyCode, std::uint32_t carbonModifiers) {
  elsewhere_.erase({keyCode, carbonModifiers});
}

void InMemoryHotkeyRegistrar::refuseNext(std::uint16_t keyCode, std::uint32_t carbonModifiers, std::int32_t status) {
  refusals_[{keyCode, carbonModifiers}] = status;
}

bool InMemoryHotkeyRegistrar::press(std::uint16_t keyCode, std::uint32_t carbonModifiers) {
  if (suspended_) return false;
  for (const auto& [reference, r] : live_) {
    if (r.keyCode == keyCode && r.carbonModifiers == carbonModifiers) {
      if (handler_) handler_(r.carbonID);
      return static_cast<bool>(handler_);
    }
  }
  return false;
}

std::vector<InMemoryHotkeyRegistrar::Registered> InMemoryHotkeyRegistrar::registered() const {
  std::vector<Registered> out;
  for (const auto& [reference, r] : live_) out.push_back(r);
  return out;
}

}  // namespace morvelt
