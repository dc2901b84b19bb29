// The history's key with the running program on a headless desktop with gnome-keyring and a
// tray: a key item deleted from the keyring leaves the history as it is and the menu says why;
// "Start a new history…" sets the old files aside and the next copy is kept; and a login
// keyring loaded locked from disk, its unlock prompt dismissed, makes no key and the history
// opens once the keyring is unlocked from the menu, the rules' failure gone from the status
// line; and unlocked meanwhile by another program, the history opens at once and keeps the next
// copy. The menu is read over the accessibility bus; the keyring's prompt is gnome-keyring's own
// window (gcr-prompter) on the desktop.

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "TrayMenuDesktopTest.h"
#include "support/FileText.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kPushButtonRole = 43;  // ATSPI_ROLE_PUSH_BUTTON

using Shown = traymenu::Row;
using traymenu::besideFocus;
using traymenu::find;
using traymenu::names;

class HistoryKeyX11 : public TrayMenuDesktopTest {
 protected:
  void SetUp() override {
    startDesktop({"plain"});
    startTray();
  }

  [[nodiscard]] std::filesystem::path folder() const { return desktop_->home() / ".local/share/Morvelt"; }
  [[nodiscard]] testing::ProgramRun secretTool(const std::vector<std::string>& args) const {
    return run("/usr/bin/secret-tool", args);
  }
  // How many items of the keyring hold a database key (locked ones too; none is unlocked).
  [[nodiscard]] std::size_t keyItems() const {
    const auto found = secretTool({"search", "--all", "service", "com.morvelt.app", "account", "db-key"}).output;
    std::size_t count = 0;
    for (auto at = found.find("[/"); at != std::string::npos; at = found.find("[/", at + 1)) ++count;
    return count;
  }
  bool logged(const std::string& needle, std::size_t from = 0, std::chrono::milliseconds timeout = 30s) const {
    return testing::eventually([&] { return log().find(needle, from) != std::string::npos; }, timeout);
  }

  // Starts the program (the pointer away from where a menu opens) and waits until it launched;
  // the keyring's prompt may take the keyboard meanwhile.
  void startMorvelt() {
    desktop_->xdotool({"mousemove", "1", "1"});
    if (!std::filesystem::exists(desktop_->home() / ".config" / "morvelt" / "settings.json")) writeSettings();
    const auto before = log().size();
    auto record = desktop_->launch({testing::morveltExecutable().string()}, programEnvironment("en"));
    ASSERT_TRUE(record) << record.error();
    morvelt_ = record.value();
    ASSERT_TRUE(logged("app.launched", before)) << log();
  }
  // Starts the program and waits until its history runs (its first sweep is logged): a copy
  // made before that is on the clipboard already when the history starts, and not taken.
  void startHistory() {
    const auto before = log().size();
    startMorvelt();
    ASSERT_TRUE(logged("clipboard.swept", before)) << log();
  }
  void stopMorvelt() {
    if (morvelt_) testing::terminate(*morvelt_);
    morvelt_.reset();
    focus_.reset();
  }

  // The menu's rows once one starts with `prefix` (the menu is opened anew each time and closed).
  std::vector<Shown> menuShowing(const std::string& prefix) {
    std::vector<Shown> rows;
    EXPECT_TRUE(testing::eventually(
        [&] {
          rows = openTrayMenu();
          closeTrayMenu(rows);
          return find(rows, prefix) != nullptr;
        },
        60s, 500ms))
        << "no row of the menu starts with «" << prefix << "»: " << names(rows) << "\n"
        << log();
    return rows;
  }
  bool click(const Shown& object) {
    return desktop_
               ->xdotool({"mousemove", std::to_string(object.x + object.width / 2),
                          std::to_string(object.y + object.height / 2), "click", "1"})
               .exitStatus == 0;
  }

  // The keyring's unlock prompt on the screen, once it shows.
  [[nodiscard]] std::optional<std::string> unlockPrompt(std::chrono::milliseconds timeout = 30s) const {
    std::optional<std::string> window;
    testing::eventually(
        [&] {
          std::istringstream ids(
              run("/usr/bin/xdotool", {"search", "--onlyvisible", "--class", "gcr-prompter"}).output);
          for (std::string id; std::getline(ids, id);) {
            if (!id.empty()) window = id;
          }
          return window.has_value();
        },
        timeout);
    return window;
  }
  // Answers the prompt from the keyboard: a password and Return, or Escape.
  bool answerPrompt(const std::string& window, const std::optional<std::string>& password) {
    if (desktop_->xdotool({"windowactivate", "--sync", window}).exitStatus != 0) return false;
    if (password && desktop_->xdotool({"type", "--delay", "40", *password}).exitStatus != 0) return false;
    return key(password ? "Return" : "Escape");
  }
  // Starts the program over the login keyring loaded locked from disk (as a login that did not
  // unlock it leaves it) and dismisses the unlock prompt the program's first read raises; the
  // history then waits for the keyring.
  void startLockedAndDismiss() {
    ASSERT_EQ(desktop_->replaceKeyring(std::nullopt), std::nullopt);
    const auto before = log().size();
    startMorvelt();
    const auto prompt = unlockPrompt();
    ASSERT_TRUE(prompt) << log();
    ASSERT_TRUE(answerPrompt(*prompt, std::nullopt));
    ASSERT_TRUE(logged("clipboard.failedToStart error=keyringLocked", before)) << log();
  }
  [[nodiscard]] bool promptGone() const {
    return testing::eventually(
        [&] {
          return run("/usr/bin/xdotool", {"search", "--onlyvisible", "--class", "gcr-prompter"}).output.empty();
        },
        15s);
  }
};

