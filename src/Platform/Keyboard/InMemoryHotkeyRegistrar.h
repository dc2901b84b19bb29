#pragma once
// Global chords in memory, for tests and console modes: records what is registered, refuses
// what the test says another application holds, and presses chords on request.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Platform/Keyboard/HotkeyRegistrar.h"

namespace morvelt {

class InMemoryHotkeyRegistrar final : public HotkeyRegistrar {
 public:
  struct Registered {
    std::uint16_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;
    std::uint32_t carbonID = 0;
    friend constexpr bool operator==(const Registered&, const Registered&) = default;
  };

  Result<HotkeyToken, CarbonFailure> registerHotkey(std::uint16_t keyCode, std::uint32_t carbonModifiers,
                                                    std::uint32_t carbonID) override;
  void unregister(const HotkeyToken& token) override;
  [[nodiscard]] std::int32_t probe(std::uint16_t keyCode, std::uint32_t carbonModifiers) override;
  void setPressHandler(PressHandler handler) override { handler_ = std::move(handler); }
  void setSuspended(bool suspended) override { suspended_ = suspended; }

  // Scripting: another application holds the chord from now on (registering it fails with
  // alreadyInUse, probing it answers alreadyInUse); `release` lets it go again.
  void holdElsewhere(std::uint16_t keyCode, std::uint32_t carbonModifiers);
  void releaseElsewhere(std::uint16_t keyCode, std::uint32_t carbonModifiers);
  // The next registration of the chord fails with this status.
  void refuseNext(std::uint16_t keyCode, std::uint32_t carbonModifiers, std::int32_t status);
  // The user presses the chord: the handler gets its number when it is registered and the
  // registrar is not suspended; whether it fired.
  bool press(std::uint16_t keyCode, std::uint32_t carbonModifiers);

  // The live registrations in the order they were made.
  [[nodiscard]] std::vector<Registered> registered() const;
  [[nodiscard]] bool suspended() const noexcept { return suspended_; }
  [[nodiscard]] int registerCalls() const noexcept { return registerCalls_; }
  [[nodiscard]] int unregisterCalls() const noexcept { return unregisterCalls_; }
  [[nodiscard]] int probeCalls() const noexcept { return probeCalls_; }

 private:
  using Chord = std::pair<std::uint16_t, std::uint32_t>;

  std::map<std::uint64_t, Registered> live_;
  std::set<Chord> elsewhere_;
  std::map<Chord, std::int32_t> refusals_;
  PressHandler handler_;
  std::uint64_t nextReference_ = 1;
  bool suspended_ = false;
  int registerCalls_ = 0;
  int unregisterCalls_ = 0;
  int probeCalls_ = 0;
};

}  // namespace morvelt
