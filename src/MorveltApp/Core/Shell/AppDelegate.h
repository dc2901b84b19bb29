#pragma once
// The application object: the one owner of every service for the life of the process. When
// launching has finished it brings the services up in a fixed order, loads the correction
// engine and opens the rules database off the main thread, keeps the status menu and icon in
// step with its state, follows the front application, queues every rules write on one chain,
// and stops in order when the application ends.
//
// Everything here runs on the main thread. Work done on other threads (the keychain, the
// databases, the layout catalog, the spell lexicon) hands its result back through the main
// loop. Closures handed to services hold the application weakly and do nothing once it is
// gone.
//
// Later features plug in by adding their own fields, filling their factory in
// `AppEnvironment::services`, and giving rows to the status menu's sections (see the hooks
// under "Status menu sections" below).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipCore/ClipDatabase.h"
#include "KeyTapCore/FrontmostAppTracker.h"
#include "KeyTapCore/FrontmostSlot.h"
#include "KeyTapCore/InputSourceSlots.h"
#include "KeyTapCore/LiveSession.h"
#include "KeyTapCore/MenubarState.h"
#include "KeyTapCore/ProfileTable.h"
#include "KeyTapCore/ScopeTable.h"
#include "KeyTapCore/SecureInputMonitor.h"
#include "KeyTapCore/TextApplier.h"
#include "KeyTapCore/UserKeyDowns.h"
#include "LayoutCore/AggressivenessLevel.h"
#include "LayoutCore/CorrectionJournal.h"
#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/ExceptionStore.h"
#include "LayoutCore/LayoutCatalog.h"
#include "LayoutCore/LayoutChangeObserver.h"
#include "LayoutCore/LayoutSnapshot.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutCore/SelectionCorrector.h"
#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/Libraries/SnippetLibrary.h"
#include "MorveltApp/Core/Libraries/TransformLibrary.h"
#include "MorveltApp/Core/LiveTap.h"
#include "MorveltApp/Core/LiveTapContext.h"
#include "MorveltApp/Core/Menu/MenuRow.h"
#include "MorveltApp/Core/Menu/StatusItem.h"
#include "MorveltApp/Core/ProcessValues.h"
#include "MorveltApp/Core/Settings/Settings.h"
#include "MorveltApp/Core/Shell/AppEnvironment.h"
#include "MorveltApp/Core/Shell/ClipboardControl.h"
#include "MorveltApp/Core/Shell/CorrectorRecipe.h"
#include "MorveltApp/Core/Shell/MainThreadHop.h"
#include "MorveltApp/Core/Shell/RecentApps.h"
#include "MorveltApp/Core/Shell/WorkerQueue.h"
// Corrections, feedback at the caret, global hot keys.
#include "KeyTapCore/CaretProbe.h"
#include "KeyTapCore/SelectionReader.h"
#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"
#include "MorveltApp/Core/Appearance/AppearanceTraits.h"
#include "MorveltApp/Core/Caret/CaretLocator.h"
#include "MorveltApp/Core/Caret/CaretObserver.h"
#include "MorveltApp/Core/HotKeys/CenterChordRegistrar.h"
#include "MorveltApp/Core/HotKeys/ChordRelease.h"
#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"
#include "MorveltApp/Core/HotKeys/HotkeyDispatch.h"
#include "MorveltApp/Core/HotKeys/NeverCorrectChord.h"
#include "MorveltApp/Core/HotKeys/ScannerChordConflicts.h"
#include "MorveltApp/Core/Hud/CorrectionHUDController.h"
#include "MorveltApp/Core/Hud/HUDPresenter.h"
#include "MorveltApp/Core/Libraries/TransformOption.h"
#include "MorveltApp/Core/Live/CaretNotices.h"
#include "MorveltApp/Core/Live/PendingHint.h"
#include "MorveltApp/Core/Log/KeyringNotes.h"
#include "MorveltApp/Core/Log/LogField.h"
#include "Platform/Accessibility/TerminalCheck.h"
#include "Platform/Base/Registration.h"
#include "Platform/Session/AccessibilityStatus.h"
#include "Platform/Session/FrontApplication.h"
// Status menu sections, windows, the paste queue and the first run.
#include "ClipRules/RulesModel.h"
#include "MorveltApp/Core/AppRules/AppRulesController.h"
#include "MorveltApp/Core/History/HistoryPanel.h"
#include "MorveltApp/Core/Onboarding/OnboardingWindowController.h"
#include "MorveltApp/Core/Preferences/PreferencesWindowController.h"
#include "MorveltApp/Core/Queue/PasteQueueController.h"
#include "MorveltApp/Core/Readiness/Readiness.h"
#include "MorveltApp/Core/Shell/ClipboardHistory.h"
// Clipboard history in the application.
#include "MorveltApp/Core/Clipboard/ClipboardEnvironment.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Core/History/ClipboardPanelView.h"
#include "MorveltApp/Core/History/Tools/PanelTools.h"
#include "MorveltApp/Core/Shell/ExclusionRow.h"

namespace morvelt::app {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
 public:
  // The longest shutdown waits for the clipboard service to stop, and again for the rules
  // write chain to drain and the database to close.
  static constexpr std::chrono::milliseconds shutdownWait{2000};
  // How long the rules database may wait for the keyring before the layouts and live correction
  // go ahead without it (as they do while the keyring is locked); the rules join them later.
  static constexpr std::chrono::milliseconds keyringPatience{2000};
  // How often secure keyboard entry is polled.
  static constexpr std::chrono::milliseconds secureInputPoll{2000};
  // The timed pause.
  static constexpr std::int64_t pauseMinutes = 15;

  // How the load of a stored rule set ended. A whole-set save replaces every stored row, so
  // it goes out only after the set it replaces has loaded.
  enum class SetLoad : std::uint8_t { notYet, loaded, failed };

  // Creates the application object and its field values; reads no file, setting or key and
  // registers nothing. Main thread.
  static std::shared_ptr<AppDelegate> make(AppEnvironment environment, ProcessValues values);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // MARK: Process values