TEST_F(HistoryKeyX11, AHistoryWhoseKeyIsGoneIsKeptUntilTheUserStartsANewOne) {
  // A history with one copy, under the keyring's key.
  startHistory();
  copy("kept under the first key");
  menuShowing("kept under the first key");
  stopMorvelt();
  dropCopies();
  const std::string history = testing::fileText(folder() / "clip.db");
  ASSERT_FALSE(history.empty());
  ASSERT_EQ(keyItems(), 1u);
  const std::string oldKey = secretTool({"lookup", "service", "com.morvelt.app", "account", "db-key"}).output;
  ASSERT_EQ(oldKey.size(), 64u);

  // The key item is deleted: the program makes no key, leaves the files, and its menu says why.
  ASSERT_EQ(secretTool({"clear", "service", "com.morvelt.app", "account", "db-key"}).exitStatus, 0);
  const auto before = log().size();
  startMorvelt();
  ASSERT_TRUE(logged("clipboard.failedToStart error=keyIsMissing", before)) << log();
  const auto rows = menuShowing("Start a new history…");
  ASSERT_NE(find(rows, "Clipboard history is not working: the key of the clipboard history is not in the keyring"),
            nullptr)
      << names(rows);
  EXPECT_EQ(keyItems(), 0u);
  EXPECT_EQ(testing::fileText(folder() / "clip.db"), history);

  // "Start a new history…" asks; agreed, the old files go aside and the next copy is kept.
  // (A menu opened right after another one closed may show its rows on the bus late: it is
  // opened again.)
  std::vector<Shown> open;
  ASSERT_TRUE(testing::eventually(
      [&] {
        open = openTrayMenu();
        if (find(open, "Start a new history…") != nullptr) return true;
        closeTrayMenu(open);
        return false;
      },
      30s, 500ms))
      << names(open);
  const Shown* row = find(open, "Start a new history…");
  ASSERT_TRUE(click(*row));
  std::vector<Shown> buttons;
  ASSERT_TRUE(testing::eventually(
      [&] {
        buttons = besideFocus(*focus_, morvelt_->pid, kPushButtonRole);
        return find(buttons, "Start a new history") != nullptr;
      },
      10s))
      << names(buttons);
  ASSERT_TRUE(click(*find(buttons, "Start a new history")));
  ASSERT_TRUE(logged("clipboard.newHistory keyWasThere=false setAside=true", before)) << log();
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(folder())) {
    if (entry.path().filename().string().starts_with("old-history-")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(testing::fileText(aside.front() / "clip.db"), history);
  EXPECT_TRUE(std::filesystem::exists(aside.front() / "rules.db"));
  EXPECT_EQ(keyItems(), 1u);

  copy("kept under the new key");
  const auto fresh = menuShowing("kept under the new key");
  EXPECT_EQ(find(fresh, "kept under the first key"), nullptr) << names(fresh);
  EXPECT_EQ(find(fresh, "Start a new history…"), nullptr) << names(fresh);

  // The old key found again: put back by hand with its files, the old history opens.
  stopMorvelt();
  dropCopies();
  for (const auto& entry : std::filesystem::directory_iterator(aside.front())) {
    std::filesystem::remove_all(folder() / entry.path().filename());
    std::filesystem::rename(entry.path(), folder() / entry.path().filename());
  }
  ASSERT_EQ(secretTool({"clear", "service", "com.morvelt.app", "account", "db-key"}).exitStatus, 0);
  testing::SpawnOptions store;
  store.arguments = {"secret-tool", "store", "--label=Morvelt — clipboard history key", "service", "com.morvelt.app",
                     "account",     "db-key"};
  store.environment = testing::environmentWith(desktop_->environment());
  store.standardInput = oldKey;
  std::string failure;
  auto storing = testing::spawn(store, &failure);
  ASSERT_TRUE(storing) << failure;
  ASSERT_TRUE(testing::eventually([&] { return !testing::isRunning(storing->record); }, 20s));
  testing::terminate(storing->record);
  ASSERT_EQ(secretTool({"lookup", "service", "com.morvelt.app", "account", "db-key"}).output, oldKey);
  startMorvelt();
  menuShowing("kept under the first key");
}

TEST_F(HistoryKeyX11, ADismissedUnlockMakesNoKeyAndTheHistoryOpensOnceUnlocked) {
  startHistory();
  copy("kept through the lock");
  menuShowing("kept through the lock");
  stopMorvelt();
  dropCopies();
  const std::string stored = secretTool({"lookup", "service", "com.morvelt.app", "account", "db-key"}).output;
  ASSERT_EQ(stored.size(), 64u);

  // The keyring as a login that did not unlock it leaves it: loaded locked from disk. The
  // program's first read asks to unlock it, once for the history and the rules; the user
  // dismisses the prompt.
  const auto before = log().size();
  startLockedAndDismiss();
  // The engine loaded, the rules after the same dismissal: no second prompt held them.
  ASSERT_TRUE(logged("tap.", before, 60s)) << log();
  EXPECT_TRUE(promptGone());
  EXPECT_EQ(keyItems(), 1u);
  // The menu says so, and opening it asks again; unlocked, the history is there as it was.
  // The prompt can come up while the menu is still being read and take the keys meant for the
  // menu (an Escape closing the menu then dismisses the prompt instead): a prompt in the way is
  // dismissed and the menu opened again until its row is read, then until a prompt stays up.
  std::vector<Shown> rows;
  testing::eventually(
      [&] {
        if (const auto early = unlockPrompt(0ms)) {
          if (!answerPrompt(*early, std::nullopt) || !promptGone()) return false;
        }
        rows = openTrayMenu();
        closeTrayMenu(rows);
        return find(rows, "⚠︎ The keyring is locked") != nullptr;
      },
      120s, 0ms);
  EXPECT_NE(find(rows, "⚠︎ The keyring is locked"), nullptr) << names(rows);
  EXPECT_NE(find(rows, "Clipboard history waits for the keyring"), nullptr) << names(rows);
  EXPECT_EQ(find(rows, "Start a new history…"), nullptr) << names(rows);
  std::optional<std::string> again;
  testing::eventually(
      [&] {
        again = unlockPrompt(15s);
        if (again) return true;
        openTrayMenu();
        key("Escape");
        return false;
      },
      120s, 0ms);
  ASSERT_TRUE(again) << log();
  ASSERT_TRUE(answerPrompt(*again, std::string("test")));
  EXPECT_TRUE(promptGone());
  menuShowing("kept through the lock");
  // The rules opened with it, and the warning left the menu.
  std::vector<Shown> unlocked;
  EXPECT_TRUE(testing::eventually(
      [&] {
        unlocked = openTrayMenu();
        closeTrayMenu(unlocked);
        return find(unlocked, "Quit") != nullptr && find(unlocked, "⚠︎ The keyring is locked") == nullptr;
      },
      60s, 500ms))
      << names(unlocked);
  EXPECT_EQ(secretTool({"lookup", "service", "com.morvelt.app", "account", "db-key"}).output, stored);
  EXPECT_EQ(keyItems(), 1u);
}

TEST_F(HistoryKeyX11, AKeyringUnlockedByAnotherProgramOpensTheHistoryAtOnce) {
  startHistory();
  stopMorvelt();

  // The login keyring loaded locked; the program's own prompt is dismissed.
  const auto before = log().size();
  startLockedAndDismiss();
  ASSERT_TRUE(logged("rules.failed step=open cause=key error=keyringIsLocked", before)) << log();
  ASSERT_TRUE(promptGone());

  // Another program asks for a secret, and the user unlocks the keyring at its prompt. Nobody
  // opens Morvelt's menu or history: both open by themselves.
  const auto unlockedAt = log().size();
  testing::SpawnOptions lookup;
  lookup.arguments = {"secret-tool", "lookup", "service", "com.morvelt.app", "account", "device-id"};
  lookup.environment = testing::environmentWith(desktop_->environment());
  std::string failure;
  auto other = testing::spawn(lookup, &failure);
  ASSERT_TRUE(other) << failure;
  const auto theirs = unlockPrompt();
  ASSERT_TRUE(theirs) << log();
  ASSERT_TRUE(answerPrompt(*theirs, std::string("test")));
  EXPECT_TRUE(testing::eventually([&] { return !testing::isRunning(other->record); }, 20s));
  testing::terminate(other->record);
  ASSERT_TRUE(logged("keyring.unlocked history=true rules=true", unlockedAt)) << log();
  ASSERT_TRUE(logged("clipboard.swept", unlockedAt)) << log();

  // A copy made now is kept, and the menu no longer speaks of the lock.
  copy("copied once the keyring opened");
  const auto rows = menuShowing("copied once the keyring opened");
  EXPECT_EQ(find(rows, "⚠︎ The keyring is locked"), nullptr) << names(rows);
  EXPECT_EQ(find(rows, "Clipboard history waits for the keyring"), nullptr) << names(rows);
  EXPECT_EQ(keyItems(), 1u);
}

}  // namespace
}  // namespace morvelt::ui
