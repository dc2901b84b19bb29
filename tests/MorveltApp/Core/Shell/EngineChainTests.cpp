// The engine loading chain: what each failure shows and what survives it, the legacy rule
// files, and which layout snapshots are adopted.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ClipRules/RulesDatabase.h"
#include "LayoutCore/LayoutCatalog.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Settings/JsonFileSettings.h"
#include "ShellDesktop.h"
#include "support/FileText.h"
#include "support/UnwritableFile.h"

namespace morvelt::app::shelltest {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

layout::ExceptionRow neverCorrect(const std::string& word) {
  return layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, word}, "", word, 1'700'000'000'000);
}

bool showed(const std::vector<std::string>& lines, const std::string& start) {
  return std::ranges::any_of(lines, [&](const std::string& line) { return line.starts_with(start); });
}

TEST(EngineChain, EachFailureShowsInTheStatusLineAndTheRestGoesOn) {
  // What the user reads says what failed and what to do, in words of the user's language (the
  // libraries' own words, a statement or a parser's message, never); the log has the cause by
  // its name and code.
  struct Case {
    const char* name;
    std::function<void(ShellDesktop&)> setUp;
    const char* shown;   // a status line the menu showed
    const char* logged;  // what the log says of it
    bool engine;         // a corrector was built
    bool database;       // the rules database is open
  };
  const Case cases[] = {
      {"no model file", [](ShellDesktop& d) { d.dataFolder = d.folder.path() / "empty"; },
       "the language models are missing — reinstall Morvelt", "models.failed cause=missing", false, false},
      {"a model file that is none",
       [](ShellDesktop& d) {
         d.dataFolder = d.folder.path() / "junk";
         write(d.dataFolder / "Models" / "morvelt-models.mvtm", "not a model");
       },
       "the language models did not load — reinstall Morvelt", "models.failed cause=notAModelFile", false, false},
      {"no keyring runs", [](ShellDesktop& d) { d.keychain.failReads(-25291); },
       "the rules database did not open: no keyring answers — start your desktop’s keyring",
       "rules.failed step=open cause=keychain error=keyringAbsent code=-25291", true, false},
      {"the keyring does not answer in time", [](ShellDesktop& d) { d.keychain.failReads(-1001); },
       "the rules database did not open: the keyring did not answer in time — try again",
       "rules.failed step=open cause=keychain error=keyringNotAnswering code=-1001", true, false},
      {"a rules file that is no database",
       [](ShellDesktop& d) {
         d.prepareRulesDatabase();  // the keyring holds its key
         write(d.folder.path() / "data" / "Morvelt" / "rules.db", "SQLite format 3\nplain");
       },
       "the rules database did not open: the keyring’s key does not open it, or its file is damaged",
       "rules.failed step=open cause=database error=sql fault=wrongKey code=26", true, false},
      {"an unreadable legacy rules file",
       [](ShellDesktop& d) { write(d.legacyFolder() / "profiles.json", "{not json"); },
       "the old rules file did not parse: its file is damaged — restore it from a backup, or move it aside to start "
       "anew",
       "rules.failed step=migrate cause=legacyFile fault=damaged code=101", true, true},
      {"stored rules that do not load",
       [](ShellDesktop& d) {
         d.prepareRulesDatabase([](clip::ClipDatabase& db) {
           db.execute("ALTER TABLE word_exception RENAME COLUMN sample_text TO sample;");
         });
       },
       "rules did not load: an unexpected error — see: journalctl -t morvelt",
       "rules.failed step=load cause=exceptions error=database code=1", true, true},
      {"stored profiles that do not load",
       [](ShellDesktop& d) {
         d.prepareRulesDatabase(
             [](clip::ClipDatabase& db) { db.execute("ALTER TABLE app_profile RENAME COLUMN policy TO bits;"); });
       },
       "profiles did not load: an unexpected error — see: journalctl -t morvelt",
       "rules.failed step=load cause=profiles error=database code=1", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellDesktop desktop;
    const LogFile log(desktop.folder.path() / "log");
    c.setUp(desktop);
    auto app = desktop.launch();
    ASSERT_TRUE(app->engineSettled());
    const auto& lines = desktop.views.status.statusLines;
    EXPECT_TRUE(showed(lines, c.shown)) << ::testing::PrintToString(lines);
    EXPECT_EQ(app->corrector().has_value(), c.engine);
    EXPECT_EQ(static_cast<bool>(app->rules()), c.database);
    EXPECT_EQ(app->hasRulesStore(), c.database);
    // Without a database the libraries end as unreadable instead of loading forever.
    EXPECT_EQ(app->transformLibrary().isLoaded(), c.database);
    EXPECT_EQ(app->snippetLibrary().isLoaded(), c.database);
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    if (c.engine) {
      // The engine's "ready" does not hide the failure: it stays in the status line.
      EXPECT_EQ(app->lastResult(), c.shown);
      EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::menubar);
    } else {
      EXPECT_EQ(lines.back(), c.shown);
      EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::exclamationTriangle);
    }
  }
}