  // The build label ("Zyn").
  [[nodiscard]] const std::string& tier() const noexcept { return values_.tier; }
  // The live keyboard tap, or none.
  [[nodiscard]] const std::shared_ptr<LiveTap>& liveTap() const noexcept { return values_.liveTap; }
  // The build's commit when the build knew it, else the executable's modification time as
  // "d MMM HH:mm" in the interface's language, else "?"; computed once.
  [[nodiscard]] static const std::string& buildStamp();
  // The application's build number, or "?"; read on every use.
  [[nodiscard]] static std::string appBuild();
  // The stamp rule itself, over an explicit commit text, executable path and language ("uk").
  [[nodiscard]] static std::string buildStamp(const std::optional<std::string>& commit,
                                              const std::filesystem::path& executable,
                                              const std::string& language = "en");

  // MARK: Life cycle

  // Start-up, once, in this order: the stored level, the front-application, wake and secure
  // input observers, the update checker, the status item and its icon, the engine (which goes
  // on loading after this returns), the clipboard service when its module is on, the text
  // applier, the paste queue, the hot keys, the spell lexicon's warm-up, the secure-input
  // poll, the menu, and the first-run window when it was never completed.
  void applicationDidFinishLaunching();
  // Shutdown, once: stops the live tap and the clipboard service (waiting at most
  // `shutdownWait`), accepts the pending correction, flushes pending edits, then waits at most
  // `shutdownWait` for the rules write chain to drain and the database to close. The main
  // loop keeps running its queued work during both waits.
  void applicationWillTerminate();
  // The menu's "Quit" and the signals that end the process: shutdown, then the main loop ends.
  void quit();

  // MARK: Engine

  // Asks the layout catalog for a fresh snapshot (a rebuild, or only the active layout) and
  // adopts it when newer; returns at once.
  void catchUpLayouts(bool rebuild);
  // The snapshot adoption rule: an incoming snapshot replaces the held one only when its
  // generation is greater; with none held, only when it is greater than 0.
  [[nodiscard]] static bool adopts(const layout::LayoutSnapshot* held, const layout::LayoutSnapshot& incoming);

  // MARK: Front application

  // Publishes the front application for the tap thread and moves the slot's generation.
  void publishFrontmost();

  // MARK: Rules write chain

  // Queues a write after every write queued before it; it runs off the main thread and hands
  // its outcome back through the main loop itself.
  void enqueue(std::function<void()> work);
  // Queues a save of every exception row, taken now; nothing without a database, and refused
  // (said in the status line) after the stored rows failed to load.
  void saveRules();
  // Queues a save of the user's profile entries, taken now; the same conditions.
  void saveProfiles();
  // Hands the snippets to the snippet library, which queues its own write; its answer.
  LibrarySaveOutcome saveSnippets(std::vector<transform::Snippet> snippets);
  // A write to the rules database failed (`what`: "exceptions", "profiles", "transforms",
  // "snippets"): logged by what it was and `detail` (what kept the file and its code; never the
  // library's words), and `text` said on the status line at once.
  void writeFailed(LogLiteral what, std::string text, std::vector<LogField> detail = {});
  // Records the pending correction as kept (its learned penalties decay) and saves the rules.
  void acceptPending();

  // MARK: Status menu and icon

  // Redraws the icon, republishes the front-application slot, then builds every row of the
  // status menu again from the current state and hands them to the status item.
  void refreshMenu();
  // Draws the status icon for the current state and the correction flash.
  void applyIcon();
  [[nodiscard]] keytap::MenubarState menubarState();
  // The symbol for a state and whether the flash is lit.
  [[nodiscard]] static StatusSymbol symbolFor(const keytap::MenubarState& state, bool lit) noexcept;
  // The 0.7-second check mark after an applied correction.
  void flashCorrection();
  // The chord the status menu shows for an action: the registered one, else its default.
  [[nodiscard]] HotkeyBinding chordFor(HotkeyID id) const;

  // Menu commands. "Accessibility" asks the user to switch the session's accessibility on while
  // it is off (and switches it only on their yes); otherwise it looks for the bus again.
  void openAccessibility();
  void requestPostEvents();
  void turnOnLiveCorrection();
  void pauseForAWhile();
  void pauseIndefinitely();
  void resumeNow();
  // The correction commands of the menu; the hot-key actions fill them in.
  void correctFromMenu();
  void revertFromMenu();
  void neverCorrectHere();
  void neverCorrectAnywhere();

  // MARK: Live correction

  // Writes the front-application word the tap thread reads; the generation stays.
  void republishSlot();
  // Rebuilds the selection corrector when what it was built from changed, tells the live tap,
  // writes the "ready" status line and tries to start the live tap; rebuilds the menu.
  void rebuildCorrector();
  // Starts the live tap once, when every condition of its ladder holds.
  void startLiveTapIfPossible();
  // The user switched live correction on ("live-correction-opt-in.v1").
  [[nodiscard]] bool liveCorrectionConsented();
  // What the live tap is started with: the shared tables and the closures back into here.
  [[nodiscard]] LiveTapContext liveTapContext();
  // A live session over the current candidates and level; nothing without candidates or a
  // layout snapshot.
  [[nodiscard]] std::optional<keytap::LiveSession> makeLiveSession();
  // A live correction the tap handed over; the live injection path completes it.
  void injectLive(const layout::Correction& correction, const std::string& typedSourceID, std::int32_t pid,
                  std::chrono::nanoseconds age, keytap::AppPolicyBits policy, bool force);
  // A live word whose replacement would show past the bound: left as typed, the keys let go.
  void refuseSlowField(const layout::Correction& correction, std::chrono::nanoseconds shownAfter,
                       keytap::CaretProbe& probe);

  // MARK: State

  // The settings model, made on first use (balanced default level, the standard retention
  // ceiling).
  Settings& settings();
  TransformLibrary& transformLibrary();
  SnippetLibrary& snippetLibrary();

  // The status line: the outcome of the last action, failures included.
  [[nodiscard]] const std::string& lastResult() const noexcept { return lastResult_; }
  // Writes the status line; the menu shows it at its next rebuild.
  void setLastResult(std::string text) { lastResult_ = std::move(text); }
  // Writes a failure to the status line. Until something else is written there, the corrector's
  // "ready" line does not replace it: a failure met while the program starts stays in view.
  void reportFailure(std::string text);
  // A failure reported earlier is over: while the status line still shows it, the line gives way
  // to the "ready" line.
  void clearFailure(const std::string& text);

