// The history's key in the application: a history whose key the keyring lost is offered a new
// start (the old files set aside, never deleted), and what waits for a locked keyring tries
// again when the menu or the history panel opens. Over a rules database on disk, an in-memory
// keychain and a clipboard history in memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ClipRules/RulesDatabase.h"
#include "MorveltApp/Core/Shell/InMemoryClipboardHistory.h"
#include "Platform/Secrets/KeyStore.h"
#include "ShellDesktop.h"
#include "support/FileText.h"

namespace morvelt::app::shelltest {
namespace {

using State = ClipboardHistory::State;
using KeyTrouble = ClipboardHistory::KeyTrouble;

struct KeyDesktop {
  KeyDesktop() {
    desktop.settings->set("true", Settings::Key::onboarding);
    desktop.services.clipboard = [this](AppDelegate&) { return history; };
    // A history and its rules, written with the key the keyring holds.
    desktop.prepareRulesDatabase({});
    std::ofstream(folder() / "clip.db", std::ios::binary) << "an encrypted history";
  }
  [[nodiscard]] std::filesystem::path folder() const { return desktop.folder.path() / "data" / "Morvelt"; }
  [[nodiscard]] bool hasKey() const {
    return desktop.keychain.peek(clip::SystemKeychain::service, clip::DatabaseKey::account).has_value();
  }
  // The rows of the clipboard section, from its state row on.
  [[nodiscard]] std::vector<std::string> section() const {
    std::vector<std::string> out;
    bool in = false;
    for (const auto& row : desktop.views.status.menu) {
      if (row.title == "Eagerness") break;
      if (row.title.starts_with("Clipboard history ")) in = true;
      if (in && !row.isSeparator()) out.push_back(row.title);
    }
    return out;
  }
  // A login that left the keyring locked, its prompt dismissed: the history and the rules wait.
  // Retried once it is open, the history runs.
  void lockKeyring() {
    desktop.keychain.failReads(morvelt::keystatus::userCanceled);
    history->startAs = ClipboardHistory::State::failed(clip::DatabaseKey::Failure::keyringIsLocked().describe());
    history->trouble = ClipboardHistory::KeyTrouble::locked;
    history->retryAs = ClipboardHistory::State::running();
  }
  // Another program unlocks the keyring.
  void unlockElsewhere() {
    desktop.keychain.failReads(std::nullopt);
    desktop.keychain.announceUnlock();
  }
  // The folders the old files were set aside in.
  [[nodiscard]] std::vector<std::filesystem::path> setAside() const {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
      if (entry.path().filename().string().starts_with("old-history-")) out.push_back(entry.path());
    }
    return out;
  }

