// The history's key in the application: a history whose key the keyring lost is offered a new
// start (the old files set aside, never deleted), and what waits for a locked keyring tries
// again when the menu or the history panel opens. Over a rules database on disk, an in-memory
// keychain and a clipboard history in memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
      if (row.title.starts_with("Clipboard history is")) in = true;
      if (in && !row.isSeparator()) out.push_back(row.title);
    }
    return out;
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
  EXPECT_EQ(d.section(), std::vector<std::string>{"Clipboard history is not working: " + locked});
  EXPECT_EQ(d.history->retries, 0);
  const std::string rulesLine = "the rules database did not open: " + locked;
  EXPECT_EQ(app->lastResult(), rulesLine);

  // The menu opens while the keyring stays locked: both try, both stay waiting.
  EXPECT_EQ(d.desktop.keychain.promptRequests(), 0);
  d.desktop.views.status.open();
  EXPECT_EQ(d.desktop.keychain.promptRequests(), 1);
  EXPECT_EQ(d.history->retries, 1);
  EXPECT_TRUE(app->rulesReopening());
  ASSERT_TRUE(d.desktop.runUntil([&] { return !app->rulesReopening(); }));
  EXPECT_FALSE(app->hasRulesStore());
  EXPECT_EQ(app->rulesKeyTrouble(), KeyTrouble::locked);
  EXPECT_EQ(app->lastResult(), rulesLine);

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

TEST(HistoryKey, TheRulesFailureLeavesTheStatusLineWhenTheRulesOpen) {
  KeyDesktop d;
  d.desktop.keychain.failReads(morvelt::keystatus::userCanceled);
  const std::string locked = clip::DatabaseKey::Failure::keyringIsLocked().describe();
  d.history->startAs = State::failed(locked);
  d.history->trouble = KeyTrouble::locked;
  auto app = d.desktop.launch();
  ASSERT_EQ(app->lastResult(), "the rules database did not open: " + locked);

  // Unlocked, the menu's opening opens the rules: their failure is over, and its line with it.
  d.desktop.keychain.failReads(std::nullopt);
  d.desktop.views.status.open();
  ASSERT_TRUE(d.desktop.runUntil([&] { return app->hasRulesStore() && !app->rulesReopening(); }));
  EXPECT_TRUE(app->lastResult().starts_with("ready · ")) << app->lastResult();
}

}  // namespace
}  // namespace morvelt::app::shelltest