  // The last applied correction not yet accepted, the unit of undo.
  [[nodiscard]] const std::optional<layout::AppliedCorrection>& pending() const noexcept { return pending_; }
  void setPending(std::optional<layout::AppliedCorrection> correction);
  // The correction the user just undid and the rule it may become; the undo sets them.
  void setRejected(std::optional<layout::AppliedCorrection> correction,
                   std::optional<layout::CorrectionJournal::Rule> rule, std::vector<layout::Escalation> offered);

  [[nodiscard]] const layout::AggressivenessLevel& level() const noexcept { return level_; }
  [[nodiscard]] const std::optional<layout::SelectionCorrector>& corrector() const noexcept { return corrector_; }
  [[nodiscard]] const std::vector<layout::LayoutTable>& candidates() const noexcept { return candidates_; }
  [[nodiscard]] const std::shared_ptr<const layout::LayoutSnapshot>& snapshot() const noexcept { return snapshot_; }
  [[nodiscard]] const std::map<layout::LanguageTag, layout::NGramModel>& models() const noexcept { return models_; }
  [[nodiscard]] const std::shared_ptr<const layout::LexiconOracle>& spellLexicon() const noexcept {
    return spellLexicon_;
  }
  [[nodiscard]] const std::shared_ptr<layout::ExceptionIndex>& exceptions() const noexcept { return exceptions_; }
  [[nodiscard]] const std::shared_ptr<clip::ClipDatabase>& rules() const noexcept { return rules_; }
  [[nodiscard]] bool hasRulesStore() const noexcept { return static_cast<bool>(store_); }
  [[nodiscard]] bool hasProfileStore() const noexcept { return static_cast<bool>(profileStore_); }
  [[nodiscard]] SetLoad rulesLoad() const noexcept { return rulesLoad_; }
  [[nodiscard]] SetLoad profilesLoad() const noexcept { return profilesLoad_; }
  [[nodiscard]] const keytap::ProfileTable& profiles() const noexcept { return profiles_; }
  [[nodiscard]] const keytap::FrontmostAppTracker& tracker() const noexcept { return tracker_; }
  [[nodiscard]] const RecentApps& recentApps() const noexcept { return recentApps_; }
  [[nodiscard]] const std::optional<std::string>& secureHolder() const noexcept { return secureHolder_; }
  [[nodiscard]] const keytap::PauseState& pauseState() const noexcept { return pauseState_; }
  [[nodiscard]] bool liveTapStarted() const noexcept { return liveTapStarted_; }
  [[nodiscard]] const std::optional<std::string>& liveTapStatus() const noexcept { return liveTapStatus_; }
  [[nodiscard]] const std::shared_ptr<ClipboardControl>& clipboard() const noexcept { return clipboard_; }
  [[nodiscard]] keytap::TextApplier* applier() const noexcept { return applier_.get(); }
  [[nodiscard]] const std::shared_ptr<keytap::FrontmostSlot>& frontmostSlot() const noexcept { return frontmostSlot_; }
  [[nodiscard]] const std::shared_ptr<keytap::InputSourceSlots>& inputSourceSlots() const noexcept {
    return inputSourceSlots_;
  }
  [[nodiscard]] const std::shared_ptr<keytap::ScopeTable>& scopeTable() const noexcept { return scopeTable_; }
  [[nodiscard]] const std::shared_ptr<keytap::UserKeyDowns>& userKeyDowns() const noexcept { return userKeyDowns_; }
  [[nodiscard]] const AppEnvironment& environment() const noexcept { return env_; }
  // Whether the engine chain has run to its end: the first layout snapshot landed (or, without
  // models, the libraries settled).
  [[nodiscard]] bool engineSettled() const noexcept { return engineSettled_; }

  // MARK: Corrections, feedback at the caret, global hot keys
  // (AppDelegateLiveInjection.cpp, AppDelegateFeedback.cpp, AppDelegateHotKeys.cpp,
  // AppDelegateCorrections.cpp, AppDelegateTransform.cpp, AppDelegateUndo.cpp)

  // The layout module or its layouts were switched on or off (the settings window, the
  // first-run window): the live tap and the correction chords follow at once.
  void modulesChanged();

  // Shows a plate at the target's caret: the one way the actions give feedback there.
  void showHUD(CorrectionHUDModel::Kind kind, std::string_view before, std::string_view after,
               const std::string& message, std::int32_t pid, std::string_view bundleID);
  // The status item's rectangle, the caret ladder's last rung (bottom-left screen coordinates).
  [[nodiscard]] ScreenRect statusItemAnchor() const;
  // An application's name: its desktop entry's, else the name its window gives, else its id
  // ("this application" for the empty id).
  [[nodiscard]] std::string appName(std::string_view bundleID) const;
  // The log fields every applied or unchanged selection, word or line correction ends with.
  [[nodiscard]] static std::vector<LogField> verdict(const layout::SelectionCorrection& correction);