// A keyring that does not answer holds up the rules, not live correction: after a moment the
// layouts and the live tap go ahead (with the shipped profiles, as while the keyring is locked),
// and the rules and the user's profiles join them when the keyring answers.
TEST(EngineChain, LiveCorrectionStartsWhileTheKeyringDoesNotAnswer) {
  ShellDesktop desktop;
  const LogFile log(desktop.folder.path() / "log");
  desktop.prepareRulesDatabase([](clip::ClipDatabase& database) {
    auto shared = std::shared_ptr<clip::ClipDatabase>(&database, [](clip::ClipDatabase*) {});
    ASSERT_TRUE(rules::SQLiteExceptionStore(shared, "device").save({neverCorrect("ghbdsn")}));
  });
  desktop.settings->set("true", Settings::Key::liveCorrectionOptIn);
  desktop.keychain.holdReads(true);
  auto tap = std::make_shared<FakeLiveTap>();
  auto app = desktop.make(tap);
  app->applicationDidFinishLaunching();
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(desktop.runUntil([&] { return tap->starts == 1; })) << log.text();
  EXPECT_LT(std::chrono::steady_clock::now() - began, AppDelegate::keyringPatience + std::chrono::seconds(10));
  EXPECT_TRUE(app->corrector().has_value());
  EXPECT_FALSE(app->hasRulesStore());
  EXPECT_TRUE(app->rulesReopening()) << "the opening is still under way";
  EXPECT_NE(log.text().find("rules.deferred reason=keyringSlow"), std::string::npos) << log.text();

  desktop.keychain.holdReads(false);
  ASSERT_TRUE(desktop.runUntil([&] { return app->rulesLoad() == AppDelegate::SetLoad::loaded; })) << log.text();
  EXPECT_TRUE(desktop.runUntil([&] { return !app->rulesReopening(); }));
  EXPECT_EQ(app->exceptions()->rows().size(), 1u);
  EXPECT_EQ(app->profilesLoad(), AppDelegate::SetLoad::loaded);
  EXPECT_EQ(tap->starts, 1) << "the tap is not started twice";
}

// A rules file that refuses writes (read-only, or immutable as `chattr +i` makes it) opens for
// reading: the rules stored in it apply, and the status line and the log say that changes are
// not kept. Every change saved then is logged and said in the menu at once: a rule, and a
// transformation kept in the same file.
TEST(EngineChain, ARulesFileThatRefusesWritesIsToldAndSoIsEveryChangeNotKept) {
  ShellDesktop desktop;
  const LogFile log(desktop.folder.path() / "log");
  desktop.prepareRulesDatabase([](clip::ClipDatabase& database) {
    auto shared = std::shared_ptr<clip::ClipDatabase>(&database, [](clip::ClipDatabase*) {});
    ASSERT_TRUE(rules::SQLiteExceptionStore(shared, "device").save({neverCorrect("ghbdsn")}));
  });
  const testing::UnwritableFile locked(desktop.folder.path() / "data" / "Morvelt" / "rules.db");
  if (!locked.holds()) GTEST_SKIP() << "this process cannot make a file refuse its writes";
  auto app = desktop.launch();
  ASSERT_TRUE(app->engineSettled());
  EXPECT_EQ(app->rulesLoad(), AppDelegate::SetLoad::loaded);
  EXPECT_EQ(app->exceptions()->rows().size(), 1u);
  const auto& lines = desktop.views.status.statusLines;
  EXPECT_TRUE(showed(lines, "the rules database is read-only: changes are kept only until Morvelt quits"))
      << ::testing::PrintToString(lines);
  EXPECT_NE(log.text().find("rules.failed step=open cause=readOnly"), std::string::npos) << log.text();

  app->exceptions()->reload({neverCorrect("ghbdsn"), neverCorrect("ckjdj")});
  app->saveRules();
  ASSERT_TRUE(desktop.runUntil([&] { return !lines.empty() && lines.back().starts_with("rules were not saved: "); }))
      << ::testing::PrintToString(lines);
  // What to do, in the user's words, not SQLite's ("attempt to write a readonly database").
  EXPECT_EQ(lines.back(), "rules were not saved: its file cannot be written — let your user write to it again");
  EXPECT_NE(log.text().find("rules.failed step=save cause=exceptions fault=readOnly code=8"), std::string::npos)
      << log.text();
  ASSERT_EQ(app->transformLibrary().save({transform::TransformChain{
                Uuid::random(), "Commas to lines", {transform::TransformStep::replace(",", "\n", false)}}}),
            LibrarySaveOutcome::accepted());
  ASSERT_TRUE(desktop.runUntil([&] {
    return !lines.empty() && lines.back().starts_with("transforms were not saved: ");
  })) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "transforms were not saved: its file cannot be written — let your user write to it again");
  EXPECT_NE(log.text().find("rules.failed step=save cause=transforms fault=readOnly code=8"), std::string::npos)
      << log.text();
}

