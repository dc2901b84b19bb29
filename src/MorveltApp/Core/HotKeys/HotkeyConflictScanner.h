#pragma once
// Whether a chord can work for an action, as an ordered list of conflicts (empty: free). The
// settings and first-run windows rescan every action's chord whenever one changes and show the
// first conflict of each; the recorder applies the same validity rule. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyConflict.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/HotKeys/SymbolicHotkeyCache.h"
#include "Platform/Keyboard/HotkeyRegistrar.h"

namespace morvelt::app {

class HotkeyConflictScanner final {
 public:
  HotkeyConflictScanner() = delete;

  // The status of a probe that found the chord held by another application.
  static constexpr std::int32_t alreadyInUse = CarbonFailure::alreadyInUse;

  // Tries to take a chord exclusively for a moment: 0 when free, alreadyInUse when held.
  using Probe = std::function<std::int32_t(const HotkeyBinding&)>;

  // Why the chord cannot be a global chord, judged on its four modifier bits; nothing when valid.
  [[nodiscard]] static std::optional<HotkeyConflict::InvalidReason> validate(const HotkeyBinding& binding);

  // The conflicts of `binding` for the action `ignoring` (the action whose chord is judged),
  // given every action's current chord (`ours`): invalid alone; else every other action that
  // has the chord (and nothing more); else the desktop's shortcut and the probe's holder, the
  // probe skipped for the action's own current chord.
  [[nodiscard]] static std::vector<HotkeyConflict> scan(const HotkeyBinding& binding,
                                                        const std::map<HotkeyID, HotkeyBinding>& ours,
                                                        std::optional<HotkeyID> ignoring, SymbolicHotkeyCache& symbolic,
                                                        const Probe& probe);

  // The registrar's exclusive probe.
  [[nodiscard]] static Probe exclusiveProbe(HotkeyRegistrar& registrar);

  // What the desktop calls a shortcut, when it says.
  [[nodiscard]] static std::optional<std::string> name(const SymbolicHotkeyCache::Entry& entry);
};

}  // namespace morvelt::app