  ShellDesktop desktop;
  std::shared_ptr<InMemoryClipboardHistory> history = std::make_shared<InMemoryClipboardHistory>();
};

TEST(HistoryKey, AHistoryWhoseKeyIsGoneIsSetAsideForANewOneOnlyWhenTheUserSaysSo) {
  KeyDesktop d;
  d.desktop.keychain.remove(clip::SystemKeychain::service, clip::DatabaseKey::account);
  const int writes = d.desktop.keychain.writeCount();
  d.history->startAs = State::failed("the key of the clipboard history is not in the keyring");
  d.history->trouble = KeyTrouble::missing;
  d.history->retryAs = State::running();
  auto app = d.desktop.launch();

  // Neither the history nor the rules get a key of their own; the menu says why and offers the
  // way out.
  EXPECT_FALSE(d.hasKey());
  EXPECT_EQ(d.desktop.keychain.writeCount(), writes);
  EXPECT_FALSE(app->hasRulesStore());
  EXPECT_EQ(app->rulesKeyTrouble(), KeyTrouble::missing);
  EXPECT_TRUE(app->historyKeyMissing());
  EXPECT_EQ(d.section(), (std::vector<std::string>{
                             "Clipboard history is not working: the key of the clipboard history is not in the keyring",
                             "Start a new history…"}));

  // Asked and declined: nothing moves.
  d.desktop.views.answers = false;
  ASSERT_TRUE(d.desktop.views.status.choose("Start a new history…"));
  ASSERT_EQ(d.desktop.views.questions.size(), 1u);
  EXPECT_TRUE(d.desktop.views.questions.front().starts_with("Start a new clipboard history? | "));
  EXPECT_NE(d.desktop.views.questions.front().find("nothing is deleted"), std::string::npos);
  EXPECT_TRUE(d.setAside().empty());
  EXPECT_EQ(d.history->retries, 0);

  // Asked and agreed (with Settings open): the old files move into a dated folder beside them,
  // a key is made, the history starts and the rules open anew.
  ASSERT_TRUE(d.desktop.views.status.choose("Settings…"));
  ASSERT_EQ(d.desktop.views.windows.settingsShown, 1);
  d.desktop.views.answers = true;
  ASSERT_TRUE(d.desktop.views.status.choose("Start a new history…"));
  ASSERT_TRUE(d.desktop.runUntil([&] { return app->hasRulesStore(); })) << app->lastResult();
  const auto aside = d.setAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(morvelt::testing::fileText(aside.front() / "clip.db"), "an encrypted history");
  EXPECT_TRUE(std::filesystem::exists(aside.front() / "rules.db"));
  EXPECT_TRUE(d.hasKey());
  EXPECT_EQ(d.history->retries, 1);
  EXPECT_EQ(d.history->state(), State::running());
  EXPECT_EQ(app->rulesKeyTrouble(), KeyTrouble::none);
  EXPECT_FALSE(app->historyKeyMissing());
  EXPECT_EQ(app->lastResult(), "a new history started; the old one is in “" + aside.front().string() + "”");
  // The new rules database is the new key's.
  EXPECT_NO_THROW(d.desktop.storedRules());
  EXPECT_EQ(std::find(d.section().begin(), d.section().end(), "Start a new history…"), d.section().end());
  // The open Settings window took its button away and named the folder, once.
  EXPECT_EQ(d.desktop.views.windows.historyKeyRedraws, 1);
}

TEST(HistoryKey, ALockedKeyringIsAskedAgainWhenTheMenuOrTheHistoryOpens) {
  KeyDesktop d;
  const auto key = d.desktop.keychain.peek(clip::SystemKeychain::service, clip::DatabaseKey::account);
  d.desktop.keychain.failReads(morvelt::keystatus::userCanceled);
  const std::string locked = clip::DatabaseKey::Failure::keyringIsLocked().describe();
  d.history->startAs = State::failed(locked);
  d.history->trouble = KeyTrouble::locked;
  d.history->retryAs = State::failed(locked);
  d.history->retryTrouble = KeyTrouble::locked;
  auto app = d.desktop.launch();
  EXPECT_EQ(app->rulesKeyTrouble(), KeyTrouble::locked);
  EXPECT_FALSE(app->historyKeyMissing());
  EXPECT_EQ(d.history->retries, 0);

  // The menu opens while the keyring stays locked: both try, both stay waiting.
  EXPECT_EQ(d.desktop.keychain.promptRequests(), 0);
  d.desktop.views.status.open();
  EXPECT_EQ(d.desktop.keychain.promptRequests(), 1);
  EXPECT_EQ(d.history->retries, 1);
  EXPECT_TRUE(app->rulesReopening());
  ASSERT_TRUE(d.desktop.runUntil([&] { return !app->rulesReopening(); }));
  EXPECT_FALSE(app->hasRulesStore());
  EXPECT_EQ(app->rulesKeyTrouble(), KeyTrouble::locked);

  // The history panel's chord tries again too; unlocked now, both open with the key there was.
  d.desktop.keychain.failReads(std::nullopt);
  d.history->retryAs = State::running();
  app->toggleClipboardPanel();
  EXPECT_EQ(d.history->retries, 2);
  ASSERT_TRUE(d.desktop.runUntil([&] { return app->hasRulesStore(); }));
  EXPECT_EQ(app->rulesKeyTrouble(), KeyTrouble::none);
  EXPECT_EQ(d.history->state(), State::running());
  EXPECT_EQ(d.desktop.keychain.peek(clip::SystemKeychain::service, clip::DatabaseKey::account), key);

  // Nothing waits any more: opening the menu tries nothing.
  d.desktop.views.status.open();
  EXPECT_EQ(d.history->retries, 2);
  EXPECT_EQ(d.desktop.keychain.promptRequests(), 2);
}

// Every row of the menu that speaks of the keyring.
std::vector<std::string> keyringRows(const std::vector<MenuRow>& menu) {
  std::vector<std::string> out;
  for (const auto& row : menu) {
    if (row.title.find("keyring") != std::string::npos) out.push_back(row.title);
  }
  return out;
}

TEST(HistoryKey, TheMenuSaysOnceThatTheKeyringIsLockedAndNoMoreOnceSomeoneUnlocksIt) {
  KeyDesktop d;
  d.lockKeyring();
  auto app = d.desktop.launch();
  ASSERT_EQ(app->rulesKeyTrouble(), KeyTrouble::locked);

  // One warning for the history and the rules, and the history's row says what it waits for.
  const auto& menu = d.desktop.views.status.menu;
  EXPECT_EQ(keyringRows(menu),
            (std::vector<std::string>{"⚠︎ The keyring is locked", "Clipboard history waits for the keyring"}));
  EXPECT_NE(findRow(menu, "    Clipboard history and the saved rules open as soon as it is unlocked;"), nullptr);
  EXPECT_TRUE(app->lastResult().starts_with("ready · ")) << app->lastResult();
  EXPECT_EQ(d.section(), std::vector<std::string>{"Clipboard history waits for the keyring"});

  // Another program unlocks the keyring: both open without the user opening anything, and
  // without the keyring being asked to prompt.
  d.unlockElsewhere();
  ASSERT_TRUE(d.desktop.runUntil([&] { return app->hasRulesStore() && !app->rulesReopening(); }));
  EXPECT_EQ(d.history->retries, 1);
  EXPECT_EQ(d.history->state(), State::running());
  EXPECT_EQ(d.desktop.keychain.promptRequests(), 0);
  EXPECT_EQ(keyringRows(d.desktop.views.status.menu), std::vector<std::string>{});
  EXPECT_TRUE(app->lastResult().starts_with("ready · ")) << app->lastResult();
  // Nothing waits: the keyring's unlocks are no longer followed.
  EXPECT_EQ(d.desktop.keychain.unlockObservers(), 0u);
}

// The keyring unlocked while the engine chain still runs (the rules found it locked, the layouts
// not built yet): the unlock is kept, and the rules open once the chain is done, without the
// keyring prompting and without the menu being opened.
TEST(HistoryKey, AnUnlockBeforeTheEngineChainSettledOpensTheRulesOnceItHas) {
  KeyDesktop d;
  d.lockKeyring();
  auto app = d.desktop.make();
  app->applicationDidFinishLaunching();
  ASSERT_TRUE(d.desktop.runUntil([&] { return app->rulesKeyTrouble() == KeyTrouble::locked; }));
  ASSERT_FALSE(app->engineSettled()) << "the chain settled before the moment this test is about";
  d.unlockElsewhere();
  ASSERT_TRUE(d.desktop.settle(app));
  EXPECT_TRUE(d.desktop.runUntil([&] { return app->hasRulesStore() && !app->rulesReopening(); }));
  EXPECT_EQ(app->rulesKeyTrouble(), KeyTrouble::none);
  EXPECT_EQ(d.desktop.keychain.promptRequests(), 0);
  EXPECT_EQ(keyringRows(d.desktop.views.status.menu), std::vector<std::string>{});
}

// The keyring unlocked the moment it refused the rules' key, before the application heard of
// the refusal (the history already waiting and listening): the unlock is not lost on the rules,
// which ask again and open without the keyring prompting and without the menu being opened.
TEST(HistoryKey, AnUnlockJustAfterTheRulesFoundTheKeyringLockedIsNotLost) {
  KeyDesktop d;
  d.lockKeyring();
  d.desktop.keychain.afterRefusal([&] { d.unlockElsewhere(); });
  auto app = d.desktop.launch();
  EXPECT_TRUE(d.desktop.runUntil([&] { return app->hasRulesStore() && !app->rulesReopening(); }))
      << "the rules still wait for the keyring";
  EXPECT_EQ(app->rulesKeyTrouble(), KeyTrouble::none);
  EXPECT_EQ(d.history->state(), State::running());
  EXPECT_EQ(d.desktop.keychain.promptRequests(), 0);
  EXPECT_EQ(keyringRows(d.desktop.views.status.menu), std::vector<std::string>{});
}

// The App Rules window open while the history waits says its "Keep copied text" rules cannot be
// changed; once the history runs it lets them be changed, without the window being activated.
TEST(HistoryKey, AnOpenAppRulesWindowFollowsTheHistoryAsItStarts) {
  KeyDesktop d;
  d.lockKeyring();
  auto app = d.desktop.launch();
  app->showAppRules();
  ASSERT_NE(app->appRules(), nullptr);
  ASSERT_TRUE(app->appRules()->shown());
  EXPECT_FALSE(app->appRules()->shown()->captureAvailable);

  d.unlockElsewhere();
  ASSERT_TRUE(d.desktop.runUntil([&] { return app->hasRulesStore() && !app->rulesReopening(); }));
  ASSERT_EQ(d.history->state(), State::running());
  EXPECT_TRUE(app->appRules()->shown()->captureAvailable);
}

TEST(HistoryKey, NothingLearnedWhileTheKeyringIsLockedIsLostWhenItOpens) {
  const std::string editor = "org.gnome.TextEditor";
  const auto penalised = *layout::ExceptionKey::fromString("ghbdsn");
  KeyDesktop d;
  // Stored before: a never-correct rule, a penalty and one application switched off.
  d.desktop.prepareRulesDatabase([&](clip::ClipDatabase& database) {
    auto shared = std::shared_ptr<clip::ClipDatabase>(&database, [](clip::ClipDatabase*) {});
    ASSERT_TRUE(
        rules::SQLiteExceptionStore(shared, "device")
            .save({layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, "stored"}, "", "stored", 1),
                   layout::ExceptionRow::makeBias(penalised, editor, 0.2, 1, 1)}));
    ASSERT_TRUE(
        rules::SQLiteProfileStore(shared, "device").save({{"org.example.Stored", keytap::AppPolicyBits::excluded}}));
  });
  d.lockKeyring();
  auto app = d.desktop.launch();
  ASSERT_EQ(app->rulesKeyTrouble(), KeyTrouble::locked);

  // Meanwhile: an undo's penalty for the penalised word, a never-correct rule, an exclusion.
  ASSERT_FALSE(app->exceptions()->recordUndo(penalised, editor, 5).has_value());
  app->exceptions()->add(std::vector<layout::ExceptionRow>{
      layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, "learned"}, "", "learned", 5)});
  app->saveRules();
  d.desktop.front.activate(RunningApplication{editor, 41, "Text Editor"});
  d.desktop.loop.runPending();
  app->toggleExclusion();
  ASSERT_TRUE(app->profiles().policy(editor).contains(keytap::AppPolicyBits::excluded));

  d.unlockElsewhere();
  ASSERT_TRUE(d.desktop.runUntil([&] { return app->hasRulesStore() && !app->rulesReopening(); }));

  // Both sets in memory: the penalty counts both undos, the rules and exclusions of both.
  const auto inMemory = app->exceptions()->rows();
  const auto sampled = [](const std::vector<layout::ExceptionRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.sampleText.value_or("—"));
    return out;
  };
  EXPECT_EQ(sampled(inMemory), (std::vector<std::string>{"stored", "—", "learned"}));
  ASSERT_EQ(inMemory.size(), 3u);
  EXPECT_EQ(inMemory[1].undoCount, 2);
  EXPECT_DOUBLE_EQ(inMemory[1].bias, 0.4);
  EXPECT_TRUE(app->profiles().policy(editor).contains(keytap::AppPolicyBits::excluded));
  EXPECT_TRUE(app->profiles().policy(std::string("org.example.Stored")).contains(keytap::AppPolicyBits::excluded));

  // And in the database, once the writes are through.
  app->quit();
  const auto stored = d.desktop.storedRules();
  EXPECT_EQ(sampled(stored), (std::vector<std::string>{"stored", "—", "learned"}));
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1].undoCount, 2);
  std::vector<std::string> excluded;
  for (const auto& entry : d.desktop.storedProfiles()) excluded.push_back(entry.bundleID);
  EXPECT_EQ(excluded, (std::vector<std::string>{"org.example.Stored", editor}));
}

}  // namespace
}  // namespace morvelt::app::shelltest
