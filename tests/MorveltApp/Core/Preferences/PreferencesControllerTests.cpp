/*
 * Tests the preferences controller as a whole: what reaches the disk, what survives closing the
 * window, and what happens to edits that a library refuses. The first tests run on a
 * PreferencesWorld, with a real settings file or pending-snippets file where the disk matters.
 * Refused snippet edits go from the editor to the pending file and are merged back once the
 * library accepts saves. The last test replaces the world's chains and snippets with real
 * libraries over a database, closes it and reads everything back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/Libraries/LibraryFixtures.h"
#include "MorveltApp/Core/Preferences/PendingSnippetFile.h"
#include "MorveltApp/Core/Settings/JsonFileSettings.h"
#include "PreferencesFixture.h"
#include "support/TempFolder.h"

namespace morvelt::app {
namespace {

using testing::PreferencesWorld;
using transform::Snippet;
using transform::TransformStep;
using namespace std::chrono_literals;

// Reads the file again on each call, so a check sees what is on disk at that moment. A missing or
// empty file makes the parser throw, which fails the test.
nlohmann::json fileContents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

TEST(PreferencesController, EveryPaneStoresInTheSettingsFileAtOnceAndReportsTheChange) {
  morvelt::testing::TempFolder folder;
  // The inner folder does not exist yet; the settings create it with the first value they store.
  const auto path = folder.path() / "morvelt" / "settings.json";
  PreferencesWorld world(std::make_shared<JsonFileSettings>(path));
  auto controller = world.controller();
  controller->makeWindow();
  EXPECT_FALSE(std::filesystem::exists(path));  // building the window stores nothing

  // Each edit below is followed at once by a read of the file, so a store that waited for the
  // window to close would fail here.
  controller->general().toggleLayout(std::string(layout::InputSourceID::us), false);
  EXPECT_EQ(fileContents(path)["layouts.v1"], nlohmann::json::array({layout::InputSourceID::us}));
  controller->general().toggleModule(ModuleChoice::clipboard, false);
  EXPECT_EQ(fileContents(path)["modules.v1"], 1);
  controller->shortcuts().record(HotkeyBinding{38, HotkeyBinding::control | HotkeyBinding::option}, HotkeyID::correct);
  EXPECT_EQ(fileContents(path)["hotkeys.v1"]["correct"]["keyCode"], 38);
  // Applying takes all four fields, so the texts on show are fetched first and one of them is
  // replaced.
  auto texts = controller->clipboard().fieldTexts();
  texts[0] = "7";
  controller->clipboard().apply(texts);
  EXPECT_EQ(fileContents(path)["retention.v1"]["maxAgeDays"], 7);
  EXPECT_EQ(world.applied.back().maxAgeDays, 7);
  controller->clipboard().chooseEngine("duckDuckGo");
  EXPECT_EQ(fileContents(path)["search-engine.v1"], "duckDuckGo");
  controller->tabSelected(SettingsTab::exceptions);
  EXPECT_EQ(fileContents(path)["settings.tab.v1"], "exceptions");
  // Layout, module, chord, retention and engine make five. The selected tab is stored as well but
  // is not reported as a change.
  EXPECT_EQ(world.changes, 5);

  EXPECT_EQ(controller->exceptionsPane().addWord("ghbdsn"), std::nullopt);
  EXPECT_EQ(world.saveRulesCalls, 1);
  controller->transformsPane().addChain();
  EXPECT_EQ(world.chains.size(), 1u);
  controller->snippetEditor()->add();
  EXPECT_EQ(world.snippets.size(), 1u);
  EXPECT_EQ(world.changes, 7);  // snippets report through their library, not onChange

  // Another reader of the file (the application) sees every value.
  Settings reader(std::make_shared<JsonFileSettings>(path), layout::AggressivenessLevel::balanced(),
                  Settings::standardRetentionCeiling());
  EXPECT_EQ(reader.modules(), ModuleChoice::layout);
  EXPECT_EQ(reader.searchEngine(), SearchEngine::duckDuckGo);
  EXPECT_EQ(reader.retention().maxAgeDays, 7);
}

TEST(PreferencesController, ClosingForgetsTheWindowsNotesButKeepsTheOpenChain) {
  PreferencesWorld world;
  auto controller = world.controller();
  controller->makeWindow();
  controller->transformsPane().addChain();
  controller->shortcuts().refuse(HotkeyID::correct, "At least one modifier is needed");
  // Set after the first chain was accepted, so that one is saved and open while the second is
  // refused.
  world.transformOutcome = LibrarySaveOutcome::unavailable();
  controller->transformsPane().addChain();
  ASSERT_TRUE(controller->transformsPane().refusal());

  controller->windowWillClose();
  EXPECT_FALSE(controller->window());
  // The editor lives as long as the window, so a pointer to it must not be kept past closing.
  EXPECT_FALSE(controller->snippetEditor());
  EXPECT_FALSE(controller->transformsPane().refusal());
  EXPECT_EQ(controller->shortcuts().notes().at(HotkeyID::correct).text, "");
  // The refused second chain never took over the selection, so the first is still the open one.
  EXPECT_EQ(controller->transformsPane().selectedChainID(), world.chains[0].id);

  // Actions of the App Rules button need the window.
  int opened = 0;
  controller->onOpenAppRules = [&] { ++opened; };
  controller->openAppRules();
  EXPECT_EQ(opened, 0);
  controller->makeWindow();
  controller->openAppRules();
  EXPECT_EQ(opened, 1);
}

TEST(PreferencesController, RefusedSnippetEditsAreKeptAtCloseAndMergedAtTheNextLoad) {
  morvelt::testing::TempFolder folder;
  // The test keeps its own handle on the file, to compare what is on disk with what the controller
  // holds.
  auto pending = std::make_shared<PendingSnippetFile>(folder.path() / "pending-snippets.json");
  PreferencesWorld world;
  world.snippetOutcome = LibrarySaveOutcome::notLoadedYet();
  auto controller = world.controller();
  controller->pendingSnippets = pending;
  controller->makeWindow();

  controller->snippetEditor()->add();
  controller->snippetEditor()->nameChanged("mine");
  // The warning exists while refused edits are waiting, and is gone again at the end once they are
  // saved.
  const auto warning = controller->closeWarning();
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find("snippets are still loading"), std::string::npos) << *warning;
  // Closing destroys the editor, so the refused edits are moved out of it first, into the
  // controller and the pending file alike.
  controller->windowWillClose();
  ASSERT_TRUE(controller->pendingSnippetEdits());
  EXPECT_EQ(controller->pendingSnippetEdits()->at(0).name, "mine");
  EXPECT_EQ(pending->load(), controller->pendingSnippetEdits());

  // The library loads with a snippet of its own: the pending list is merged in front and saved.
  world.snippetOutcome = LibrarySaveOutcome::accepted();
  const Snippet stored{Uuid::random(), "stored", "body"};
  world.snippets = {stored};
  controller->adoptStoredSnippets(world.snippets);
  ASSERT_EQ(world.snippets.size(), 2u);
  EXPECT_EQ(world.snippets[0].name, "mine");
  EXPECT_EQ(world.snippets[1], stored);
  // Once the merged list is saved, the pending copy is dropped from memory and from disk; if it
  // stayed, the same edits would be merged again at the next load.
  EXPECT_FALSE(controller->pendingSnippetEdits());
  EXPECT_FALSE(pending->load());
  EXPECT_FALSE(controller->closeWarning());
}

TEST(PreferencesController, EditsRefusedAtQuitWaitInTheFileForTheNextRun) {
  morvelt::testing::TempFolder folder;
  const auto file = folder.path() / "pending-snippets.json";
  {
    // The inner block is the first run. Its world and controller are gone at the end, so the file
    // is all that passes to the second run.
    PreferencesWorld world;
    world.snippetOutcome = LibrarySaveOutcome::unavailable();
    auto controller = world.controller();
    controller->pendingSnippets = std::make_shared<PendingSnippetFile>(file);
    controller->makeWindow();
    controller->snippetEditor()->add();
    controller->snippetEditor()->bodyChanged("typed just before quitting");
    controller->flushSnippets();  // the delayed save has not run yet
    ASSERT_TRUE(std::filesystem::exists(file));
  }
  // The next run: the library has loaded; the window starts from the pending edits and saves them.
  PreferencesWorld world;
  const Snippet stored{Uuid::random(), "stored", "body"};
  world.snippets = {stored};
  auto controller = world.controller();
  // The file has to be attached before the window is made, since making the window is what picks
  // up the pending edits.
  controller->pendingSnippets = std::make_shared<PendingSnippetFile>(file);
  controller->makeWindow();
  // Making the window was enough: the pending snippet went in front of the stored one, the list
  // was saved and the file removed.
  ASSERT_EQ(world.snippets.size(), 2u);
  EXPECT_EQ(world.snippets[0].body, "typed just before quitting");
  EXPECT_EQ(world.snippets[1], stored);
  EXPECT_FALSE(std::filesystem::exists(file));
  // The editor must show the merged list too, or its next save would write a list without the
  // stored snippet.
  EXPECT_EQ(controller->snippetEditor()->list(), world.snippets);
}

TEST(PreferencesController, PrepareSnippetOpensTheSnippetsTabOnANewSnippet) {
  PreferencesWorld world;
  auto controller = world.controller();
  EXPECT_FALSE(controller->window());
  // There is no window yet, so this call makes one, adds a snippet with the given body and selects
  // it.
  controller->prepareSnippet("from the panel");
  ASSERT_TRUE(controller->window());
  ASSERT_EQ(world.snippets.size(), 1u);
  EXPECT_EQ(controller->snippetEditor()->current()->body, "from the panel");

  // The library turns out unreadable while a refusal is on show.
  world.snippetOutcome = LibrarySaveOutcome::notLoadedYet();
  controller->snippetEditor()->add();
  // The refusal that said to wait is replaced by one that says to restart, as with the transforms.
  controller->snippetsUnreadable();
  EXPECT_EQ(controller->snippetEditor()->saveRefusal(),
            "snippets could not be read — changes are not saved; restart Morvelt");
}

// The libraries write to the rules database; what the window saved is there after reopening it.
class PreferencesPersistence : public ::testing::Test, protected testing::RulesFixture {};

TEST_F(PreferencesPersistence, SnippetsAndChainsSavedThroughTheLibrariesSurviveAReopen) {
  // One key serves for every opening of the database in this test.
  const auto key = clip::DatabaseKey::generate();
  const auto path = folder.path() / "kept" / "rules.db";
  std::filesystem::create_directories(path.parent_path());
  // Runs the work on the spot where the libraries would otherwise hand it on, so a save is
  // finished before the next line.
  const auto inline_ = [](std::function<void()> work) { work(); };
  // Collects the messages of both libraries; it has to stay empty for the saves to count as
  // successful.
  std::vector<std::string> reports;
  // These copies are declared outside the block because they are compared after the libraries and
  // the database handle are gone.
  std::vector<Snippet> savedSnippets;
  std::vector<transform::TransformChain> savedChains;
  // A chain written by a newer version: the window never shows it, so no save removes it.
  const std::string newer = "0000ABCD-0000-4000-8000-000000000099";
  {
    auto db = rules::RulesDatabase::open(path, key, "test");
    // Opened in a block of its own, so this handle is released before the libraries open the same
    // file.
    db->withConnection([&](clip::ClipDatabase::Session& session) {
      session.execute(
          "INSERT INTO transform_chain(id, name, steps, sort_order, created_at, updated_at, "
          "origin_device_id) VALUES('" +
          newer + "', 'newer', '[{\"uppercase\":{}}]', 0, 5, 5, 'newer');");
    });
  }
  {
    auto db = rules::RulesDatabase::open(path, key, "test");
    SnippetLibrary snippets(
        inline_, [&](const std::string& text) { reports.push_back(text); }, inline_, inline_);
    TransformLibrary transforms(
        inline_, [&](const std::string& text) { reports.push_back(text); }, inline_, inline_);
    // The stores are attached before loading, since loading reads through them.
    snippets.store = SQLiteSnippetStore(db, "device-a", clock());
    transforms.store = SQLiteTransformStore(db, "device-a", clock());
    transforms.load();
    snippets.load();

    PreferencesWorld world;
    auto services = world.services();
    // The library callbacks of the world are swapped for the real libraries. They capture by
    // reference, which holds because the libraries are declared before the controller and so
    // outlive it.
    services.transforms = [&] { return transforms.chains(); };
    services.saveTransforms = [&](std::vector<transform::TransformChain> list) { return transforms.save(list); };
    services.snippets = [&] { return snippets.snippets(); };
    services.saveSnippets = [&](std::vector<Snippet> list) { return snippets.save(list); };
    PreferencesWindowController controller(services);
    // Delayed saves are queued on the world's loop, which this test never runs, so typed text
    // reaches the database through the explicit flush.
    controller.snippetSchedule = [&](std::chrono::milliseconds delay, std::function<void()> task) {
      return world.loop.after(delay, std::move(task));
    };
    controller.makeWindow();

    auto& pane = controller.transformsPane();
    pane.addChain();
    pane.renameChain(transforms.chains()[0].id.uppercased(), "Tabs to commas");
    pane.addStep();
    pane.changeStepKind(0, TransformsPane::splitKind);
    pane.changeSeparator(0, "\\t");
    pane.addStep();
    // The second step takes the defaults of its kind, so the join separator is a comma and a
    // space.
    pane.changeStepKind(1, TransformsPane::joinKind);

    auto* editor = controller.snippetEditor();
    editor->add();
    editor->nameChanged("Greeting");
    // The braces and the line break are kept as plain text; the check after reopening expects the
    // same characters.
    editor->bodyChanged("Dear {name},\n{cursor}");
    controller.flushSnippets();  // before the typing delay ran out
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(reports.empty()) << reports.front();
    savedSnippets = snippets.snippets();
    savedChains = transforms.chains();
    controller.windowWillClose();
  }
  // Checked before the first elements are read below. The count of one chain also shows that the
  // row inserted at the start stayed hidden from the library.
  ASSERT_EQ(savedSnippets.size(), 1u);
  ASSERT_EQ(savedChains.size(), 1u);
  EXPECT_EQ(savedChains[0].steps, (std::vector{TransformStep::split("\\t"), TransformStep::join(", ")}));

  // A new handle and new stores share nothing in memory with the first ones, so what they load was
  // read from the file.
  auto reopened = rules::RulesDatabase::open(path, key, "test");
  auto snippetsBack = SQLiteSnippetStore(reopened, "device-a", clock()).load();
  auto chainsBack = SQLiteTransformStore(reopened, "device-a", clock()).load();
  // Both results are dereferenced below, which needs a successful load.
  ASSERT_TRUE(snippetsBack.ok());
  ASSERT_TRUE(chainsBack.ok());
  EXPECT_EQ(*snippetsBack, savedSnippets);
  EXPECT_EQ(*chainsBack, savedChains);
  EXPECT_EQ((*snippetsBack)[0].body, "Dear {name},\n{cursor}");
  EXPECT_EQ((*chainsBack)[0].name, "Tabs to commas");
  // Loading leaves the inserted chain out, so its row is looked up directly in the table.
  const auto kept = reopened->withConnection([&](clip::ClipDatabase::Session& session) {
    return session.query("SELECT deleted FROM transform_chain WHERE id = '" + newer + "';");
  });
  ASSERT_EQ(kept.size(), 1u);
  // Zero means the row is not marked as deleted. Saving the whole list of visible chains must not
  // treat a hidden one as removed by the user.
  EXPECT_EQ(kept[0][0].intValue(), 0);
}

}  // namespace
}  // namespace morvelt::app
