#pragma once
// The settings window's controller: one for the life of the process. It is given every service
// and closure the window needs, keeps the state that outlives a window (the open transform
// chain and its draft, the remembered tab, snippet edits not saved yet) and builds a new window
// with fresh panes at every opening; closing the window drops it. Every change made in a pane
// is stored at once and reported through `onChange`. Main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCore/RetentionPolicy.h"
#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/LayoutSource.h"
#include "LayoutCore/LayoutTable.h"
#include "MorveltApp/Core/Libraries/LibrarySaveOutcome.h"
#include "MorveltApp/Core/Login/LoginItemService.h"
#include "MorveltApp/Core/Preferences/ChordConflicts.h"
#include "MorveltApp/Core/Preferences/ChordRegistrar.h"
#include "MorveltApp/Core/Preferences/ClipboardPane.h"
#include "MorveltApp/Core/Preferences/ExceptionsPane.h"
#include "MorveltApp/Core/Preferences/GeneralPane.h"
#include "MorveltApp/Core/Preferences/PendingSnippetStore.h"
#include "MorveltApp/Core/Preferences/PreferencesView.h"
#include "MorveltApp/Core/Preferences/SettingsTab.h"
#include "MorveltApp/Core/Preferences/ShortcutsPane.h"
#include "MorveltApp/Core/Preferences/SnippetEditorModel.h"
#include "MorveltApp/Core/Preferences/TransformsPane.h"
#include "MorveltApp/Core/Settings/Settings.h"
#include "TextTransform/SnippetTemplate.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::app {

class PreferencesWindowController {
 public:
  // What the application gives the window. The two references outlive the controller.
  struct Services {
    Settings settings;
    // The hot-key centre; nothing before the hot keys are registered.
    std::function<ChordRegistrar*()> hotkeys;
    LoginItemService& loginService;
    layout::ExceptionIndex& exceptions;
    // The layouts the engine models now: the snapshot's candidates, else all its tables by
    // identifier; empty before the first snapshot.
    std::function<std::vector<layout::LayoutTable>()> layouts;
    // The keyboard layouts the desktop has installed (the X server's groups).
    std::function<std::vector<layout::InstalledLayout>()> installed;
    // The transform library's chains and its save.
    std::function<std::vector<transform::TransformChain>()> transforms;
    // Persists the exception index after an edit (queued on the rules write chain).
    std::function<void()> saveRules;
    std::function<LibrarySaveOutcome(std::vector<transform::TransformChain>)> saveTransforms;
    // The snippet library's list and its save.
    std::function<std::vector<transform::Snippet>()> snippets;
    std::function<LibrarySaveOutcome(std::vector<transform::Snippet>)> saveSnippets;
    // Hands a new retention policy to the running clipboard service.
    std::function<void(const clip::RetentionPolicy&)> applyRetention;
    // Measures the clipboard history's size and answers on the main loop; nothing while the
    // clipboard service does not run.
    ClipboardPane::UsageMeasure usage;
    // A setting changed: the application rebuilds its corrector, then its status menu.
    std::function<void()> onChange;
    // Whether the keyring lost the key of the history there is; "Start a new history…" (asks
    // first).
    std::function<bool()> historyKeyMissing = {};
    std::function<void()> startNewHistory = {};
    // The folder the last history set aside went to, if any.
    std::function<std::optional<std::string>()> lastSetAsideHistory = {};
  };

  using ViewFactory = std::function<std::unique_ptr<PreferencesView>(PreferencesWindowController&)>;

  explicit PreferencesWindowController(Services services);
  ~PreferencesWindowController();
  PreferencesWindowController(const PreferencesWindowController&) = delete;
  PreferencesWindowController& operator=(const PreferencesWindowController&) = delete;

