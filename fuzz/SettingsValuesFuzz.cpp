// The settings values read back from the user's settings file, from any text: the correction
// level ("aggressiveness.v1") and the retention limits ("retention.v1") as the engines read
// them, and every key of the settings model. A value that reads writes back to a text that
// reads as the same value.

#include <nlohmann/json.hpp>

#include "ClipCore/RetentionPolicy.h"
#include "FuzzInput.h"
#include "LayoutCore/AggressivenessLevel.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Core/Settings/Settings.h"

using namespace morvelt;

namespace {

// Every key of the settings model holding the text: each property reads (as its value or its
// default) and what it reads writes back as itself.
void readEveryKey(std::string_view text) {
  using namespace morvelt::app;
  auto store = std::make_shared<InMemorySettings>();
  for (const char* key : {"aggressiveness.v1", "modules.v1", "layouts.v1", "hotkeys.v1", "search-engine.v1",
                          "live-correction-opt-in.v1", "declined-move.v1", "onboarding.v1", "retention.v1"}) {
    store->set(std::string(text), key);
  }
  Settings settings(store, layout::AggressivenessLevel::balanced(), Settings::standardRetentionCeiling());
  const auto level = settings.level();
  const auto modules = settings.modules();
  const auto layouts = settings.excludedLayouts();
  const auto chords = settings.hotkeyOverrides();
  const auto engine = settings.searchEngine();
  const auto retention = settings.retention();
  (void)settings.liveCorrectionOptedIn();
  (void)settings.onboardingCompleted();
  (void)settings.hasPriorState();
  settings.setLevel(level);
  settings.setModules(modules);
  settings.setExcludedLayouts(layouts);
  settings.setHotkeyOverrides(chords);
  settings.setSearchEngine(engine);
  settings.setRetention(retention);
  fuzz::require(settings.level().id == level.id, "the level reads back as itself");
  fuzz::require(settings.modules() == modules, "the modules read back as themselves");
  fuzz::require(settings.excludedLayouts() == layouts, "the layouts read back as themselves");
  fuzz::require(settings.hotkeyOverrides() == chords, "the chords read back as themselves");
  fuzz::require(settings.searchEngine() == engine, "the search engine reads back as itself");
  fuzz::require(settings.retention() == retention, "the retention limits read back as themselves");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  readEveryKey(text);
  if (const auto level = layout::AggressivenessLevel::fromJsonText(text)) {
    const auto again = layout::AggressivenessLevel::fromJsonText(level->toJsonText());
    fuzz::require(again.has_value() && *again == *level, "a level reads back as itself");
    (void)level->title();
  }
  const auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return 0;
  try {
    const auto policy = parsed.get<clip::RetentionPolicy>();
    (void)policy.clamped(clip::RetentionPolicy());
    (void)clip::RetentionPolicy::cutoff(1'700'000'000'000, policy.maxAgeDays);
    const nlohmann::json written = policy;
    fuzz::require(written.get<clip::RetentionPolicy>() == policy, "retention limits read back as themselves");
  } catch (const nlohmann::json::exception&) {
    // Not retention limits: the settings keep their defaults.
  }
  return 0;
}
