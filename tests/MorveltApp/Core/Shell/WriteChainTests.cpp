// The rules write chain: writes land in call order, whole-set saves never erase rules that did
// not load, and shutdown drains what is queued before the database closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <latch>
#include <thread>

#include "ClipCore/DatabaseKey.h"
#include "ClipRules/RulesDatabase.h"
#include "MorveltApp/Core/Shell/WorkerQueue.h"
#include "ShellDesktop.h"

namespace morvelt::app::shelltest {
namespace {

layout::ExceptionRow neverCorrect(const std::string& word) {
  return layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, word}, "", word, 1'700'000'000'000);
}

std::vector<std::string> samples(const std::vector<layout::ExceptionRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.sampleText.value_or(""));
  return out;
}

// Runs SQL on the rules database through a connection of its own, beside the application's.
void alterRules(ShellDesktop& desktop, const std::string& sql) {
  const auto key = clip::DatabaseKey::loadOrCreate(desktop.keychain, clip::SystemKeychain::service,
                                                   clip::KeyedFiles(desktop.folder.path() / "data" / "Morvelt"),
                                                   desktop.folder.path() / "key.lock");
  auto database = rules::RulesDatabase::open(desktop.folder.path() / "data" / "Morvelt" / "rules.db", key, "test");
  database->execute(sql);
  database->close();
}

TEST(WorkerQueue, RunsWorkInCallOrderEachAfterThePreviousFinished) {
  WorkerQueue queue("com.morvelt.test.writes");
  std::mutex mutex;
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) {
    queue.async([&, i] {
      // The earlier works are the slower ones.
      std::this_thread::sleep_for(std::chrono::milliseconds(5 - i));
      std::lock_guard lock(mutex);
      order.push_back(i);
    });
  }
  const auto drained = queue.drain([&] {
    std::lock_guard lock(mutex);
    order.push_back(99);
  });
  while (!drained->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 99}));
  EXPECT_EQ(queue.pending(), 0u);
}

TEST(WorkerQueue, ItsOwnerWaitsForWorkThatEndsButNotForStuckWork) {
  // Work that ends soon has ended, and let go of what it held, once the owner is gone: a
  // worker still closing a database while the process exits would crash it.
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  {
    WorkerQueue queue("com.morvelt.test.ending");
    queue.async([held = std::move(held)] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
  }
  EXPECT_TRUE(watch.expired());

  auto release = std::make_shared<std::latch>(1);
  auto ran = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  {
    WorkerQueue queue("com.morvelt.test.stuck");
    queue.async([release] { release->wait(); });
    queue.async([ran] { ran->store(true); });
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, WorkerQueue::finishWait + std::chrono::seconds(1));
  // The work left behind still runs, in order, once it can.
  release->count_down();
  for (int i = 0; i < 1000 && !ran->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(ran->load());
}

TEST(WriteChain, SavesLandInCallOrderEachWithTheSetOfItsCall) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  app->exceptions()->reload({neverCorrect("ghbdsn")});
  app->saveRules();
  app->exceptions()->reload({neverCorrect("ghbdsn"), neverCorrect("ckjdj")});
  app->saveRules();
  app->exceptions()->reload({neverCorrect("ckjdj")});
  app->saveRules();
  app->quit();
  EXPECT_EQ(samples(desktop.storedRules()), std::vector<std::string>{"ckjdj"});
}

TEST(WriteChain, NothingIsWrittenBeforeTheDatabaseOpenedOrTheRulesLoaded) {
  ShellDesktop desktop;
  desktop.prepareRulesDatabase([](clip::ClipDatabase& database) {
    auto shared = std::shared_ptr<clip::ClipDatabase>(&database, [](clip::ClipDatabase*) {});
    ASSERT_TRUE(rules::SQLiteExceptionStore(shared, "device").save({neverCorrect("stored")}));
  });
  auto app = desktop.make();
  app->exceptions()->reload({neverCorrect("early")});
  // No database yet: nothing happens, not even in the status line.
  app->saveRules();
  app->saveProfiles();
  EXPECT_EQ(app->lastResult(), "starting…");
  app->applicationDidFinishLaunching();
  // The database is open and its rows are loading: the rows in memory are not the whole set,
  // so a save now must not replace the stored ones with them. Once they loaded, the rule
  // learned before joins them, and is saved with them.
  ASSERT_TRUE(desktop.runUntil([&] { return app->hasRulesStore(); }));
  app->saveRules();
  ASSERT_TRUE(desktop.settle(app));
  EXPECT_EQ(samples(app->exceptions()->rows()), (std::vector<std::string>{"stored", "early"}));
  app->quit();
  EXPECT_EQ(samples(desktop.storedRules()), (std::vector<std::string>{"stored", "early"}));
}

TEST(WriteChain, RulesThatDidNotLoadAreNeverOverwritten) {
  ShellDesktop desktop;
  desktop.prepareRulesDatabase([](clip::ClipDatabase& database) {
    auto shared = std::shared_ptr<clip::ClipDatabase>(&database, [](clip::ClipDatabase*) {});
    ASSERT_TRUE(rules::SQLiteExceptionStore(shared, "device").save({neverCorrect("ghbdsn"), neverCorrect("ckjdj")}));
    database.execute("ALTER TABLE word_exception RENAME COLUMN sample_text TO sample;");
  });
  const LogFile log(desktop.folder.path() / "log");
  auto app = desktop.launch();
  ASSERT_EQ(app->rulesLoad(), AppDelegate::SetLoad::failed);
  // The refusal is the application's own, at once, and it says so, in the log too.
  app->exceptions()->reload({neverCorrect("new")});
  app->saveRules();
  EXPECT_EQ(app->lastResult(), "rules were not saved: the saved rules did not load, so they are not overwritten");
  EXPECT_NE(log.text().find("rules.refused step=save what=exceptions reason=notLoaded"), std::string::npos)
      << log.text();
  // Quitting with a pending correction saves nothing either.
  layout::SelectionCorrection correction;
  correction.original = "ghbdsn";
  correction.corrected = "привіт";
  app->setPending(layout::AppliedCorrection(correction, "", 1, {}, 0, false, false));
  app->quit();
  alterRules(desktop, "ALTER TABLE word_exception RENAME COLUMN sample TO sample_text;");
  EXPECT_EQ(samples(desktop.storedRules()), (std::vector<std::string>{"ghbdsn", "ckjdj"}));
}

TEST(WriteChain, AFailedSaveShowsAndTheNextSaveStillRuns) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  // The rules table changes under the application: its next rules save fails.
  alterRules(desktop, "ALTER TABLE word_exception RENAME COLUMN bias TO weight;");
  app->exceptions()->reload({neverCorrect("ghbdsn")});
  app->saveRules();
  app->saveProfiles();
  ASSERT_TRUE(desktop.runUntil([&] { return app->lastResult().starts_with("rules were not saved: "); }));
  const auto drained = std::make_shared<std::atomic<bool>>(false);
  app->enqueue([drained] { drained->store(true); });
  ASSERT_TRUE(desktop.runUntil([&] { return drained->load(); }));
  desktop.loop.runPending();
  // The profiles save ran behind it and did not fail.
  EXPECT_TRUE(app->lastResult().starts_with("rules were not saved: "));
}

