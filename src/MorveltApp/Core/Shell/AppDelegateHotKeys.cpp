// The global hot keys: registered at launch for the chosen modules, each press turned into its
// action (the actions that type wait until the chord's keys are up, and hold the user's keys
// from then until they have typed), the never-correct chord armed only while a plate offers
// it, and the menu rows that run the same actions.

#include <algorithm>

#include "MorveltApp/Core/Corrections/CorrectionLog.h"
#include "MorveltApp/Core/Corrections/OutcomeText.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

// "title: message" of each failure, in the order of the actions' raw names, joined with "; ".
std::string joined(const std::map<HotkeyID, std::string>& failures) {
  std::vector<std::pair<std::string_view, std::string>> entries;
  for (const auto& [id, entry] : failures) entries.emplace_back(id.rawValue(), entry);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [raw, entry] : entries) {
    if (!out.empty()) out += "; ";
    out += entry;
  }
  return out;
}

}  // namespace

void AppDelegate::registerHotKey() {
  // The heads-up display comes up with the hot keys: its plates name their chords.
  makeFeedback();
  auto self = weak();
  if (HotkeyRegistrar* registrar = env_.corrections.hotkeys) {
    hotkeys_ = std::make_unique<HotkeyCenter>(*registrar, [self](HotkeyID id) {
      if (auto app = self.lock()) app->hotkeyPressed(id);
    });
    neverCorrect_ = std::make_unique<NeverCorrectChord>(*hotkeys_, [self] {
      auto app = self.lock();
      return app ? app->settings().binding(HotkeyID::neverCorrectWord) : HotkeyID::neverCorrectWord.defaultBinding();
    });
  }
  if (hud_) {
    HUDPresenter::Chords chords;
    chords.undo = [self]() -> std::optional<HotkeyBinding> {
      auto app = self.lock();
      return app && app->hotkeys_ ? app->hotkeys_->binding(HotkeyID::undoCorrection) : std::nullopt;
    };
    chords.correct = [self]() -> std::optional<HotkeyBinding> {
      auto app = self.lock();
      return app && app->hotkeys_ ? app->hotkeys_->binding(HotkeyID::correct) : std::nullopt;
    };
    chords.holdNeverCorrect = [self]() -> std::optional<HotkeyBinding> {
      auto app = self.lock();
      if (!app || !app->neverCorrect_) return std::nullopt;
      return app->neverCorrect_->hold(NeverCorrectChord::offerFor(app->pending_ ? &*app->pending_ : nullptr));
    };
    chords.releaseNeverCorrect = [self] {
      auto app = self.lock();
      if (app && app->neverCorrect_) app->neverCorrect_->release();
    };
    presenter_ = std::make_unique<HUDPresenter>(*caret_, *hud_, *announcer_, *caretObserver_, std::move(chords),
                                                [self] {
                                                  auto app = self.lock();
                                                  return app ? app->statusItemAnchor() : ScreenRect{};
                                                });
  }
  if (!hotkeys_) return;
  const auto failures = hotkeys_->registerDefaults(settings().hotkeyOverrides(),
                                                   HotkeyID::forModules(settings().modules()));
  hotkeyFailures_.clear();
  for (const auto& [id, failure] : failures) hotkeyFailures_[id] = id.title() + ": " + failure.message();
  if (hotkeyFailures_.empty()) return;
  lastResult_ = l10n::localizedFormat(textDomain, "shortcuts did not register: %@", {joined(hotkeyFailures_)});
}

void AppDelegate::registerModuleChords() {
  if (!hotkeys_) return;
  const auto wanted = HotkeyID::forModules(settings().modules());
  const auto chords = settings().hotkeyOverrides();
  for (const HotkeyID id : HotkeyID::allCases) {
    if (id.isDynamic()) continue;
    if (!wanted.contains(id)) {
      hotkeys_->unregister(id);
      hotkeyFailures_.erase(id);
      continue;
    }
    if (hotkeys_->binding(id)) continue;
    const auto chord = chords.contains(id) ? chords.at(id) : id.defaultBinding();
    if (const auto failure = hotkeys_->registerHotkey(id, chord)) {
      hotkeyFailures_[id] = id.title() + ": " + failure->message();
    } else {
      hotkeyFailures_.erase(id);
    }
  }
}

