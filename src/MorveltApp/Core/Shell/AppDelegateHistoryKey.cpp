// The history's key in the application: a clipboard history and a rules database that wait for
// a locked keyring open as soon as it is unlocked, whoever unlocks it, and try again (the
// keyring's prompt showing once more) when the user opens the menu or the history panel; a
// history whose key the keyring lost is set aside, on the user's word, for a new one.

#include "ClipCore/DatabaseKey.h"
#include "MorveltApp/Core/Failures/FailureText.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

using KeyTrouble = ClipboardHistory::KeyTrouble;

std::string localized(const char* english) { return l10n::localized(textDomain, english); }

// What setting the old history aside came to: where its files went, or the status text of
// the failure.
struct NewHistoryOutcome {
  clip::DatabaseKey::NewHistory made;
  std::optional<std::string> failure;
};

NewHistoryOutcome startAnew(clip::KeychainStore& keychain, const std::filesystem::path& folder,
                            const std::filesystem::path& lockFile, std::int64_t now) {
  NewHistoryOutcome out;
  const auto failed = [&](const std::string& description) {
    out.failure = l10n::localizedFormat(textDomain, "no new history was started: %@", {description});
  };
  try {
    out.made = clip::DatabaseKey::startAnew(keychain, clip::SystemKeychain::service, clip::KeyedFiles(folder), now,
                                            lockFile);
  } catch (const clip::DatabaseKey::Failure& e) {
    failed(e.describe());
  } catch (const clip::KeychainFailure& e) {
    failed(FailureText::of(e));
  } catch (const clip::RandomSourceFailure& e) {
    failed(e.describe());
  } catch (const std::filesystem::filesystem_error& e) {
    failed(l10n::localizedFormat(textDomain, "the old history could not be moved aside: %@", {FailureText::of(e)}));
  }
  return out;
}

}  // namespace

bool AppDelegate::historyKeyMissing() const {
  const ClipboardHistory* history = clipboardHistory();
  return (history != nullptr && history->keyTrouble() == KeyTrouble::missing) ||
         rulesKeyTrouble_ == KeyTrouble::missing;
}

void AppDelegate::menuOpened() { retryLockedKeyring(); }

bool AppDelegate::waitsForKeyring() const {
  const ClipboardHistory* history = clipboardHistory();
  return (history != nullptr && history->keyTrouble() == KeyTrouble::locked) || rulesKeyTrouble_ == KeyTrouble::locked;
}

void AppDelegate::followKeyringLock() {
  if (!waitsForKeyring()) {
    keyringUnlocks_.reset();
    return;
  }
  if (keyringUnlocks_.active()) return;
  // Heard on the keyring watch's own thread.
  keyringUnlocks_ = env_.keychain.observeUnlocks([hop = hop_, self = weak()] {
    hop.post([self] {
      if (auto app = self.lock()) app->keyringUnlocked();
    });
  });
}

void AppDelegate::keyringUnlocked() {
  ++keyringUnlocksHeard_;
  ClipboardHistory* history = clipboardHistory();
  const bool historyWaits = history != nullptr && history->keyTrouble() == KeyTrouble::locked;
  const bool rulesWait = rulesKeyTrouble_ == KeyTrouble::locked;
  if (!historyWaits && !rulesWait) return;
  DiagnosticLog::write(LogLine("keyring.unlocked", {LogField("history", historyWaits), LogField("rules", rulesWait)}),
                       DiagnosticLog::Channel::clipboard);
  // Unlocked, the keyring answers without a prompt.
  if (historyWaits) history->retry({});
  if (rulesWait) reopenRules();
}

void AppDelegate::retryLockedKeyring() {
  ClipboardHistory* history = clipboardHistory();
  const bool historyWaits = history != nullptr && history->keyTrouble() == KeyTrouble::locked;
  const bool rulesWait = rulesKeyTrouble_ == KeyTrouble::locked;
  if (!historyWaits && !rulesWait) return;
  // The user asked: the keyring may prompt again. Both start before either reads it, so its
  // one prompt answers both.
  env_.keychain.promptAgain();
  if (historyWaits) history->retry({});
  if (rulesWait) reopenRules();
}