  // Set by the application (all optional but `makeView`, without which no window is built).
  ViewFactory makeView;
  // Opens the App Rules window.
  std::function<void()> onOpenAppRules;
  // Speaks a text while a screen reader runs.
  std::function<void(const std::string&)> announce;
  // Runs the snippet editor's delayed save (the main loop's one-shot timer); without it
  // typing is saved at once.
  SnippetEditorModel::Schedule snippetSchedule;
  // The name of an application by its identifier (the Exceptions tab's places).
  std::function<std::optional<std::string>(std::string_view)> appName;
  // The hot-key centre's conflict scan; by default the conflicts that need no desktop.
  std::shared_ptr<ChordConflicts> conflicts;
  // Where refused snippet edits wait for the library; by default in memory.
  std::shared_ptr<PendingSnippetStore> pendingSnippets;
  // Where the open tab is remembered; by default "settings.tab.v1" of the settings.
  TabMemory tabMemory;
  // Milliseconds since 1970, for new exception rules.
  std::function<std::int64_t()> now;

  // The window while it exists.
  [[nodiscard]] PreferencesView* window() const noexcept { return view_.get(); }
  // Builds a new window with all six panes from the stored settings and the libraries' lists
  // and keeps it (an earlier one is let go). Does not show it.
  PreferencesView& makeWindow();
  // The window, built when there is none.
  PreferencesView& preparedWindow() { return view_ ? *view_ : makeWindow(); }

  // The window wants to close: saves unsaved snippet edits, and answers the warning to show
  // when the library refused them (they are kept and saved later), or nothing.
  [[nodiscard]] std::optional<std::string> closeWarning();
  // The window closed: forgets its controls and per-window notes, hands unsaved snippet edits
  // over (keeping refused ones as pending) and lets the window go.
  void windowWillClose();
  // The user chose a tab.
  void tabSelected(SettingsTab tab) const { tabMemory.remember(tab); }

  // The panes.
  [[nodiscard]] GeneralPane& general() noexcept { return general_; }
  [[nodiscard]] ShortcutsPane& shortcuts() noexcept { return shortcuts_; }
  [[nodiscard]] ClipboardPane& clipboard() noexcept { return clipboard_; }
  [[nodiscard]] ExceptionsPane& exceptionsPane() noexcept { return exceptions_; }
  [[nodiscard]] TransformsPane& transformsPane() noexcept { return transforms_; }
  // The Snippets tab's editor while the window exists.
  [[nodiscard]] SnippetEditorModel* snippetEditor() noexcept { return snippetEditor_.get(); }
  // The "App Rules…" button.
  void openAppRules();

  // From the application: saves the snippet editor's unsaved edits now (at shutdown); refused
  // edits are kept as pending.
  void flushSnippets();
  // Opens the Snippets tab on a new snippet made from the text; answers the window to show.
  PreferencesView& prepareSnippet(std::string text);
  // The snippet library loaded this list: the editor adopts it, and pending edits are merged
  // into it and saved.
  void adoptStoredSnippets(const std::vector<transform::Snippet>& stored);
  // The snippet library's store is unreadable: a refusal on show says so.
  void snippetsUnreadable();
  // The transform library loaded: the refusal goes and the list is drawn again.
  void transformsLoaded();
  void refreshTransforms();
  void showTransformsRefusal(std::optional<std::string> text, bool announceIt);
  void transformsUnreadable();
  // The history's key went missing, or a new history started: the Clipboard tab draws its way
  // out again.
  void historyKeyChanged();

  // Snippet edits that wait for the library (the editor's whole list), if any.
  [[nodiscard]] const std::optional<std::vector<transform::Snippet>>& pendingSnippetEdits();

 private:
  struct DisposeView {
    void operator()(PreferencesView* view) const;
  };

  void speak(const std::string& text) const;
  void keepPending(const std::vector<transform::Snippet>& list);
  void dropPending();
  void savePending();
  std::vector<transform::Snippet> mergedWithPending(const std::vector<transform::Snippet>& stored);
  void transformsChangedOutside();

  Services services_;
  GeneralPane general_;
  ShortcutsPane shortcuts_;
  ClipboardPane clipboard_;
  ExceptionsPane exceptions_;
  TransformsPane transforms_;
  std::unique_ptr<SnippetEditorModel> snippetEditor_;
  std::unique_ptr<PreferencesView, DisposeView> view_;
  std::optional<std::vector<transform::Snippet>> pending_;
  bool pendingLoaded_ = false;
};

}  // namespace morvelt::app