ChordRegistrar* AppDelegate::chordRegistrar() {
  if (!chordRegistrar_ && hotkeys_) chordRegistrar_ = std::make_unique<CenterChordRegistrar>(*hotkeys_);
  return chordRegistrar_.get();
}

ChordConflicts& AppDelegate::chordConflicts() {
  if (!chordConflicts_) {
    chordConflicts_ = std::make_shared<ScannerChordConflicts>(env_.corrections.hotkeys, env_.corrections.shortcuts,
                                                              env_.clock);
  }
  return *chordConflicts_;
}

void AppDelegate::hotKeyFired(std::uint32_t carbonID) {
  if (hotkeys_) hotkeys_->fired(carbonID);
}

void AppDelegate::hotkeyPressed(HotkeyID id) {
  // The correction actions type once the chord's keys are up: the user's keys are held from that
  // very moment (the next key often follows at once), unless another chord waits and this one
  // is ignored. The transform menu needs the keyboard: its result is held for once it closes.
  const bool types = id == HotkeyID::correct || id == HotkeyID::convertAll || id == HotkeyID::undoCorrection;
  if (!chordRelease().waiting() && types) holdKeysForAction();
  dispatch_->fire(id);
}

void AppDelegate::holdKeysForAction() {
  dropHeldKeys();
  if (values_.liveTap) heldKeys_ = values_.liveTap->holdKeysOnceUp(actionHoldLimit, ChordRelease::waitLimit);
}

AppDelegate::ActionHold AppDelegate::takeHeldKeys() {
  auto hold = std::move(heldKeys_);
  // Not in place in time (a key stayed down, the keyboard is another client's, or a hold was on
  // already): the action reads and types unheld, as where no keys can be held.
  if (hold) {
    (void)hold->settle(static_cast<std::uint64_t>(std::chrono::nanoseconds(actionHoldSettle).count()));
    // Kept for the action's typing, with no time added: a limit that meets that typing (the program
    // held up past it) lets it finish, or stops it, before the keys go.
    (void)hold->keep(0);
  }
  return ActionHold(std::move(hold), applier_.get());
}

void AppDelegate::dropHeldKeys() {
  if (auto hold = std::move(heldKeys_)) hold->release();
}

ChordRelease& AppDelegate::chordRelease() {
  if (chordRelease_) return *chordRelease_;
  auto self = weak();
  if (ModifierState* modifiers = env_.corrections.modifiers) {
    chordRelease_ = std::make_unique<ChordRelease>(env_.mainLoop, *modifiers, env_.clock);
    chordRelease_->keyHeld = [self, modifiers](HotkeyID id) {
      auto app = self.lock();
      return app && modifiers->keyHeld(app->chordFor(id).keyCode);
    };
  } else {
    // Without the modifier state every chord counts as let go.
    chordRelease_ = std::make_unique<ChordRelease>(
        env_.mainLoop, [] { return std::uint64_t{0}; },
        [&clock = env_.clock] { return std::chrono::nanoseconds(clock.uptimeNanoseconds()); });
  }
  chordRelease_->refused = [self](HotkeyID, std::chrono::nanoseconds) {
    if (auto app = self.lock()) {
      app->dropHeldKeys();
      app->chordStillHeld();
    }
  };
  chordRelease_->note = [](const LogLine& line) { CorrectionLog::write(line); };
  // Each action holds the application weakly: a chord let go after it has gone does nothing.
  auto run = [self](void (AppDelegate::*method)()) -> HotkeyDispatch::Action {
    return [self, method] {
      if (auto app = self.lock()) (app.get()->*method)();
    };
  };
  // The actions that type go a moment after the chord's keys came up (see chordSettle), with the
  // user's keys held until they are done.
  auto settled = [self](HotkeyDispatch::Action action) -> HotkeyDispatch::Action {
    return [self, action = std::move(action)] {
      auto app = self.lock();
      if (!app) return;
      app->settleTimer_ = app->env_.mainLoop.after(chordSettle, [self, action] {
        auto again = self.lock();
        if (!again) return;
        const ActionHold held = again->takeHeldKeys();
        action();
      });
    };
  };
  HotkeyDispatch::Actions actions;
  actions.correct = settled([self] {
    if (auto app = self.lock()) app->runSelection(false);
  });
  actions.convertAll = settled([self] {
    if (auto app = self.lock()) app->runSelection(true);
  });
  actions.undoCorrection = settled(run(&AppDelegate::revertLast));
  actions.pasteNext = settled(run(&AppDelegate::pasteNextFired));
  actions.clipboardPanel = run(&AppDelegate::toggleClipboardPanel);
  // The menu pops up once the chord's keys are up: an X server keeps the keyboard with the
  // chord's grab while its key is down, and a menu that cannot take the keyboard would leave
  // the arrow keys to the application underneath.
  actions.transform = [self] {
    if (auto app = self.lock()) app->whenReleased(HotkeyID::transform, [](AppDelegate& a) { a.transformSelection(); });
  };
  actions.neverCorrectWord = run(&AppDelegate::neverCorrectThisWord);
  dispatch_ = std::make_unique<HotkeyDispatch>(*chordRelease_, std::move(actions));
  return *chordRelease_;
}