TEST(Shutdown, StopsTheTapAndTheClipboardAcceptsThePendingCorrectionAndDrainsTheWrites) {
  ShellDesktop desktop;
  auto tap = std::make_shared<FakeLiveTap>();
  bool exited = false;
  auto app = AppDelegate::make(
      [&] {
        auto environment = desktop.environment();
        environment.exitMainLoop = [&] { exited = true; };
        return environment;
      }(),
      ProcessValues{"Zyn", tap});
  app->applicationDidFinishLaunching();
  ASSERT_TRUE(desktop.settle(app));
  // Clipboard history starts once the first-run window was answered.
  app->onboarding()->window()->close();
  ASSERT_EQ(desktop.clipboards.size(), 1u);
  EXPECT_EQ(desktop.clipboards.front()->starts, 1);

  // A learned penalty for the word the pending correction replaced, and writes queued.
  layout::SelectionCorrection correction;
  correction.original = "ghbdsn";
  correction.corrected = "привіт";
  correction.edits.push_back(layout::Edit{});
  correction.edits.back().original = "ghbdsn";
  correction.edits.back().replacement = "привіт";
  const layout::AppliedCorrection applied(correction, "", 1, {}, 0, false, false);
  const auto keys = layout::CorrectionJournal::keys(applied.correction, applied.layouts);
  ASSERT_FALSE(keys.empty());
  auto penalty = layout::ExceptionRow::makeBias(keys.front(), "", 0.4, 2, 0);
  penalty.sampleText = "penalty";
  app->exceptions()->reload({neverCorrect("a"), neverCorrect("b"), penalty});
  for (int i = 0; i < 20; ++i) app->saveRules();
  app->setPending(applied);

  app->quit();
  EXPECT_EQ(tap->stops, 1);
  EXPECT_EQ(desktop.clipboards.front()->stops, 1);
  EXPECT_TRUE(exited);
  EXPECT_FALSE(app->rules()->isOpen());
  // The penalty decayed when the correction was accepted, and that save landed too.
  const auto stored = desktop.storedRules();
  ASSERT_EQ(stored.size(), 3u);
  const auto learned = std::ranges::find(stored, layout::ExceptionRow::Kind::bias, &layout::ExceptionRow::kind);
  ASSERT_NE(learned, stored.end());
  EXPECT_DOUBLE_EQ(learned->bias, 0.2);
  // Quitting again does nothing more.
  app->quit();
  EXPECT_EQ(tap->stops, 1);
}

TEST(Shutdown, AClipboardThatDoesNotStopHoldsItUpNoLongerThanTheWait) {
  ShellDesktop desktop;
  desktop.clipboardAnswersStop = false;
  desktop.settings->set("true", Settings::Key::onboarding);
  auto app = desktop.launch();
  ASSERT_EQ(desktop.clipboards.size(), 1u);
  app->exceptions()->reload({neverCorrect("ghbdsn")});
  app->saveRules();
  const auto start = std::chrono::steady_clock::now();
  app->applicationWillTerminate();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
  EXPECT_EQ(samples(desktop.storedRules()), std::vector<std::string>{"ghbdsn"});
}

TEST(Shutdown, WithTheClipboardModuleOffThereIsNoServiceToStop) {
  ShellDesktop desktop;
  desktop.settings->set("1", Settings::Key::modules);
  auto app = desktop.launch();
  EXPECT_TRUE(desktop.clipboards.empty());
  EXPECT_EQ(std::ranges::count(desktop.journal, "clipboard"), 0);
  app->quit();
  EXPECT_EQ(app->clipboard(), nullptr);
}

}  // namespace
}  // namespace morvelt::app::shelltest