  // A pressed global chord by its registration number (1 to 7; others are ignored).
  void hotKeyFired(std::uint32_t carbonID);
  // Runs `action` once the modifiers of `id`'s chord are up; nothing once the application is
  // gone.
  void whenReleased(HotkeyID id, std::function<void(AppDelegate&)> action);
  // How long after a chord's keys came up its typing action starts: an X server ends the chord's
  // key grab with a focus change in the application in front, which must be through before
  // keys are typed there.
  static constexpr std::chrono::milliseconds chordSettle{20};
  // How long the user's keys stay held for the typing of a live correction at the most: the
  // walk's own pauses and a busy desktop's delays. The typing lets them go as soon as it is
  // done (some 40 ms); only a program held up mid-typing keeps them longer, and a key of
  // theirs let through then would land inside the replacement.
  static constexpr std::chrono::milliseconds liveTypingReserve{3000};
  // How long a live word's caret is read for, until the word has landed: with the user's keys
  // held (a busy desktop may take most of the hold to deliver the word and answer), and without.
  static constexpr std::chrono::milliseconds heldWordReadLimit{900};
  static constexpr std::chrono::milliseconds typedWordReadLimit{250};
  // How long a live replacement is looked for in the field after the field last changed from
  // what it showed, the user's keys still held (it shows at once where the application is
  // quick), and in all: a field may show the word as typed, or not answer, for a while before
  // its first change, and then the typing a few keys at a time (Chromium's accessibility tree
  // follows its page a few frames behind, seconds on a starved desktop). Both end within the
  // hold's reserve for the typing.
  static constexpr std::chrono::milliseconds replacementReadLimit{500};
  static constexpr std::chrono::milliseconds replacementShownLimit{2000};
  // The pause between two reads of a field that does not show the text yet: a quick application
  // takes the keys within a few milliseconds, and each read is a few round trips already.
  static constexpr std::chrono::milliseconds readAgainAfter{2};
  // How many UTF-16 units after the caret a live word's caret check reads: the closing brackets
  // an editor put there on its own, and what followed them.
  static constexpr std::int64_t closerReadSpan = 8;
  // A caret read that took this long ran into a request's time-out.
  static constexpr std::chrono::milliseconds unansweredRead{200};
  // How long the transform menu's result waits for the selection to be in focus again.
  static constexpr std::chrono::milliseconds focusReturnLimit{2000};
  // How long the user's keys wait for a hot key's action at the most, from the moment the
  // chord's keys came up: the settle, the reads and the typing of up to a line.
  static constexpr std::chrono::milliseconds actionHoldLimit{3000};
  // How long an action waits for the hold on the user's keys to be in place before it reads and
  // types without it.
  static constexpr std::chrono::milliseconds actionHoldSettle{200};
  // The user's keys held for an action that types (holdKeysForAction): released when this goes,
  // on every way out of the action.
  class ActionHold {
   public:
    // The applier keeps the hold on while it types (it never ends on a replacement that stands
    // in part), for as long as this lives. Where it typed under the hold and read back how far
    // that moved the caret, the hold is told (`KeyboardHold::typedTo`) before the keys go: the
    // give-back then takes the field's moves past it for answers to the keys it gives back.
    ActionHold(std::shared_ptr<KeyboardHold> hold, keytap::TextApplier* applier)
        : hold_(std::move(hold)), applier_(hold_ ? applier : nullptr) {
      if (applier_) {
        applier_->keepHeldBy([hold = hold_, typed = typed_](std::uint64_t ns) {
          *typed = true;
          return hold->keep(ns);
        });
      }
    }
    ~ActionHold() {
      if (applier_) {
        applier_->keepHeldBy(nullptr);
        if (const auto typedTo = applier_->typedTo(); typedTo && *typed_) hold_->typedTo(*typedTo);
      }
      if (hold_) hold_->release();
    }
    ActionHold(const ActionHold&) = delete;
    ActionHold& operator=(const ActionHold&) = delete;
    [[nodiscard]] bool holding() const { return hold_ && hold_->holding(); }

   private:
    std::shared_ptr<KeyboardHold> hold_;
    keytap::TextApplier* applier_;
    // Whether the applier typed under the hold (it keeps it on before each key).
    std::shared_ptr<bool> typed_ = std::make_shared<bool>(false);
  };
  // Before an action types into the application in front: the user's keys are held from the
  // moment the keys pressed for it (a chord, a menu's) are up, so that what they type next
  // reaches the application after the program's typing, in order. Ends a hold asked for before.
  void holdKeysForAction();
  // The hold asked for, taken by the action as it starts: in place (or given up on, and the
  // action types unheld, as where no keys can be held) before anything is read.
  [[nodiscard]] ActionHold takeHeldKeys();
  // Lets go of a hold asked for that no action took.
  void dropHeldKeys();
  // A chord's keys were still held when its wait ran out.
  void chordStillHeld();
  // The paste-next chord.
  void pasteNextFired();

  // Corrects the selection (or, with nothing selected, the last word; `forced`: converts the
  // selection, or the line up to the caret). An open live offer is applied instead when not
  // forced.
  void runSelection(bool forced);
  void correctLastWord(const std::optional<std::string>& bundleID, std::int32_t pid, keytap::AppPolicyBits policy);
  void convertLineToCaret(const std::optional<std::string>& bundleID, std::int32_t pid, keytap::AppPolicyBits policy);
  // The snapshot's table of the layout active now, or nothing; asks the catalog to catch up when
  // the snapshot lags behind the desktop.
  [[nodiscard]] const layout::LayoutTable* freshActiveLayout(const layout::LayoutSnapshot& snapshot);
  // Offers the transform menu for the selection and types the chosen result over it.
  void transformSelection();
  // Puts back the text the pending correction replaced.
  void revertLast();
  // The never-correct chord: writes the offered word's rule for its application.
  void neverCorrectThisWord();
  // Appends a never-correct rule for the scope (an application, or "" for every one) and saves.
  void writeHardSkip(layout::CorrectionJournal::Rule rule, std::string scope);

  [[nodiscard]] const std::optional<PendingHint>& hint() const noexcept { return hint_; }
  [[nodiscard]] const std::optional<layout::AppliedCorrection>& rejected() const noexcept { return rejected_; }
  [[nodiscard]] const std::optional<layout::CorrectionJournal::Rule>& rejectedRule() const noexcept {
    return rejectedRule_;
  }
  [[nodiscard]] const std::vector<layout::Escalation>& offered() const noexcept { return offered_; }
  [[nodiscard]] const CaretNotices& caretNotices() const noexcept { return caretNotices_; }
  [[nodiscard]] CaretNotices& caretNotices() noexcept { return caretNotices_; }
  // The hot-key centre, the never-correct chord, the heads-up display: made when the hot keys
  // are registered at launch; null before.
  [[nodiscard]] HotkeyCenter* hotkeyCenter() const noexcept { return hotkeys_.get(); }
  [[nodiscard]] NeverCorrectChord* neverCorrect() const noexcept { return neverCorrect_.get(); }
  [[nodiscard]] CorrectionHUDController* hud() const noexcept { return hud_.get(); }
  [[nodiscard]] ChordRelease& chordRelease();
  // The chords as the settings window and the first-run window reach them, made on first use:
  // recording a chord through the hot-key centre (null without a centre), and the conflict
  // check over our own chords, the desktop's shortcuts and other programs' grabs.
  [[nodiscard]] ChordRegistrar* chordRegistrar();
  [[nodiscard]] ChordConflicts& chordConflicts();
  // The chords that did not register, each "title: message"; shown in the menu while any is
  // missing.
  [[nodiscard]] const std::map<HotkeyID, std::string>& hotkeyFailures() const noexcept { return hotkeyFailures_; }
  // MARK: Status menu sections, windows, the paste queue and the first run
  // (AppDelegateSections.cpp, AppDelegateClipboardMenu.cpp, AppDelegateWindows.cpp,
  // AppDelegateOnboarding.cpp)

