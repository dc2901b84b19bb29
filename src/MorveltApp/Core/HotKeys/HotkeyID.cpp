/*
 * Holds the fixed tables that tie each action to its stored name, its registration number, its
 * title and its default chord. The two lookups from outside values walk allCases and compare with
 * what the forward tables return, so each table is written once and the directions cannot drift
 * apart. JSON goes through the same raw names. A new action needs a row in each switch and a place
 * in allCases, or the lookups will not find it.
 */
#include "MorveltApp/Core/HotKeys/HotkeyID.h"

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::optional<HotkeyID> HotkeyID::fromRaw(std::string_view raw) noexcept {
  for (HotkeyID id : allCases) {
    if (id.rawValue() == raw) return id;
  }
  return std::nullopt;
}

// Turns the number of a pressed chord back into its action: 7 gives pasteNext, while 0 or 8 gives
// nothing.
std::optional<HotkeyID> HotkeyID::fromCarbonID(std::uint32_t carbonID) noexcept {
  for (HotkeyID id : allCases) {
    if (id.carbonID() == carbonID) return id;
  }
  return std::nullopt;
}

std::set<HotkeyID> HotkeyID::forModules(ModuleChoice modules) {
  // transform is in the set even when no module is chosen.
  std::set<HotkeyID> ids{transform};
  if (modules.contains(ModuleChoice::layout)) ids.insert({correct, convertAll, undoCorrection, neverCorrectWord});
  if (modules.contains(ModuleChoice::clipboard)) ids.insert({clipboardPanel, pasteNext});
  return ids;
}

// These strings are the stored form, so renaming one makes values saved under the old name fail to
// decode. Hashing, logging and the order of reported conflicts use them too.
std::string_view HotkeyID::rawValue() const noexcept {
  switch (value) {
    case Case::clipboardPanel: return "clipboardPanel";
    case Case::pasteNext: return "pasteNext";
    case Case::correct: return "correct";
    case Case::convertAll: return "convertAll";
    case Case::transform: return "transform";
    case Case::undoCorrection: return "undoCorrection";
    case Case::neverCorrectWord: return "neverCorrectWord";
  }
  return "";
}

std::string HotkeyID::title() const {
  switch (value) {
    case Case::clipboardPanel: return l10n::localized(textDomain, "Show clipboard history");
    case Case::pasteNext: return l10n::localized(textDomain, "Paste the next in the queue");
    case Case::correct: return l10n::localized(textDomain, "Correct the layout");
    case Case::convertAll: return l10n::localized(textDomain, "Convert the whole selection");
    case Case::transform: return l10n::localized(textDomain, "Transform the text");
    case Case::undoCorrection: return l10n::localized(textDomain, "Undo the correction");
    case Case::neverCorrectWord: return l10n::localized(textDomain, "Never correct this word");
  }
  return {};
}

// The numbers do not follow case order and must stay distinct: the reverse lookup returns the
// first match in allCases, so a shared number would fire the earlier action.
std::uint32_t HotkeyID::carbonID() const noexcept {
  switch (value) {
    case Case::clipboardPanel: return 3;
    case Case::pasteNext: return 7;
    case Case::correct: return 1;
    case Case::convertAll: return 6;
    case Case::transform: return 5;
    case Case::undoCorrection: return 2;
    case Case::neverCorrectWord: return 4;
  }
  // No action uses 0, so it never maps back to one.
  return 0;
}

// Key codes name positions, not letters. The seven chords differ from each other; key 9 appears
// twice, but with different modifiers. A repeated pair would make two actions conflict by default.
HotkeyBinding HotkeyID::defaultBinding() const noexcept {
  constexpr std::uint32_t controlOption = HotkeyBinding::control | HotkeyBinding::option;  // 0x1800
  switch (value) {
    case Case::clipboardPanel: return {9, HotkeyBinding::shift | HotkeyBinding::command};  // ⇧⌘V
    case Case::pasteNext: return {9, controlOption};                                       // ⌃⌥V
    case Case::correct: return {40, controlOption};                                        // ⌃⌥K
    case Case::convertAll: return {37, controlOption};                                     // ⌃⌥L
    case Case::transform: return {17, controlOption};                                      // ⌃⌥T
    case Case::undoCorrection: return {6, controlOption};                                  // ⌃⌥Z
    case Case::neverCorrectWord: return {14, controlOption};                               // ⌃⌥E
  }
  return {};
}

void to_json(nlohmann::json& j, HotkeyID id) { j = std::string(id.rawValue()); }

// Assigns only after both checks pass, so a failed decode leaves the target as it was.
void from_json(const nlohmann::json& j, HotkeyID& id) {
  if (!j.is_string()) throw nlohmann::json::type_error::create(302, "a hot-key identifier must be a string", &j);
  const auto found = HotkeyID::fromRaw(j.get_ref<const std::string&>());
  if (!found) throw nlohmann::json::out_of_range::create(406, "not a hot-key identifier", &j);
  id = *found;
}

}  // namespace morvelt::app
