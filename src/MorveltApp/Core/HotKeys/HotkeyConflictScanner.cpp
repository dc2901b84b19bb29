/*
 * Judges a chord in stages, cheapest first: its modifier bits, then our own actions, then the
 * desktop's shortcuts, and last a live probe of other applications. An invalid chord or one of our
 * own ends the scan early, so neither the shortcut cache nor the probe is touched for it. Order in
 * the result matters, since callers may show the first conflict alone.
 */
#include "MorveltApp/Core/HotKeys/HotkeyConflictScanner.h"

#include <algorithm>

namespace morvelt::app {

std::optional<HotkeyConflict::InvalidReason> HotkeyConflictScanner::validate(const HotkeyBinding& binding) {
  // Other bits are dropped first, so 0x20200 (Shift plus the function-key bit) still counts as
  // Shift alone.
  const std::uint32_t mods = binding.carbonModifiers & HotkeyBinding::modifierMask;
  if (mods == 0) return HotkeyConflict::InvalidReason::noModifier;
  if (mods == HotkeyBinding::shift) return HotkeyConflict::InvalidReason::shiftOnly;
  return std::nullopt;
}

std::vector<HotkeyConflict> HotkeyConflictScanner::scan(const HotkeyBinding& binding,
                                                        const std::map<HotkeyID, HotkeyBinding>& ours,
                                                        std::optional<HotkeyID> ignoring, SymbolicHotkeyCache& symbolic,
                                                        const Probe& probe) {
  // True when the judged action already has this very chord; a probe could then meet our own
  // registration and blame another application.
  bool ownChord = false;
  if (ignoring) {
    const auto own = ours.find(*ignoring);
    ownChord = own != ours.end() && own->second == binding;
  }
  if (auto reason = validate(binding)) return {HotkeyConflict::invalid(*reason)};

  std::vector<HotkeyConflict> conflicts;
  // The map runs in case order; sorting by raw name reports correct before pasteNext.
  std::vector<std::pair<HotkeyID, HotkeyBinding>> byName(ours.begin(), ours.end());
  std::sort(byName.begin(), byName.end(),
            [](const auto& a, const auto& b) { return a.first.rawValue() < b.first.rawValue(); });
  for (const auto& [id, chord] : byName) {
    // With no action to ignore, every owner of the chord is reported.
    if (chord == binding && id != ignoring) conflicts.push_back(HotkeyConflict::reservedByMorvelt(id));
  }
  if (!conflicts.empty()) return conflicts;

  if (auto entry = symbolic.match(binding)) conflicts.push_back(HotkeyConflict::systemSymbolic(name(*entry)));
  // Any status but alreadyInUse, failures included, adds no conflict.
  if (!ownChord && probe && probe(binding) == alreadyInUse) {
    conflicts.push_back(HotkeyConflict::carbonExclusiveHolder());
  }
  return conflicts;
}

HotkeyConflictScanner::Probe HotkeyConflictScanner::exclusiveProbe(HotkeyRegistrar& registrar) {
  // Holds the registrar by reference, so it must outlive the probe.
  return [&registrar](const HotkeyBinding& b) { return registrar.probe(b.keyCode, b.carbonModifiers); };
}

std::optional<std::string> HotkeyConflictScanner::name(const SymbolicHotkeyCache::Entry& entry) {
  if (entry.name.empty()) return std::nullopt;
  return entry.name;
}

}  // namespace morvelt::app