  // The never-correct rules the "Exceptions" submenu lists at most.
  static constexpr std::int64_t exceptionsShown = 10;

  // Excludes the front application from correction, or corrects it again; nothing without a
  // front application.
  void toggleExclusion();
  // Makes a level the current one: stored, the corrector rebuilt, the status line, the menu.
  // Nothing when it is the current one already.
  void adoptLevel(const layout::AggressivenessLevel& level);
  // The "Eagerness" row of a level, with the correction chord's text.
  [[nodiscard]] static std::string describe(const layout::AggressivenessLevel& level, const std::string& chord);
  // Removes a never-correct rule (the word is for the status line).
  void dropRule(const Uuid& id, const std::string& word);
  // Forgets what undos taught for one application ("" for every application); `place` names it
  // in the status line.
  void forgetPenalties(const std::string& scope, const std::string& place);
  // What keeps the program from working now, as the readiness section lists it.
  [[nodiscard]] std::vector<Readiness::Blocker> readinessBlockers();

  // MARK: The session's accessibility switch (AppDelegateAccessibility.cpp)
  // The switch as the desktop has it; on when the desktop gives no way to read it.
  [[nodiscard]] AccessibilityStatus::State accessibilityState() const;
  // Asks the user whether to switch it on; switches it on their yes.
  void askToSwitchOnAccessibility();
  // Switches it on (the user said yes), then, once the applications that follow it at once had
  // the time to, notes those that must be restarted to take it up.
  void switchOnAccessibility();
  // The names of the applications that must be restarted to show their text, as the menu lists
  // them; those that quit or joined the accessibility bus since leave the list.
  [[nodiscard]] std::vector<std::string> applicationsToRestart();
  // How long the applications that follow the switch at once get before the others are named.
  static constexpr std::chrono::milliseconds accessibilityTakeUp{1500};

  // The settings window's controller, made on first use with every closure it needs.
  PreferencesWindowController& preparedPreferences();
  [[nodiscard]] PreferencesWindowController* preferences() const noexcept { return preferences_.get(); }
  // "Settings…", "Manage…" and a second start: the settings window in front.
  void showSettings();
  // "App Rules…": the App Rules window in front, its rows current.
  void showAppRules();
  [[nodiscard]] AppRulesController* appRules() const noexcept { return appRules_.get(); }
  // The settings window over a new snippet made of the text (the history panel's "make snippet").
  void makeSnippet(std::string text);
  // Hands a web address to the desktop's browser: http and https links only, checked first;
  // whether it went. When no browser took it, says so at the caret ("No web browser opened").
  bool openURL(const std::string& address);
  // A setting changed in a window: the modules follow at once, the corrector is rebuilt, the
  // menu too.
  void settingsChanged();
  // Starts or stops clipboard history to match the stored module choice; waits while the
  // first-run window has not been answered.
  void applyModules();

  // The history panel, made on first use while clipboard history runs; nothing otherwise (with
  // the status line saying the clipboard does not work when its service exists but failed).
  HistoryPanel* preparedPanel();
  void toggleClipboardPanel();
  // The running clipboard service's history, or nothing.
  [[nodiscard]] ClipboardHistory* clipboardHistory() const noexcept;

  // MARK: Clipboard history in the application (AppDelegateClipboard.cpp)

  // Makes the clipboard service over the desktop facilities of `environment`, its hooks set
  // into the application (the menu, the retention setting, the active layout, the paste
  // queue). A `ServiceFactories::clipboard` calls it; start-up then starts the service.
  // `keepAlive` holds what the environment refers to for as long as the service lives.
  std::shared_ptr<ClipboardControl> makeClipboardService(ClipboardEnvironment environment,
                                                         std::shared_ptr<void> keepAlive = {});
  // The clipboard service start-up made last, or none.
  [[nodiscard]] const std::shared_ptr<ClipboardService>& clipboardService() const noexcept { return clipboardService_; }
  // The history panel over the running service in the window given, with the application's
  // providers (the settings, the queue, the snippets, the clock) and its screen reader and
  // display options; a `ServiceFactories::historyPanel` calls it. None without a service.
  std::unique_ptr<HistoryPanel> makeHistoryPanel(std::unique_ptr<ClipboardPanelView> view);
  // What the history panel's tools take of the application: the chains, the snippets' paste and
  // new snippets, the clipboard text, the search engine and the browser.
  [[nodiscard]] PanelTools::Application panelTools();
  // The history panel once made, or none.
  [[nodiscard]] HistoryPanel* historyPanel() const noexcept { return panel_.get(); }

  // The paste queue, its cached excerpts, and what follows each of its changes.
  [[nodiscard]] PasteQueueController& pasteQueue() noexcept { return *pasteQueue_; }
  [[nodiscard]] const std::map<std::string, std::string>& queueExcerpts() const noexcept { return queueExcerpts_; }
  void pasteQueueChanged();
  void refreshQueueExcerpts();
  // Starts a queue of the panel's marked rows (in copy order) and pastes the first.
  void startQueue(std::vector<std::string> itemIDs);
  // "Clear History…": asks with the number of entries that will really go, then clears and
  // says how many went, or that the history could not be cleared.
  void confirmClearHistory();
  // Pastes a snippet into the front application and moves the caret back `caretOffset`
  // characters from the end of the pasted text.
  void pasteSnippet(std::string text, std::optional<std::int64_t> caretOffset);
  // Short notes at the caret: the queue's plate, and "the cursor stayed at the end".
  // The word at the caret, on the status line and to a screen reader that no browser took an
  // address.
  void browserNotOpened();
  void showQueuePlate(const std::string& text);
  void showCaretNote(const std::optional<clip::RunningAppRef>& target, const std::string& note);