// MARK: A new history

void AppDelegate::confirmNewHistory() {
  if (!historyKeyMissing()) return;
  AppViews::Question question{
      localized("Start a new clipboard history?"),
      localized("The keyring has no key for the clipboard history, so it cannot be opened. Its files — the history "
                "and the rules, snippets and transformations kept with it — move to a new folder beside them; "
                "nothing is deleted. If the old key turns up, put it back in the keyring and move the files back."),
      localized("Start a new history"), localized("Cancel")};
  env_.views.ask(question, [self = weak()](bool start) {
    if (!start) return;
    if (auto app = self.lock()) app->startNewHistory();
  });
}

void AppDelegate::startNewHistory() {
  if (newHistoryUnderWay_ || !historyKeyMissing()) return;
  // Nothing may hold the files that move.
  const ClipboardHistory* history = clipboardHistory();
  if ((history != nullptr && history->state().isRunning()) || rules_ || rulesReopening_) return;
  newHistoryUnderWay_ = true;
  offMain([&keychain = env_.keychain, folder = keyedFolder(), lockFile = env_.folders.keychainLock,
           now = nowMilliseconds()] { return startAnew(keychain, folder, lockFile, now); },
          [](AppDelegate& app, NewHistoryOutcome outcome) {
            app.newHistoryUnderWay_ = false;
            if (outcome.failure) {
              app.lastResult_ = *outcome.failure;
              app.refreshMenu();
              return;
            }
            DiagnosticLog::write(
                LogLine("clipboard.newHistory", {LogField("keyWasThere", outcome.made.keyWasThere),
                                                 LogField("setAside", outcome.made.setAside.has_value())}),
                DiagnosticLog::Channel::clipboard);
            if (outcome.made.keyWasThere) {
              app.lastResult_ = localized("the history's key is in the keyring again — nothing was moved");
            } else if (outcome.made.setAside) {
              app.lastResult_ = l10n::localizedFormat(textDomain, "a new history started; the old one is in “%@”",
                                                      {outcome.made.setAside->string()});
            } else {
              app.lastResult_ = localized("a new history started");
            }
            // Both open with the key the keyring holds now.
            if (ClipboardHistory* running = app.clipboardHistory()) running->retry({});
            app.reopenRules();
            app.refreshMenu();
          });
}

// MARK: The rules database again

void AppDelegate::engineChainSettled() {
  engineSettled_ = true;
  if (rulesReopenWanted_) reopenRules();
}

void AppDelegate::reopenRules() {
  if (rules_) {
    rulesReopenWanted_ = false;
    return;
  }
  // The engine chain opens it the first time, and an opening under way may have read the
  // keyring before it was unlocked: this one waits for them, and is not lost (no second unlock
  // comes to ask again).
  if (!engineSettled_ || rulesReopening_) {
    rulesReopenWanted_ = true;
    return;
  }
  rulesReopenWanted_ = false;
  rulesReopening_ = true;
  auto self = weak();
  auto then = [self](void (AppDelegate::*step)(std::function<void()>), std::function<void()> next) {
    return [self, step, next = std::move(next)] {
      if (auto app = self.lock()) (app.get()->*step)(next);
    };
  };
  auto done = [self] {
    if (auto app = self.lock()) {
      app->rulesReopening_ = false;
      if (app->rulesReopenWanted_) app->reopenRules();
      app->refreshMenu();
    }
  };
  then(&AppDelegate::openRules,
       then(&AppDelegate::loadRules, then(&AppDelegate::loadProfiles, then(&AppDelegate::loadLibraries, done))))();
}

}  // namespace morvelt::app
