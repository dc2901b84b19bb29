#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/Settings/JsonFileSettings.h"
#include "MorveltApp/Core/Settings/Settings.h"
#include "support/FileText.h"
#include "support/TempHome.h"

namespace morvelt::app {
namespace {

using layout::AggressivenessLevel;

class JsonFileSettingsTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::filesystem::path file() const { return home_.root() / ".config" / "morvelt" / "settings.json"; }
  void writeFile(const std::string& text) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
  }
  [[nodiscard]] Settings settingsOver(std::shared_ptr<SettingsStore> store) const {
    return Settings(std::move(store), AggressivenessLevel::balanced(), Settings::standardRetentionCeiling());
  }

  testing::TempHome home_;
};

TEST_F(JsonFileSettingsTest, KeepsEachSettingAsAMemberOfOneObject) {
  auto store = std::make_shared<JsonFileSettings>();
  EXPECT_EQ(store->path(), file());
  EXPECT_EQ(store->data("aggressiveness.v1"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file())) << "reading makes no file";

  auto settings = settingsOver(store);
  settings.setLevel(AggressivenessLevel::balanced());
  settings.setModules(ModuleChoice::layout);
  settings.setBinding(HotkeyBinding(40, 0x300), HotkeyID::correct);
  settings.setOnboardingCompleted(true);

  const auto text = testing::fileText(file());
  EXPECT_NE(text.find(R"("aggressiveness.v1": "balanced")"), std::string::npos) << text;
  EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(R"({
    "aggressiveness.v1": "balanced",
    "modules.v1": 1,
    "hotkeys.v1": {"correct": {"keyCode": 40, "carbonModifiers": 768}},
    "onboarding.v1": true
  })"));
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".tmp"));

  // A fresh store (the next start) reads it all back.
  auto again = settingsOver(std::make_shared<JsonFileSettings>());
  EXPECT_EQ(again.level().id, "balanced");
  EXPECT_EQ(again.modules(), ModuleChoice::layout);
  EXPECT_EQ(again.binding(HotkeyID::correct), HotkeyBinding(40, 0x300));
  EXPECT_TRUE(again.onboardingCompleted());
  EXPECT_TRUE(again.hasPriorState());
}

TEST_F(JsonFileSettingsTest, ChangesOfAnotherProcessAreSeenAtTheNextRead) {
  auto ours = settingsOver(std::make_shared<JsonFileSettings>());
  auto theirs = settingsOver(std::make_shared<JsonFileSettings>());
  ours.setSearchEngine(SearchEngine::bing);
  EXPECT_EQ(theirs.searchEngine(), SearchEngine::bing);
  theirs.setSearchEngine(SearchEngine::duckDuckGo);
  theirs.setLiveCorrectionOptedIn(true);
  EXPECT_EQ(ours.searchEngine(), SearchEngine::duckDuckGo);
  // A write merges into what is on disk now, so the other writer's change stays.
  ours.setModules(ModuleChoice::clipboard);
  EXPECT_TRUE(theirs.liveCorrectionOptedIn());
  EXPECT_EQ(theirs.modules(), ModuleChoice::clipboard);

  // Edited by hand, in place.
  writeFile(R"({"search-engine.v1": "google"})");
  EXPECT_EQ(ours.searchEngine(), SearchEngine::google);
  EXPECT_FALSE(ours.liveCorrectionOptedIn());
}

TEST_F(JsonFileSettingsTest, ABadFileIsMovedAsideAndReadAsDefaults) {
  for (const std::string& bad : {std::string("{\"modules.v1\": 2,"), std::string("[1, 2]"), std::string(""),
                                 std::string("{\"search-engine.v1\": \"\xFF\"}")}) {
    SCOPED_TRACE(bad);
    writeFile(bad);
    auto store = std::make_shared<JsonFileSettings>();
    auto settings = settingsOver(store);
    EXPECT_EQ(settings.modules(), ModuleChoice::both);
    EXPECT_FALSE(settings.hasPriorState());
    EXPECT_EQ(testing::fileText(store->setAsidePath()), bad) << "the bad file is kept";
    EXPECT_FALSE(std::filesystem::exists(file()));
    ASSERT_TRUE(store->lastFailure());
    EXPECT_EQ(store->lastFailure()->kind, JsonFileSettings::Failure::Case::setAside);

    settings.setModules(ModuleChoice::clipboard);
    EXPECT_EQ(nlohmann::json::parse(testing::fileText(file())), nlohmann::json::parse(R"({"modules.v1": 2})"));
    EXPECT_EQ(testing::fileText(store->setAsidePath()), bad);
  }
}

TEST_F(JsonFileSettingsTest, ABadFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  writeFile("{not json");
  // A folder with something in it where the copy would go: the rename fails, even for root.
  const auto aside = std::filesystem::path(file().string() + ".bak");
  std::filesystem::create_directories(aside / "occupied");
  auto store = std::make_shared<JsonFileSettings>();
  auto settings = settingsOver(store);
  EXPECT_EQ(settings.searchEngine(), SearchEngine::google);
  settings.setSearchEngine(SearchEngine::bing);
  EXPECT_EQ(testing::fileText(file()), "{not json");
  ASSERT_TRUE(store->lastFailure());
  EXPECT_EQ(store->lastFailure()->kind, JsonFileSettings::Failure::Case::cannotSetAside);

  // Once the user mends the file, it is read and written again.
  writeFile(R"({"modules.v1": 1})");
  EXPECT_EQ(settings.modules(), ModuleChoice::layout);
  settings.setSearchEngine(SearchEngine::bing);
  EXPECT_EQ(nlohmann::json::parse(testing::fileText(file())),
            nlohmann::json::parse(R"({"modules.v1": 1, "search-engine.v1": "bing"})"));
}

TEST_F(JsonFileSettingsTest, TheStoreKeepsJsonTextAndRemovesKeys) {
  JsonFileSettings store;
  store.set(std::nullopt, "layouts.v1");
  EXPECT_FALSE(std::filesystem::exists(file())) << "removing an absent key changes nothing";
  store.set(std::string(R"( [ "a" , "b" ] )"), "layouts.v1");
  EXPECT_EQ(store.data("layouts.v1"), R"(["a","b"])");
  store.set(std::string("not json"), "layouts.v1");
  EXPECT_EQ(store.data("layouts.v1"), R"(["a","b"])");
  ASSERT_TRUE(store.lastFailure());
  EXPECT_EQ(store.lastFailure()->kind, JsonFileSettings::Failure::Case::notJson);
  store.set(std::nullopt, "layouts.v1");
  EXPECT_EQ(store.data("layouts.v1"), std::nullopt);
  EXPECT_EQ(nlohmann::json::parse(testing::fileText(file())), nlohmann::json::object());
}

TEST_F(JsonFileSettingsTest, AFolderThatCannotBeMadeLeavesTheChangeInMemory) {
  std::filesystem::create_directories(file().parent_path().parent_path());
  std::ofstream(file().parent_path()) << "a file where the folder should be";
  JsonFileSettings store;
  store.set(std::string("true"), "onboarding.v1");
  ASSERT_TRUE(store.lastFailure());
  EXPECT_EQ(store.lastFailure()->kind, JsonFileSettings::Failure::Case::cannotWrite);
  EXPECT_EQ(store.data("onboarding.v1"), "true");
}

}  // namespace
}  // namespace morvelt::app