TEST(EngineChain, ASettingsFileThatDidNotLoadStaysInTheStatusLine) {
  ShellDesktop desktop;
  const LogFile log(desktop.folder.path() / "log");
  const auto file = desktop.folder.path() / "config" / "settings.json";
  write(file, R"({"modules.v1":3,"hotkeys.v1":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}");
  desktop.settingsStore = std::make_shared<JsonFileSettings>(file);
  auto app = desktop.launch();
  ASSERT_TRUE(app->corrector());
  EXPECT_EQ(app->lastResult(), "settings did not load: the file is kept as settings.json.bak");
  EXPECT_EQ(desktop.views.status.statusLines.back(), app->lastResult());
  EXPECT_NE(log.text().find("settings.failed failure=setAside flaw=tooDeep"), std::string::npos) << log.text();

  // Once something else happened, the next "ready" is shown again.
  app->setLastResult("something else");
  app->rebuildCorrector();
  EXPECT_EQ(app->lastResult(), "ready · 3 languages · 3 layouts");
}

TEST(EngineChain, TheModelFileIsFoundAtTheTopOfTheDataFolderToo) {
  ShellDesktop desktop;
  const auto top = desktop.folder.path() / "top";
  std::filesystem::create_directories(top);
  std::filesystem::copy_file(desktop.dataFolder / "Models" / "morvelt-models.mvtm", top / "morvelt-models.mvtm");
  desktop.dataFolder = top;
  auto app = desktop.launch();
  EXPECT_EQ(app->lastResult(), "ready · 3 languages · 3 layouts");
}

TEST(EngineChain, LegacyRuleFilesMoveIntoAnEmptyDatabaseOnce) {
  const std::vector<layout::ExceptionRow> legacy{neverCorrect("ghbdsn")};
  {
    ShellDesktop desktop;
    write(desktop.legacyFolder() / "exceptions.json", nlohmann::json(legacy).dump());
    auto app = desktop.launch();
    ASSERT_EQ(app->exceptions()->rows().size(), 1u);
    EXPECT_EQ(app->exceptions()->rows().front().id, legacy.front().id);
    EXPECT_FALSE(std::filesystem::exists(desktop.legacyFolder() / "exceptions.json"));
    EXPECT_TRUE(std::filesystem::exists(desktop.legacyFolder() / "exceptions.json.migrated"));
  }
  {
    // A database that already holds rules keeps them, and the file keeps its name.
    ShellDesktop desktop;
    desktop.prepareRulesDatabase([](clip::ClipDatabase& database) {
      auto shared = std::shared_ptr<clip::ClipDatabase>(&database, [](clip::ClipDatabase*) {});
      ASSERT_TRUE(rules::SQLiteExceptionStore(shared, "device").save({neverCorrect("ckjdj")}));
    });
    write(desktop.legacyFolder() / "exceptions.json", nlohmann::json(legacy).dump());
    auto app = desktop.launch();
    ASSERT_EQ(app->exceptions()->rows().size(), 1u);
    EXPECT_EQ(app->exceptions()->rows().front().sampleText, "ckjdj");
    EXPECT_TRUE(std::filesystem::exists(desktop.legacyFolder() / "exceptions.json"));
  }
}

