#pragma once
// The typed settings over a SettingsStore. Each value is stored as its JSON under a versioned
// key; nothing is cached, so every read sees the latest write of any holder of the store, and
// missing or undecodable values read as the setting's default. A value the setting cannot take
// (no JSON, the wrong type, a name of nothing) is logged once for each text its key holds
// ("settings.defaulted key=…"). Main thread.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "ClipCore/RetentionPolicy.h"
#include "LayoutCore/AggressivenessLevel.h"
#include "MorveltApp/Core/History/SearchEngine.h"
#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/Onboarding/ModuleChoice.h"
#include "MorveltApp/Core/Settings/SettingsStore.h"

namespace morvelt::app {

class Settings {
 public:
  struct Key {
    Key() = delete;
    static constexpr std::string_view level = "aggressiveness.v1";
    static constexpr std::string_view modules = "modules.v1";
    static constexpr std::string_view excludedLayouts = "layouts.v1";
    static constexpr std::string_view hotkeys = "hotkeys.v1";
    static constexpr std::string_view searchEngine = "search-engine.v1";
    static constexpr std::string_view liveCorrectionOptIn = "live-correction-opt-in.v1";
    static constexpr std::string_view declinedMove = "declined-move.v1";
    static constexpr std::string_view onboarding = "onboarding.v1";
    static constexpr std::string_view retention = "retention.v1";
  };

  // The keys that earlier use of the application leaves behind, in the order they are asked.
  static constexpr std::array<std::string_view, 6> priorStateKeys{
      Key::hotkeys, Key::level, Key::retention, Key::declinedMove, Key::modules, Key::excludedLayouts};

  // The display names an earlier form of the level setting stored, by level identifier; read only.
  static const std::array<std::pair<std::string_view, std::string_view>, 4>& legacyNames();

  // The application's ceiling: 90 days, 5000 items, 500 MiB, images 14 days, tombstones 30 days.
  static clip::RetentionPolicy standardRetentionCeiling() { return clip::RetentionPolicy{}; }

  Settings(std::shared_ptr<SettingsStore> store, layout::AggressivenessLevel defaultLevel,
           clip::RetentionPolicy retentionCeiling);

  // The stored level by identifier, else by its legacy display name, else the default level.
  [[nodiscard]] layout::AggressivenessLevel level() const;
  void setLevel(const layout::AggressivenessLevel& level);

  // Missing, undecodable and empty read as both; the empty choice is stored as both.
  [[nodiscard]] ModuleChoice modules() const;
  void setModules(ModuleChoice modules);

  // The input sources the user excluded from correction.
  [[nodiscard]] std::set<std::string> excludedLayouts() const;
  void setExcludedLayouts(const std::set<std::string>& layouts);

  // The user's own chords. A member whose name is no identifier, or whose chord does not
  // decode, is dropped on its own; the others stay.
  [[nodiscard]] std::map<HotkeyID, HotkeyBinding> hotkeyOverrides() const;
  void setHotkeyOverrides(const std::map<HotkeyID, HotkeyBinding>& overrides);
  // The override for an action, else its default chord.
  [[nodiscard]] HotkeyBinding binding(HotkeyID id) const;
  // Sets the override; nothing or the default chord removes it. The map is written either way.
  void setBinding(std::optional<HotkeyBinding> binding, HotkeyID id);

  [[nodiscard]] SearchEngine searchEngine() const;
  void setSearchEngine(SearchEngine engine);

  [[nodiscard]] bool liveCorrectionOptedIn() const;
  void setLiveCorrectionOptedIn(bool on);
  [[nodiscard]] bool declinedMoveToApplications() const;
  void setDeclinedMoveToApplications(bool declined);
  [[nodiscard]] bool onboardingCompleted() const;
  void setOnboardingCompleted(bool completed);

  // Clamped to the ceiling on read and on write; the tombstone lifetime is always the ceiling's.
  [[nodiscard]] clip::RetentionPolicy retention() const;
  void setRetention(const clip::RetentionPolicy& policy);
  [[nodiscard]] const clip::RetentionPolicy& retentionLimit() const noexcept { return retentionCeiling_; }

  // Whether the store holds anything, decodable or not, under a key of priorStateKeys.
  [[nodiscard]] bool hasPriorState() const;

  [[nodiscard]] const std::shared_ptr<SettingsStore>& store() const noexcept { return store_; }

 private:
  void write(std::string_view key, std::string json);

  std::shared_ptr<SettingsStore> store_;
  layout::AggressivenessLevel defaultLevel_;
  clip::RetentionPolicy retentionCeiling_;
};

}  // namespace morvelt::app