  // MARK: The history's key (AppDelegateHistoryKey.cpp)

  // The folder of the files the database key opens: the clipboard history, its large items
  // and the rules.
  [[nodiscard]] std::filesystem::path keyedFolder() const { return env_.folders.rulesDatabase().parent_path(); }
  // Whether the keyring holds no key for the history there is (the clipboard service or the
  // rules database said so): "Start a new history…" is offered.
  [[nodiscard]] bool historyKeyMissing() const;
  // Why the rules database did not open, when the key was the reason.
  [[nodiscard]] ClipboardHistory::KeyTrouble rulesKeyTrouble() const noexcept { return rulesKeyTrouble_; }
  // Whether the rules database is being opened again.
  [[nodiscard]] bool rulesReopening() const noexcept { return rulesReopening_; }
  // The user opened the status menu: what waits for a locked keyring tries again.
  void menuOpened();
  // The clipboard service and the rules database that failed because the keyring stayed locked
  // try again together (the keyring asks once for both).
  void retryLockedKeyring();
  // Whether the clipboard service or the rules database waits for the keyring to be unlocked.
  [[nodiscard]] bool waitsForKeyring() const;
  // The keyring was unlocked (by its prompt, another program, a login): what waits for it opens
  // now, without asking the user for anything.
  void keyringUnlocked();
  // "Start a new history…": asks, then starts one.
  void confirmNewHistory();
  // Sets the files of the history whose key is gone aside (nothing is deleted), makes a new
  // key, starts the clipboard service and opens the rules again; the status line names the
  // folder the old files went to. Nothing unless the key is missing and nothing is open on
  // the files.
  void startNewHistory();

  // The first-run window's controller once start-up made it; the demonstration's correction.
  [[nodiscard]] OnboardingWindowController* onboarding() const noexcept { return onboarding_.get(); }
  [[nodiscard]] std::optional<std::string> demoCorrection(const std::string& text);
  // Whether clipboard history waits for the first-run window's answer.
  [[nodiscard]] bool clipboardAwaitsFirstRun() const noexcept { return clipboardAwaitsFirstRun_; }

 private:
  AppDelegate(AppEnvironment environment, ProcessValues values);

  // Runs `work` on the engine's worker, then `apply` with its result on the main thread
  // while the application lives.
  template <class Work, class Apply>
  void offMain(Work work, Apply apply) {
    offMain(engineWork_, std::move(work), std::move(apply));
  }
  // The same on another of the application's queues.
  template <class Work, class Apply>
  void offMain(WorkerQueue& queue, Work work, Apply apply);
  [[nodiscard]] std::weak_ptr<AppDelegate> weak() { return weak_from_this(); }
  [[nodiscard]] std::int64_t nowMilliseconds() const { return env_.clock.wallMilliseconds(); }

  // Start-up steps.
  void observeActivation();
  void startUpdater();
  void startClipboard();
  void makeTextApplier();
  void wirePasteQueue();
  void registerHotKey();
  void startSecureInputPoll();
  void startOnboardingIfNeeded();

  // Engine loading chain.
  void loadEngine();
  void runEngineChain(std::map<layout::LanguageTag, layout::NGramModel> models);
  void openRules(std::function<void()> next);
  void loadRules(std::function<void()> next);
  void loadProfiles(std::function<void()> next);
  void loadLibraries(std::function<void()> next);
  void rebuildLayouts();
  // The keyring has kept the rules' opening waiting `keyringPatience`.
  void keyringSlow();
  void adopt(const layout::LayoutSnapshot& snapshot);
  void startLayoutObserver();
  void settleLibrariesWithoutStore();
  void warmSpellLexicon();
  void transformsSettled();
  void snippetsSettled();

  // Front application and wake.
  void activated(const std::optional<RunningApplication>& app);
  // The tracked front application (the program's own window leaves it as it was).
  void track(const std::optional<RunningApplication>& app);
  void woke();
  void secureInputEdge(bool on, std::optional<std::string> holder);

  // Icon and pause.
  [[nodiscard]] bool userPaused() const;
  void schedulePauseExpiry();

  // Shutdown.
  void stopClipboard();
  void drainWrites();
  void flushPendingEdits();

  // Live tap closures.
  void liveWordStarted();
  void liveWordLeft(keytap::LiveSession::Reason reason, const std::string& text, std::uint8_t slot);
  void liveTapReported(const keytap::TapDiagnosis& diagnosis);
  void liveWordDropped(const keytap::InvalidationReason& reason);
  void pendingChanged();

  // Status menu rows.
  std::vector<MenuRow> statusRows();
  void appendPauseRows(std::vector<MenuRow>& rows);
  void appendPermissionRows(std::vector<MenuRow>& rows);
  void appendLiveCorrectionRows(std::vector<MenuRow>& rows);
  [[nodiscard]] MenuRow commandRow(std::string title, HotkeyID chord, void (AppDelegate::*command)());
  [[nodiscard]] std::function<void()> command(void (AppDelegate::*method)());

  // Status menu sections (AppDelegateSections.cpp, AppDelegateClipboardMenu.cpp).
  // The front application's rule rows and the readiness warnings.
  std::vector<MenuRow> exclusionSection();
  std::vector<MenuRow> readinessSection();
  // The clipboard section: the recent items, the queue, the history commands.
  std::vector<MenuRow> clipboardSection();
  // The "Eagerness" and "Exceptions" submenus.
  std::vector<MenuRow> levelAndExceptionsMenus();
  // "App Rules…" and "Settings…".
  std::vector<MenuRow> windowRows();

