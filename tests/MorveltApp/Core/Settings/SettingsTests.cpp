/*
 * Checks how Settings turns stored JSON text into typed values and back, over a store held in
 * memory. Most tests put raw text under a key, read it through a getter, then call the setter and
 * compare the text it leaves. Unusable text gives a default and no error, but how much is lost
 * differs: a bad chord costs itself, while a bad list or retention policy is dropped whole. One
 * test also follows the log line such a fallback writes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Core/Settings/Settings.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace morvelt::app {
namespace {

using layout::AggressivenessLevel;
using Key = Settings::Key;

class SettingsTest : public ::testing::Test {
 protected:
  // Stores the JSON text under a key, as another holder of the store would.
  void put(std::string_view key, std::string json) { store_->set(std::move(json), key); }
  [[nodiscard]] std::optional<std::string> stored(std::string_view key) const { return store_->data(key); }

  // Declared before `settings_`, which is built from it: members are initialised in the order of
  // declaration, so swapping the two would hand over an empty pointer.
  std::shared_ptr<InMemorySettings> store_ = std::make_shared<InMemorySettings>();
  Settings settings_{store_, AggressivenessLevel::balanced(), Settings::standardRetentionCeiling()};
};

TEST_F(SettingsTest, TheLevelReadsByIdentifierThenByLegacyName) {
  struct Row {
    std::optional<std::string> json;
    std::string_view level;
  };
  // Identifiers and the older Ukrainian names match exactly, so "Eager" with a capital falls back
  // to balanced. So do a missing key, an object and text that is not JSON.
  const Row rows[] = {
      {std::nullopt, "balanced"},         {R"("eager")", "eager"},           {R"("manual")", "manual"},
      {R"("Збалансований")", "balanced"}, {R"("Наполегливий")", "eager"},    {R"("Обережний")", "cautious"},
      {R"("Eager")", "balanced"},         {R"({"id":"eager"})", "balanced"}, {R"(not json)", "balanced"},
  };
  for (const auto& row : rows) {
    store_->set(row.json, Key::level);
    EXPECT_EQ(settings_.level().id, row.level) << row.json.value_or("(missing)");
    // A legacy name therefore stays in the store until a level is set, and then the identifier
    // replaces it.
    EXPECT_EQ(stored(Key::level), row.json) << "a read never rewrites the stored text";
  }
  settings_.setLevel(AggressivenessLevel::cautious());
  EXPECT_EQ(stored(Key::level), R"("cautious")");
  EXPECT_EQ(settings_.level(), AggressivenessLevel::cautious());
}

TEST_F(SettingsTest, ModulesReadEmptyAndUnreadableAsBoth) {
  struct Row {
    std::optional<std::string> json;
    std::int64_t raw;
  };
  // 1 is layout, 2 is clipboard and 3 is both. 0 would mean no module at all and reads as 3. The
  // string "2" is refused, but 2.0 is taken because it is a whole number.
  const Row rows[] = {{std::nullopt, 3}, {"0", 3}, {"1", 1}, {"2", 2}, {"\"2\"", 3}, {"true", 3}, {"2.0", 2}};
  for (const auto& row : rows) {
    store_->set(row.json, Key::modules);
    EXPECT_EQ(settings_.modules().rawValue, row.raw) << row.json.value_or("(missing)");
  }
  // The setter applies the same rule as the reader: an empty choice is stored as 3, not 0.
  settings_.setModules(ModuleChoice());
  EXPECT_EQ(stored(Key::modules), "3");
  settings_.setModules(ModuleChoice::clipboard);
  EXPECT_EQ(stored(Key::modules), "2");
}

TEST_F(SettingsTest, OneUnreadableChordDropsOnlyItself) {
  // Unknown names are dropped; a member that does not decode is dropped on its own, so the
  // user's other chords survive it and the next save.
  put(Key::hotkeys, R"({"correct":{"keyCode":40,"carbonModifiers":768},"paste":{"keyCode":9,"carbonModifiers":256}})");
  // The paste chord is well formed and is dropped for its name alone.
  EXPECT_EQ(settings_.hotkeyOverrides(), (std::map<HotkeyID, HotkeyBinding>{{HotkeyID::correct, {40, 768}}}));

  put(Key::hotkeys, R"({"correct":{"keyCode":40,"carbonModifiers":768},"transform":{"keyCode":17}})");
  EXPECT_EQ(settings_.hotkeyOverrides(), (std::map<HotkeyID, HotkeyBinding>{{HotkeyID::correct, {40, 768}}}));
  // A save starts from the overrides that could be read, so the good chord is written again next
  // to the new one.
  settings_.setBinding(HotkeyBinding(14, 0x300), HotkeyID::neverCorrectWord);
  EXPECT_EQ(
      settings_.hotkeyOverrides(),
      (std::map<HotkeyID, HotkeyBinding>{{HotkeyID::correct, {40, 768}}, {HotkeyID::neverCorrectWord, {14, 0x300}}}));

  // When the whole value is not an object there is nothing to pick from, and no override remains.
  for (const char* json : {"[]", "\"x\"", "{broken"}) {
    put(Key::hotkeys, json);
    EXPECT_TRUE(settings_.hotkeyOverrides().empty()) << json;
  }
}

TEST_F(SettingsTest, TheDefaultChordOrNothingRemovesAnOverride) {
  settings_.setBinding(HotkeyBinding(40, 0x300), HotkeyID::correct);
  EXPECT_EQ(settings_.binding(HotkeyID::correct), HotkeyBinding(40, 0x300));
  EXPECT_EQ(settings_.binding(HotkeyID::pasteNext), HotkeyID(HotkeyID::pasteNext).defaultBinding());
  EXPECT_EQ(nlohmann::json::parse(*stored(Key::hotkeys)),
            nlohmann::json::parse(R"({"correct":{"keyCode":40,"carbonModifiers":768}})"));

  // Choosing the default chord removes the override instead of storing a copy. The key itself
  // stays, with an empty object.
  settings_.setBinding(HotkeyID(HotkeyID::correct).defaultBinding(), HotkeyID::correct);
  EXPECT_EQ(stored(Key::hotkeys), "{}");
  settings_.setBinding(HotkeyBinding(40, 0x300), HotkeyID::correct);
  settings_.setBinding(std::nullopt, HotkeyID::correct);
  EXPECT_EQ(stored(Key::hotkeys), "{}");
  EXPECT_EQ(settings_.binding(HotkeyID::correct), HotkeyID(HotkeyID::correct).defaultBinding());
}

TEST_F(SettingsTest, RetentionIsClampedToTheCeiling) {
  EXPECT_EQ(settings_.retention(), Settings::standardRetentionCeiling());

  // The fields are maxAgeDays, maxItems, maxBytes, maxImageAgeDays and tombstoneTTLDays. 0 days
  // rises to 1, 100'000 items fall to 5000, 10 bytes rise to 1'000'000, 400 image days fall to 14
  // and 1 tombstone day rises to 30.
  settings_.setRetention(clip::RetentionPolicy{0, 100'000, 10, 400, 1});
  const clip::RetentionPolicy clamped{1, 5000, 1'000'000, 14, 30};
  // The stored text is already clamped, so the limits apply on saving and not just on reading.
  EXPECT_EQ(nlohmann::json::parse(*stored(Key::retention)), nlohmann::json(clamped));
  EXPECT_EQ(settings_.retention(), clamped);

  // Text that did not pass through the setter is clamped as it is read: -5 becomes 1 and 99
  // becomes 30, while values in range stay.
  put(Key::retention,
      R"({"maxAgeDays":-5,"maxItems":10,"maxBytes":2000000,"maxImageAgeDays":3,"tombstoneTTLDays":99})");
  EXPECT_EQ(settings_.retention(), (clip::RetentionPolicy{1, 10, 2'000'000, 3, 30}));
  // tombstoneTTLDays is missing, so the policy does not decode and the whole ceiling is used, not
  // just its missing field.
  put(Key::retention, R"({"maxAgeDays":5,"maxItems":10,"maxBytes":2000000,"maxImageAgeDays":3})");
  EXPECT_EQ(settings_.retention(), Settings::standardRetentionCeiling());

  const clip::RetentionPolicy low{7, 10, 500, 2, 3};
  // A second Settings over the same store with lower ceilings. 2'000'000 bytes end at 500, under
  // the usual floor of 1'000'000, so the ceiling has to be applied after the floor.
  Settings tight(store_, AggressivenessLevel::balanced(), low);
  put(Key::retention,
      R"({"maxAgeDays":30,"maxItems":100,"maxBytes":2000000,"maxImageAgeDays":1,"tombstoneTTLDays":1})");
  EXPECT_EQ(tight.retention(), (clip::RetentionPolicy{7, 10, 500, 1, 3})) << "a ceiling below a floor wins";
  EXPECT_EQ(tight.retentionLimit(), low);
}

TEST_F(SettingsTest, SmallValuesAndTheirDefaults) {
  EXPECT_EQ(settings_.searchEngine(), SearchEngine::google);
  // A string of the right type that names no known engine reads as the default too.
  put(Key::searchEngine, R"("altavista")");
  EXPECT_EQ(settings_.searchEngine(), SearchEngine::google);
  settings_.setSearchEngine(SearchEngine::duckDuckGo);
  EXPECT_EQ(stored(Key::searchEngine), R"("duckDuckGo")");
  EXPECT_EQ(settings_.searchEngine(), SearchEngine::duckDuckGo);

  EXPECT_FALSE(settings_.liveCorrectionOptedIn());
  put(Key::liveCorrectionOptIn, "1");
  EXPECT_FALSE(settings_.liveCorrectionOptedIn()) << "only a JSON boolean counts";
  settings_.setLiveCorrectionOptedIn(true);
  EXPECT_EQ(stored(Key::liveCorrectionOptIn), "true");
  EXPECT_TRUE(settings_.liveCorrectionOptedIn());

  settings_.setDeclinedMoveToApplications(true);
  EXPECT_TRUE(settings_.declinedMoveToApplications());
  settings_.setOnboardingCompleted(true);
  EXPECT_EQ(stored(Key::onboarding), "true");
  EXPECT_TRUE(settings_.onboardingCompleted());

  EXPECT_TRUE(settings_.excludedLayouts().empty());
  settings_.setExcludedLayouts({"com.apple.keylayout.Russian", "com.apple.keylayout.US"});
  EXPECT_EQ(stored(Key::excludedLayouts), R"(["com.apple.keylayout.Russian","com.apple.keylayout.US"])");
  EXPECT_EQ(settings_.excludedLayouts().size(), 2u);
  // One number among the strings empties the whole list, unlike the chords, where the good members
  // survive.
  put(Key::excludedLayouts, R"(["com.apple.keylayout.US",7])");
  EXPECT_TRUE(settings_.excludedLayouts().empty());
}

TEST_F(SettingsTest, AValueOfTheWrongTypeIsLoggedByItsKeyOnceAndReadsAsTheDefault) {
  morvelt::testing::TempFolder folder;
  const auto log = folder.path() / "morvelt.log";
  ::setenv("MORVELT_LOG_FILE", log.c_str(), 1);
  ::unsetenv("MORVELT_LOG_LEVEL");
  // The variables are set first because the log takes them up when its configuration is reloaded.
  DiagnosticLog::reloadConfiguration();
  struct Row {
    std::string_view key;
    std::string text;
    std::function<bool(const Settings&)> readsAsDefault;
  };
  // Each text fails for its key by type or syntax. The retention row is an object as expected, but
  // its maxItems is a string.
  const Row rows[] = {
      {Key::level, "3.5", [](const Settings& s) { return s.level() == AggressivenessLevel::balanced(); }},
      {Key::modules, R"("both")", [](const Settings& s) { return s.modules() == ModuleChoice::both; }},
      {Key::excludedLayouts, R"("us")", [](const Settings& s) { return s.excludedLayouts().empty(); }},
      {Key::hotkeys, "[1, 2]", [](const Settings& s) { return s.hotkeyOverrides().empty(); }},
      {Key::searchEngine, R"({"engine": 1})",
       [](const Settings& s) { return s.searchEngine() == SearchEngine::google; }},
      {Key::liveCorrectionOptIn, R"("yes")", [](const Settings& s) { return !s.liveCorrectionOptedIn(); }},
      {Key::onboarding, "17", [](const Settings& s) { return !s.onboardingCompleted(); }},
      {Key::retention, R"({"maxItems":"5"})",
       [](const Settings& s) { return s.retention() == Settings::standardRetentionCeiling(); }},
      {Key::declinedMove, "{not json", [](const Settings& s) { return !s.declinedMoveToApplications(); }},
  };
  // Counts the lines for one key by reading the log file afresh, so it sees what has been written
  // up to that moment.
  const auto lines = [&](std::string_view key) {
    const std::string text = morvelt::testing::fileText(log);
    const std::string line = "settings.defaulted key=" + std::string(key);
    int count = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
  };
  for (const Row& row : rows) {
    put(row.key, row.text);
    EXPECT_TRUE(row.readsAsDefault(settings_)) << row.key;
    // Read a second time on purpose: the value still falls back, but the count below must stay at
    // one.
    EXPECT_TRUE(row.readsAsDefault(settings_)) << row.key;
    EXPECT_EQ(lines(row.key), 1) << row.key << ": " << morvelt::testing::fileText(log);
  }
  // A value the setting takes says nothing.
  put(Key::searchEngine, R"("duckDuckGo")");
  EXPECT_EQ(settings_.searchEngine(), SearchEngine::duckDuckGo);
  // The one line is left from the bad value in the table, so the good value added none.
  EXPECT_EQ(lines(Key::searchEngine), 1);
  ::unsetenv("MORVELT_LOG_FILE");
  // Reloaded after the variable is removed, so later tests do not go on logging to this file.
  DiagnosticLog::reloadConfiguration();
}

TEST_F(SettingsTest, PriorStateIsAnyBytesUnderTheKeysOfEarlierUse) {
  EXPECT_FALSE(settings_.hasPriorState());
  // These three keys hold values and still do not count as earlier use.
  for (std::string_view key : {Key::onboarding, Key::searchEngine, Key::liveCorrectionOptIn}) put(key, "true");
  EXPECT_FALSE(settings_.hasPriorState());
  for (std::string_view key : Settings::priorStateKeys) {
    // A new store for each key, so that one key cannot hide that another is not looked at.
    auto store = std::make_shared<InMemorySettings>();
    // The text need not parse: being present under the key is enough.
    store->set(std::string("not json at all"), key);
    EXPECT_TRUE(Settings(store, AggressivenessLevel::balanced(), {}).hasPriorState()) << key;
  }
}

TEST(InMemorySettings, KeepsAndRemovesTexts) {
  InMemorySettings store(std::map<std::string, std::string, std::less<>>{{"modules.v1", "2"}});
  EXPECT_EQ(store.data("modules.v1"), "2");
  EXPECT_EQ(store.data("layouts.v1"), std::nullopt);
  // Removing an absent key must not leave an empty entry behind, which the size would show.
  store.set(std::nullopt, "layouts.v1");
  EXPECT_EQ(store.snapshot().size(), 1u);
  store.set(std::nullopt, "modules.v1");
  EXPECT_TRUE(store.snapshot().empty());
}

}  // namespace
}  // namespace morvelt::app