TEST(EngineChain, NoSpellingDictionariesSaySoOnce) {
  ShellDesktop desktop;
  desktop.dictionaries = false;
  auto app = desktop.launch();
  ASSERT_TRUE(desktop.runUntil([&] { return app->spellLexicon() != nullptr; }));
  desktop.loop.runPending();
  // The lexicon lands whenever it is built: the status line holds it until a later text.
  EXPECT_TRUE(showed(desktop.views.status.statusLines, "no spelling dictionaries — the veto is inactive"));
  EXPECT_EQ(app->spellLexicon()->availableLanguages().size(), 0u);
}

TEST(SnapshotAdoption, OnlyANewerGenerationReplacesTheHeldSnapshot) {
  struct Case {
    std::optional<std::uint64_t> held;
    std::uint64_t incoming;
    bool adopted;
  };
  const Case cases[] = {
      {std::nullopt, 0, false}, {std::nullopt, 1, true}, {5, 4, false}, {5, 5, false}, {5, 6, true}, {0, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.held) + " <- " + std::to_string(c.incoming));
    layout::LayoutSnapshot held;
    held.generation = c.held.value_or(0);
    layout::LayoutSnapshot incoming;
    incoming.generation = c.incoming;
    EXPECT_EQ(AppDelegate::adopts(c.held ? &held : nullptr, incoming), c.adopted);
  }
}

TEST(SnapshotAdoption, ALayoutChangeRebuildsTheCorrectorAndAnUnchangedOneDoesNot) {
  ShellDesktop desktop;
  auto tap = std::make_shared<FakeLiveTap>();
  auto app = desktop.launch(tap);
  ASSERT_EQ(app->snapshot()->generation, 1u);
  EXPECT_EQ(tap->poolChanges, 1);
  // One observer per notification, however often the chain asks for it.
  EXPECT_EQ(desktop.layoutNotices->observerCount(layout::LayoutCatalog::enabledSourcesChangedNotification), 1u);

  // The same layouts again: no new generation, nothing rebuilt (the catalog answers in order,
  // so this has landed by the time the change below has).
  app->catchUpLayouts(true);
  app->catchUpLayouts(false);

  // The user removes a layout: the observer's snapshot is adopted and the corrector rebuilt.
  auto layouts = desktop.layouts->installedKeyboardLayouts();
  layouts.pop_back();
  desktop.layouts->setLayouts(layouts);
  desktop.layoutNotices->post(layout::LayoutCatalog::enabledSourcesChangedNotification);
  ASSERT_TRUE(desktop.runUntil([&] { return app->snapshot()->generation == 2; }));
  EXPECT_EQ(app->lastResult(), "ready · 3 languages · 2 layouts");
  EXPECT_EQ(tap->poolChanges, 2);
  EXPECT_EQ(app->candidates().size(), 2u);
}

TEST(CorrectorUpkeep, TheUsersExcludedLayoutsAndAnEmptyPool) {
  {
    ShellDesktop desktop;
    desktop.settings->set("[\"com.apple.keylayout.RussianWin\"]", Settings::Key::excludedLayouts);
    auto app = desktop.launch();
    EXPECT_EQ(app->lastResult(), "ready · 3 languages · 2 layouts");
  }
  {
    ShellDesktop desktop;
    desktop.settings->set(
        "[\"com.apple.keylayout.RussianWin\",\"com.apple.keylayout.US\",\"com.apple.keylayout.Ukrainian-PC\"]",
        Settings::Key::excludedLayouts);
    auto app = desktop.launch();
    EXPECT_EQ(app->lastResult(), "every layout is switched off in Settings");
    EXPECT_FALSE(app->corrector());
    EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::exclamationTriangle);
  }
  {
    ShellDesktop desktop;
    desktop.layouts->setLayouts({});
    auto app = desktop.launch();
    EXPECT_EQ(app->lastResult(), "no modelled layouts");
    EXPECT_FALSE(app->corrector());
  }
}

}  // namespace
}  // namespace morvelt::app::shelltest