  // Corrections, feedback at the caret, global hot keys.
  void makeFeedback();
  void stopLiveTap(std::string status);
  void registerModuleChords();
  void hudDismissed();
  // The display options changed (light or dark, contrast): the menu and the windows follow.
  void appearanceChanged();
  void hotkeyPressed(HotkeyID id);
  [[nodiscard]] keytap::SelectionReader* selectionReader();
  [[nodiscard]] keytap::CaretProbe* caretProbe();
  [[nodiscard]] std::string undoChordText() const;
  // Which application a process is (its id, or the tracked front application's).
  [[nodiscard]] std::string scopeOf(std::int32_t pid) const;
  // Whether an application is a terminal: the desktop's answer, the one every part asks.
  [[nodiscard]] const TerminalCheck& terminals() const;
  // Waits (a little) until the text before the caret reads as `typed`, so that the caret is
  // read where the typing left it and the target's own echo of it does not end the display.
  void awaitTyped(std::string_view typed, bool keysHeld = false);
  // The caret check of a live word: reads the caret and the text before it until `trailing`
  // stands there, as awaitTyped waits, and answers the last reading, so that the read that ends
  // the wait is the one the check judges. A correction over several words (`trailing` holds the
  // words before the last) has landed once the text ends with `lastWord`, whatever stands before.
  // `afterSpan` characters after the caret are read too (the closers an editor put there).
  keytap::CaretProbe::Reading readTypedWord(keytap::CaretProbe& probe, std::string_view trailing,
                                            std::optional<std::int32_t> pid, bool keysHeld,
                                            std::string_view lastWord = {}, std::int64_t afterSpan = 0);
  // After a live replacement of `typed`: reads what stands before the caret until `replacement`
  // does, for at most `replacementReadLimit` after the field last changed to other text than
  // `typed` (or `typed` selected in part or whole, as the typing selects it) and
  // `replacementShownLimit` in all, and answers the last reading.
  keytap::CaretProbe::Reading readReplacement(keytap::CaretProbe& probe, std::string_view typed,
                                              std::string_view replacement, std::optional<std::int32_t> pid,
                                              std::int64_t afterSpan = 0);
  // After a live replacement (`typed` replaced, read `before` and `after` it): erases the closing
  // brackets an editor put after the caret on its own, for a quote the replacement typed or an
  // opening bracket of the user's it took away.
  void takeStrayClosers(const layout::Correction& correction, std::string_view typed,
                        const keytap::CaretProbe::Reading& before, const keytap::CaretProbe::Reading& after,
                        std::int32_t pid);
  // Whether the words a live correction takes along before its last word may go with it.
  [[nodiscard]] bool leadHolds(const layout::Correction& correction, const std::string& typedSourceID,
                               keytap::AppPolicyBits policy, bool force) const;
  // The refusal shown at the caret when it may have left part of the text selected.
  void noteRefusal(const keytap::RefusalReason& reason, const std::string& text, std::int32_t pid,
                   std::string_view bundleID);
  // Records an applied hot-key correction as the pending one.
  void correctionApplied(layout::AppliedCorrection applied);
  void offerThirdUndo(const layout::AppliedCorrection& undone);
  void appendHotKeyRows(std::vector<MenuRow>& rows);
  void typeTransform(const TransformOption& chosen, const keytap::SelectionSnapshot& selection, std::int32_t pid,
                     const std::string& scope);
  // Status menu sections, windows, the paste queue and the first run.
  MenuRow levelRow();
  std::optional<MenuRow> exceptionsRow();
  void appendPasteQueueRows(std::vector<MenuRow>& rows);
  [[nodiscard]] MenuRow showHistoryRow();
  void clipboardItemsChosen(const std::string& itemID, bool search);
  void clearHistory(std::int64_t count);
  void stopClipboardNow();
  [[nodiscard]] std::optional<layout::LayoutTable> activeLayoutTable();
  void closeClipboardPanel();
  void installPanelProviders(ClipboardPanelController::Providers& providers);
  void firstRunAnswered();
  [[nodiscard]] bool firstRunPending();
  // Opens the rules database again and reloads what it holds (after the keyring was unlocked
  // or a new history started). Asked for while the engine chain runs or an opening is under way
  // (either read the keyring as it was before), it comes once they are done.
  void reopenRules();
  // The engine chain is done: a reopening asked for meanwhile comes now.
  void engineChainSettled();
  // Listens for the keyring's unlock exactly while something waits for it.
  void followKeyringLock();
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> applicationIcon(const std::string& bundleID);

  AppEnvironment env_;
  ProcessValues values_;
  MainThreadHop hop_;

  // The application's fields, in the order the services come up.
  StatusItem* statusItem_ = nullptr;
  UpdateChecker* updates_ = nullptr;
  std::shared_ptr<ClipboardControl> clipboard_;
  std::optional<layout::SelectionCorrector> corrector_;
  std::shared_ptr<const layout::LexiconOracle> spellLexicon_;
  layout::AggressivenessLevel level_;
  std::unique_ptr<Settings> settings_;
  std::shared_ptr<layout::LayoutCatalog> catalog_;
  std::shared_ptr<const layout::LayoutSnapshot> snapshot_;
  std::shared_ptr<layout::LayoutChangeObserver> layoutObserver_;
  bool liveTapStarted_ = false;
  std::optional<std::string> liveTapStatus_;
  // The reason the live tap was last refused for, logged once while it stands.
  std::optional<std::string> tapRefusal_;
  std::shared_ptr<keytap::UserKeyDowns> userKeyDowns_;
  std::unique_ptr<keytap::TextApplier> applier_;
  std::string lastResult_;
  // The failure text last reported, while the status line may still show it.
  std::optional<std::string> reportedFailure_;
  std::shared_ptr<layout::ExceptionIndex> exceptions_;
  std::shared_ptr<layout::ExceptionStore> store_;
  SetLoad rulesLoad_ = SetLoad::notYet;
  std::shared_ptr<clip::ClipDatabase> rules_;
  keytap::FrontmostAppTracker tracker_;
  // The tracked front window is the desktop's own (a panel, the desktop's icons): no application
  // to set a rule for.
  bool frontIsDesktop_ = false;
  keytap::ProfileTable profiles_;
  std::shared_ptr<keytap::ProfileStore> profileStore_;
  SetLoad profilesLoad_ = SetLoad::notYet;
  ClipboardHistory::KeyTrouble rulesKeyTrouble_ = ClipboardHistory::KeyTrouble::none;
  // The status line's text for the rules database that did not open, until it opens.
  std::optional<std::string> rulesFailure_;
  bool rulesReopening_ = false;
  bool newHistoryUnderWay_ = false;
  // Whether the menu last offered "Start a new history…".
  bool historyKeyMissingShown_ = false;
  // The keyring's unlocks heard, while something waits for it.
  Registration keyringUnlocks_;
  // How many unlocks were heard: an opening of the rules that the keyring refused asks again
  // when one was heard while it asked (the unlock may reach the main thread before the refusal).
  std::uint64_t keyringUnlocksHeard_ = 0;
  // What is wrong with the keyring, logged once for the rules and the clipboard history.
  std::shared_ptr<KeyringNotes> keyringNotes_ = std::make_shared<KeyringNotes>();
  RecentApps recentApps_;
  std::unique_ptr<TransformLibrary> transformLibrary_;
  std::unique_ptr<SnippetLibrary> snippetLibrary_;
  keytap::SecureInputMonitor secureInput_;
  std::shared_ptr<keytap::FrontmostSlot> frontmostSlot_;
  std::shared_ptr<keytap::InputSourceSlots> inputSourceSlots_;
  std::shared_ptr<keytap::ScopeTable> scopeTable_;
  std::optional<std::string> secureHolder_;
  std::optional<CorrectorRecipe> builtFrom_;
  std::optional<layout::AppliedCorrection> pending_;
  // The user's key presses counted when the pending correction was typed with Backspaces into an
  // application set to hints, whose text cannot be read back: its undo needs no key since.
  std::optional<std::uint64_t> typedBlindAt_;
  std::optional<layout::AppliedCorrection> rejected_;
  std::optional<layout::CorrectionJournal::Rule> rejectedRule_;
  std::vector<layout::Escalation> offered_;
  std::map<layout::LanguageTag, layout::NGramModel> models_;
  std::vector<layout::LayoutTable> candidates_;
  keytap::CorrectionFlash flash_;
  Registration flashTimer_;
  keytap::PauseState pauseState_;