void AppDelegate::whenReleased(HotkeyID id, std::function<void(AppDelegate&)> action) {
  (void)chordRelease();
  dispatch_->whenReleased(id, [self = weak(), id, action = std::move(action)] {
    auto app = self.lock();
    if (!app) return;
    app->settleTimer_ = app->env_.mainLoop.after(chordSettle, [self, id, action] {
      auto again = self.lock();
      if (!again) return;
      // The transform menu takes the keyboard, which a hold would keep from it: its result is
      // held for once it closes.
      if (id == HotkeyID::transform) again->dropHeldKeys();
      const ActionHold held = again->takeHeldKeys();
      action(*again);
    });
  });
}

void AppDelegate::chordStillHeld() {
  lastResult_ = OutcomeText::chordStillHeld();
  showHUD(CorrectionHUDModel::Kind::refused, "", "", lastResult_, tracker_.currentPID.value_or(0),
          tracker_.current.value_or(""));
  refreshMenu();
}

void AppDelegate::pasteNextFired() {
  if (auto* history = clipboardHistory(); history != nullptr && history->state().isRunning()) {
    // Rows marked in the panel make a new queue; otherwise the queue's next entry goes, the
    // panel out of the way first so that the paste lands in the application under it.
    if (panel_) {
      if (auto marked = panel_->markedIDsForQueue(); !marked.empty()) {
        startQueue(std::move(marked));
        return;
      }
    }
    const bool hadQueue = pasteQueue_->queue().has_value();
    pasteQueue_->pasteNext([self = weak()] {
      auto app = self.lock();
      if (app && app->panel_) app->panel_->dismissForQueue();
    });
    // Without a queue the chord opens one that records the copies to come.
    if (const auto& open = pasteQueue_->queue(); !hadQueue && open && open->recording) {
      DiagnosticLog::write(LogLine("queue.recording"), DiagnosticLog::Channel::clipboard);
    }
    return;
  }
  lastResult_ = OutcomeText::clipboardNotWorking();
  refreshMenu();
}

void AppDelegate::correctFromMenu() {
  // After the menu has closed, so that the keys typed reach the application and not the menu;
  // once the keys of a chord are up, as for the chord itself.
  env_.mainLoop.post([self = weak()] {
    auto app = self.lock();
    if (!app) return;
    if (!app->chordRelease().waiting()) app->holdKeysForAction();
    app->whenReleased(HotkeyID::correct, [](AppDelegate& a) { a.runSelection(false); });
  });
}

void AppDelegate::revertFromMenu() {
  env_.mainLoop.post([self = weak()] {
    auto app = self.lock();
    if (!app) return;
    if (!app->chordRelease().waiting()) app->holdKeysForAction();
    app->whenReleased(HotkeyID::undoCorrection, [](AppDelegate& a) { a.revertLast(); });
  });
}

void AppDelegate::appendHotKeyRows(std::vector<MenuRow>& rows) {
  // The status line moves on with the next outcome; a chord that did not register stays
  // missing, and so does its line.
  if (hotkeyFailures_.empty()) return;
  rows.push_back(
      MenuRow::info(l10n::localizedFormat(textDomain, "shortcuts did not register: %@", {joined(hotkeyFailures_)})));
}

}  // namespace morvelt::app
