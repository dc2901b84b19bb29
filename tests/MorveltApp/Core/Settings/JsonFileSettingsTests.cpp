/*
 * Runs JsonFileSettings on real files in a temporary home, partly by its own calls and partly
 * through a Settings object laid over it. The tests follow a value from a setter into the file and
 * back through a second store, then bring in files that are changed by others, malformed, linked
 * or impossible to write. After a failure they compare three things: what `lastFailure` holds,
 * what the handler was told, and which bytes are on disk.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/Settings/JsonFileSettings.h"
#include "MorveltApp/Core/Settings/Settings.h"
#include "Platform/Base/TextFile.h"
#include "support/FileText.h"
#include "support/TempHome.h"

namespace morvelt::app {
namespace {

using layout::AggressivenessLevel;

// The stores are built without a path and are expected to find `file()` by themselves, so `home_`
// has to stand before a test creates one. As a fixture member it does.
class JsonFileSettingsTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::filesystem::path file() const { return home_.root() / ".config" / "morvelt" / "settings.json"; }
  // Writes in place, with no temporary file. The stream is a temporary object that closes at the
  // end of the statement, so the text is on disk before the next read.
  void writeFile(const std::string& text) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
  }
  // Settings shares the store, so a test that keeps its own pointer can still ask it for
  // `lastFailure`.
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
  // Balanced is also the default passed to Settings, yet it is expected in the file: choosing the
  // default level is stored like any other choice.
  settings.setLevel(AggressivenessLevel::balanced());
  settings.setModules(ModuleChoice::layout);
  settings.setBinding(HotkeyBinding(40, 0x300), HotkeyID::correct);
  settings.setOnboardingCompleted(true);

  const auto text = testing::fileText(file());
  // Looks at the raw text because the parsed comparison below would not notice the spacing after
  // the colon.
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
  // Two stores over one path stand in for two processes. Each read has to look at the file again,
  // since neither store hears of the other's writes.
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
  // The edit replaced the whole object, so the opt-in that was true a moment ago is gone and reads
  // as false. Values from an earlier read must not linger.
  EXPECT_EQ(ours.searchEngine(), SearchEngine::google);
  EXPECT_FALSE(ours.liveCorrectionOptedIn());
}

// `levels` arrays inside one another, as the value of a key.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST_F(JsonFileSettingsTest, ABadFileIsMovedAsideUnderANameOfItsOwnAndReadAsDefaults) {
  using Flaw = JsonFileSettings::Failure::Flaw;
  // A text cut short, an empty file and a byte that is not UTF-8 all count as notJson. The last
  // two rows pass their limits narrowly: `maximumDepth` arrays plus the outer object make one
  // level too many, and a string of `maximumBytes` characters is pushed over by the text around
  // it.
  const struct {
    std::string text;
    Flaw flaw;
  } bad[] = {
      {"{\"modules.v1\": 2,", Flaw::notJson},
      {"[1, 2]", Flaw::notAnObject},
      {"", Flaw::notJson},
      {"{\"search-engine.v1\": \"\xFF\"}", Flaw::notJson},
      // Nested deeper than any setting: it once took every start down with the stack.
      {R"({"onboarding.v1":true,"modules.v1":3,"hotkeys.v1":)" + nested(100'000) + "}", Flaw::tooDeep},
      {R"({"modules.v1":2,"x":)" + nested(JsonFileSettings::maximumDepth) + "}", Flaw::tooDeep},
      {R"({"modules.v1":2,"x":")" + std::string(JsonFileSettings::maximumBytes, 'x') + "\"}", Flaw::tooLarge},
  };
  std::vector<std::filesystem::path> kept;
  // The rounds share one home, so files kept by earlier rounds are still there and each new one
  // has to find a free name.
  for (const auto& [text, flaw] : bad) {
    // Shortened, because some of these texts are huge and would drown the failure message.
    SCOPED_TRACE(text.substr(0, 60));
    writeFile(text);
    auto store = std::make_shared<JsonFileSettings>();
    std::vector<std::string> told;
    store->setFailureHandler([&told](const std::string& status) { told.push_back(status); });
    auto settings = settingsOver(store);
    // This first read is what finds the bad file. Several of the texts contain a readable modules
    // value, but nothing is picked out of a bad file: both is the default.
    EXPECT_EQ(settings.modules(), ModuleChoice::both);
    EXPECT_FALSE(settings.hasPriorState());
    EXPECT_FALSE(std::filesystem::exists(file()));
    ASSERT_TRUE(store->lastFailure());
    const auto failure = *store->lastFailure();
    EXPECT_EQ(failure.kind, JsonFileSettings::Failure::Case::setAside);
    EXPECT_EQ(failure.flaw, flaw);
    // Every bad file is kept under a name of its own; none is written over.
    EXPECT_EQ(failure.keptAs.parent_path(), file().parent_path());
    EXPECT_EQ(std::ranges::count(kept, failure.keptAs), 0);
    kept.push_back(failure.keptAs);
    EXPECT_EQ(testing::fileText(failure.keptAs), text) << "the bad file is kept";
    // One message in all, although two settings have been read by now.
    EXPECT_EQ(told, std::vector<std::string>{"settings did not load: the file is kept as " +
                                             failure.keptAs.filename().string()});

    // With the bad file out of the way, a save starts a new object that holds the changed member
    // alone.
    settings.setModules(ModuleChoice::clipboard);
    EXPECT_EQ(nlohmann::json::parse(testing::fileText(file())), nlohmann::json::parse(R"({"modules.v1": 2})"));
    EXPECT_EQ(testing::fileText(failure.keptAs), text);
  }
  EXPECT_EQ(kept.front().filename(), "settings.json.bak");
  EXPECT_EQ(kept[1].filename(), "settings.json.bak.1");
  // Compared once more after the last round, so a later round that wrote over an earlier kept file
  // would show here.
  for (std::size_t i = 0; i < std::size(bad); ++i) EXPECT_EQ(testing::fileText(kept[i]), bad[i].text);
}

TEST_F(JsonFileSettingsTest, AFailureBeforeTheHandlerIsSetIsToldWhenItIs) {
  writeFile("{not json");
  JsonFileSettings store;
  // The read meets the bad file while nobody is listening, so the store has to hold the message
  // until a handler is set.
  EXPECT_EQ(store.data("modules.v1"), std::nullopt);
  std::vector<std::string> told;
  store.setFailureHandler([&told](const std::string& status) { told.push_back(status); });
  EXPECT_EQ(told, std::vector<std::string>{"settings did not load: the file is kept as settings.json.bak"});
}

TEST_F(JsonFileSettingsTest, ValuesItDoesNotKnowAreWrittenBackAsTheyWereRead) {
  // Deep and wide under a key no setting has, compact as another program may write it: a
  // change of another key writes it back byte for byte, never spread over indented lines.
  std::string wide = "[";
  // 2000 arrays of 80 bytes each, about 162 kB with the commas. Spread over indented lines it
  // would grow many times over, which the size check below would catch.
  for (int i = 0; i < 2000; ++i) wide += (i ? "," : "") + nested(40);
  wide += "]";
  // Spellings that parsing and printing again would change, such as 1E9 or the escaped letter.
  // They survive if the original text of the value is kept.
  const std::string odd = R"({"w":[1E9,-0,"\u00e9\n"],"deep":)" + nested(50) + "}";
  const std::string text = "{\"future.v9\":" + wide + ",\"aggressiveness.v1\":\"eager\", \"other\" : " + odd + "}";
  writeFile(text);
  auto store = std::make_shared<JsonFileSettings>();
  auto settings = settingsOver(store);
  EXPECT_EQ(settings.level().id, "eager");
  settings.setModules(ModuleChoice::layout);
  EXPECT_FALSE(store->lastFailure());

  const auto written = testing::fileText(file());
  // Comparing parsed values could not tell a compact file from an indented one, so the size is
  // bounded too.
  EXPECT_LE(written.size(), text.size() + 64) << "only the new member and the layout were added";
  EXPECT_NE(written.find("\"future.v9\": " + wide + ",\n"), std::string::npos);
  // No comma follows, so `other` is still the last member and the new one was put in before it.
  EXPECT_NE(written.find("\"other\": " + odd + "\n"), std::string::npos);
  EXPECT_NE(written.find("\"aggressiveness.v1\": \"eager\",\n"), std::string::npos) << written;
  // The lambda runs at once and builds the expected object: the text as first written plus the one
  // changed member.
  EXPECT_EQ(nlohmann::json::parse(written), [&] {
    auto expected = nlohmann::json::parse(text);
    expected["modules.v1"] = 1;
    return expected;
  }());

  // A member the program changes is written in its own form from then on.
  settings.setLevel(layout::AggressivenessLevel::cautious());
  EXPECT_NE(testing::fileText(file()).find("\"aggressiveness.v1\": \"cautious\""), std::string::npos);
  EXPECT_NE(testing::fileText(file()).find("\"future.v9\": " + wide + ",\n"), std::string::npos);
}

TEST_F(JsonFileSettingsTest, ALinkedSettingsFileStaysALinkAndItsTargetIsWritten) {
  const auto dotfiles = home_.root() / "dotfiles";
  std::filesystem::create_directories(dotfiles);
  std::filesystem::create_directories(file().parent_path());
  std::ofstream(dotfiles / "morvelt.json") << R"({"modules.v1": 1})";
  // A relative target is resolved from the folder of the link, so two steps up from
  // .config/morvelt lead to the home.
  std::filesystem::create_symlink("../../dotfiles/morvelt.json", file());

  auto store = std::make_shared<JsonFileSettings>();
  auto settings = settingsOver(store);
  EXPECT_EQ(settings.modules(), ModuleChoice::layout);
  settings.setSearchEngine(SearchEngine::bing);
  // Renaming a new file onto the link's own path would replace the link with a plain file and
  // leave the target as it was.
  EXPECT_TRUE(std::filesystem::is_symlink(file()));
  EXPECT_EQ(nlohmann::json::parse(testing::fileText(dotfiles / "morvelt.json")),
            nlohmann::json::parse(R"({"modules.v1": 1, "search-engine.v1": "bing"})"));
  EXPECT_FALSE(std::filesystem::exists(dotfiles / "morvelt.json.tmp"));
  EXPECT_FALSE(store->lastFailure());

  // A bad target is set aside beside itself; the link stays and leads to the next file.
  std::ofstream(dotfiles / "morvelt.json", std::ios::trunc) << "{garbage";
  EXPECT_EQ(settings.searchEngine(), SearchEngine::google);
  ASSERT_TRUE(store->lastFailure());
  // Compares the files themselves and not the spelling of their paths, so it holds whichever way
  // the store writes the folder.
  EXPECT_TRUE(std::filesystem::equivalent(store->lastFailure()->keptAs, dotfiles / "morvelt.json.bak"));
  // The target was moved away, so the link now leads nowhere. The save has to follow it all the
  // same and create the file at its far end.
  settings.setModules(ModuleChoice::clipboard);
  EXPECT_TRUE(std::filesystem::is_symlink(file()));
  EXPECT_EQ(nlohmann::json::parse(testing::fileText(dotfiles / "morvelt.json")),
            nlohmann::json::parse(R"({"modules.v1": 2})"));
}

TEST_F(JsonFileSettingsTest, ABadFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  writeFile("{not json");
  // Every name a bad file could be kept under is taken: the move fails, even for root.
  for (int n = 0; n < files::setAsideNames; ++n) {
    std::ofstream(file().string() + (n == 0 ? ".bak" : ".bak." + std::to_string(n))) << "kept before";
  }
  auto store = std::make_shared<JsonFileSettings>();
  std::vector<std::string> told;
  store->setFailureHandler([&told](const std::string& status) { told.push_back(status); });
  auto settings = settingsOver(store);
  EXPECT_EQ(settings.searchEngine(), SearchEngine::google);
  EXPECT_EQ(settings.modules(), ModuleChoice::both);
  settings.setSearchEngine(SearchEngine::bing);
  // The change of search engine did not reach the disk, since saving it would have destroyed text
  // that has no other copy.
  EXPECT_EQ(testing::fileText(file()), "{not json");
  EXPECT_EQ(testing::fileText(file().string() + ".bak.7"), "kept before");
  ASSERT_TRUE(store->lastFailure());
  EXPECT_EQ(store->lastFailure()->kind, JsonFileSettings::Failure::Case::cannotSetAside);
  EXPECT_EQ(store->lastFailure()->errnoValue, EEXIST);
  // Said when it was found, not again at every read, and again when a change is not saved.
  const std::string said = "settings did not load and are not saved: an unexpected error — see: journalctl -t morvelt";
  // The two reads account for the first message and the refused save for the second.
  EXPECT_EQ(told, (std::vector<std::string>{said, said}));

  // Once the user mends the file, it is read and written again.
  writeFile(R"({"modules.v1": 1})");
  // The same store recovers without a restart: the earlier failure must not stop it from looking
  // at the file again.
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
  // The text comes back compact, without the spaces it was given, so callers cannot count on their
  // own layout.
  EXPECT_EQ(store.data("layouts.v1"), R"(["a","b"])");
  store.set(std::string("not json"), "layouts.v1");
  // Text that does not parse is refused before it replaces anything, and the earlier value stands.
  EXPECT_EQ(store.data("layouts.v1"), R"(["a","b"])");
  ASSERT_TRUE(store.lastFailure());
  EXPECT_EQ(store.lastFailure()->kind, JsonFileSettings::Failure::Case::notJson);
  store.set(std::nullopt, "layouts.v1");
  EXPECT_EQ(store.data("layouts.v1"), std::nullopt);
  // Removing the last key leaves a file with an empty object, not a missing file.
  EXPECT_EQ(nlohmann::json::parse(testing::fileText(file())), nlohmann::json::object());
}

TEST_F(JsonFileSettingsTest, AChangeThatCannotBeWrittenIsToldAndLeavesNoFileBehind) {
  // No folder: a file stands where it should be.
  std::filesystem::create_directories(file().parent_path().parent_path());
  // A plain file at the folder's path makes creating the folder impossible.
  std::ofstream(file().parent_path()) << "a file where the folder should be";
  {
    JsonFileSettings store;
    std::vector<std::string> told;
    store.setFailureHandler([&told](const std::string& status) { told.push_back(status); });
    store.set(std::string("true"), "onboarding.v1");
    ASSERT_TRUE(store.lastFailure());
    EXPECT_EQ(store.lastFailure()->kind, JsonFileSettings::Failure::Case::cannotWrite);
    // Memory and disk differ from here on: the store answers with the new value although no file
    // holds it.
    EXPECT_EQ(store.data("onboarding.v1"), "true") << "the change lives on in memory";
    EXPECT_EQ(told, std::vector<std::string>{"settings were not saved: a file or folder it needs is missing"});
  }
  // Clears the way for `writeFile`, which needs to create a folder at this path.
  std::filesystem::remove(file().parent_path());

  // A full disk, as the file size limit makes one: the old file stays whole and no empty
  // temporary file is left.
  writeFile(R"({"modules.v1": 1})");
  JsonFileSettings store;
  std::vector<std::string> told;
  store.setFailureHandler([&told](const std::string& status) { told.push_back(status); });
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // A write beyond the size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored the write fails with EFBIG instead, and the store can report it.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Lowers the soft limit alone. The hard limit stays, so the old value can be put back without
  // special rights.
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so it covers just this call and is lifted before the
  // checks below.
  store.set(std::string(R"("a value longer than the disk has room for")"), "search-engine.v1");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(store.lastFailure());
  EXPECT_EQ(store.lastFailure()->kind, JsonFileSettings::Failure::Case::cannotWrite);
  EXPECT_EQ(store.lastFailure()->errnoValue, EFBIG);
  EXPECT_EQ(told, std::vector<std::string>{"settings were not saved: the disk is full — free some space"});
  EXPECT_EQ(testing::fileText(file()), R"({"modules.v1": 1})");
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".tmp"));
}

}  // namespace
}  // namespace morvelt::app