  // Observers and timers that live as long as the application.
  Registration activationObserver_;
  Registration wakeObserver_;
  Registration secureInputTimer_;
  // End-of-pause timers: each fires once, a later pause does not cancel an earlier one.
  std::vector<Registration> pauseTimers_;
  // The applications that were off the accessibility bus when the user switched it on, and the
  // timer that notes them.
  std::vector<RunningApplication> restartAwaited_;
  Registration accessibilityTimer_;
  // The engine chain waits for each library to settle (loaded or unreadable).
  std::function<void()> afterTransforms_;
  std::function<void()> afterSnippets_;
  bool engineSettled_ = false;
  // The engine chain's last step (the layouts, then the corrector and the live tap) while it has
  // not run: the end of the chain runs it, or the keyring that keeps the rules waiting too long.
  std::function<void()> startLayouts_;
  // A reopening of the rules asked for while it could not start (a keyring unlocked before the
  // engine chain settled).
  bool rulesReopenWanted_ = false;
  bool launched_ = false;
  bool terminated_ = false;

  // Corrections, feedback at the caret, global hot keys, in the order they depend on each
  // other (each goes before what it uses).
  std::optional<PendingHint> hint_;
  CaretNotices caretNotices_;
  std::map<std::string, std::string, std::less<>> appNames_;
  std::map<HotkeyID, std::string> hotkeyFailures_;
  std::unique_ptr<keytap::SelectionReader> selectionReader_;
  std::unique_ptr<keytap::CaretProbe> caretProbe_;
  std::unique_ptr<CaretReading> noCaretReader_;
  TerminalCheck namedTerminals_;  // where the desktop gives no answer
  std::unique_ptr<CaretEventSource> noCaretEvents_;
  std::unique_ptr<AppearanceSource> noAppearance_;
  std::unique_ptr<AppearanceTraits> appearance_;
  std::unique_ptr<CaretLocator> caret_;
  std::unique_ptr<CaretObserver> caretObserver_;
  std::unique_ptr<AccessibilityAnnouncer> announcer_;
  std::unique_ptr<CorrectionHUDController> hud_;
  std::unique_ptr<HotkeyCenter> hotkeys_;
  std::unique_ptr<NeverCorrectChord> neverCorrect_;
  std::unique_ptr<HUDPresenter> presenter_;
  std::unique_ptr<ChordRelease> chordRelease_;
  std::unique_ptr<HotkeyDispatch> dispatch_;
  Registration settleTimer_;
  // The hold on the user's keys asked for an action that has not started yet.
  std::shared_ptr<KeyboardHold> heldKeys_;
  std::unique_ptr<CenterChordRegistrar> chordRegistrar_;
  std::shared_ptr<ScannerChordConflicts> chordConflicts_;
  // Status menu sections, windows, the paste queue and the first run.
  std::unique_ptr<PreferencesWindowController> preferences_;
  std::unique_ptr<AppRulesController> appRules_;
  std::shared_ptr<ClipboardService> clipboardService_;
  std::unique_ptr<HistoryPanel> panel_;
  std::unique_ptr<OnboardingWindowController> onboarding_;
  std::shared_ptr<PasteQueueController> pasteQueue_ = std::make_shared<PasteQueueController>();
  bool pasteQueueWasOpen_ = false;
  std::map<std::string, std::string> queueExcerpts_;
  bool clipboardAwaitsFirstRun_ = false;
  // The clipboard items' rows as last made, by item id, with the title they were made from.
  struct CachedClipRow {
    std::string title;
    MenuRow row;
  };
  std::map<std::string, CachedClipRow, std::less<>> clipRows_;
  // The application icons of the exclusion row, by id (no icon included).
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>, std::less<>> icons_;

  // Background work: the engine chain's steps, and the rules write chain. Last, so that they
  // end before the state their work reports to.
  WorkerQueue engineWork_{"com.morvelt.app.engine"};
  // The rules' reads of the keyring: one that does not answer holds a read up to its time-out,
  // and the program's end waits for none (its outcome is dropped at the closed hop).
  WorkerQueue keyringWork_{"com.morvelt.app.keyring", std::chrono::milliseconds(0)};
  WorkerQueue writes_{"com.morvelt.rules.writes"};
};

template <class Work, class Apply>
void AppDelegate::offMain(WorkerQueue& queue, Work work, Apply apply) {
  queue.async([work = std::move(work), apply = std::move(apply), hop = hop_, self = weak()]() mutable {
    auto result = std::make_shared<decltype(work())>(work());
    hop.post([apply, result, self] {
      if (auto app = self.lock()) apply(*app, std::move(*result));
    });
  });
}

}  // namespace morvelt::app
