#include "MorveltApp/Core/Preferences/PreferencesWindowController.h"

#include <algorithm>

#include "ClipRules/RulesDatabase.h"
#include "MorveltApp/Core/Libraries/SnippetLibrary.h"
#include "MorveltApp/Core/Preferences/InMemoryPendingSnippets.h"
#include "MorveltApp/Core/Preferences/OwnChordConflicts.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

namespace {

// The window of a controller given no view factory: panes work, nothing is drawn.
class NoWindow final : public PreferencesView {
 public:
  void selectTab(SettingsTab) override {}
  void present() override {}
  void transformsChanged() override {}
  void historyKeyChanged() override {}
  void dispose() override { delete this; }
};

}  // namespace

void PreferencesWindowController::DisposeView::operator()(PreferencesView* view) const {
  if (view) view->dispose();
}

PreferencesWindowController::PreferencesWindowController(Services services)
    : conflicts(std::make_shared<OwnChordConflicts>()),
      pendingSnippets(std::make_shared<InMemoryPendingSnippets>()),
      tabMemory(TabMemory::remembered(services.settings.store())),
      now(rules::wallMilliseconds),
      services_(std::move(services)),
      general_(services_.settings, services_.layouts, services_.installed, services_.loginService,
               [this] {
                 if (services_.onChange) services_.onChange();
               }),
      shortcuts_(
          services_.settings, [this] { return services_.hotkeys ? services_.hotkeys() : nullptr; },
          [this] { return conflicts.get(); },
          [this] {
            if (services_.onChange) services_.onChange();
          }),
      clipboard_(
          services_.settings,
          [this](const clip::RetentionPolicy& policy) {
            if (services_.applyRetention) services_.applyRetention(policy);
          },
          [this](ClipboardPane::UsageAnswer answer) {
            if (services_.usage) {
              services_.usage(std::move(answer));
            } else {
              answer(std::nullopt);
            }
          },
          [this] {
            if (services_.onChange) services_.onChange();
          },
          ClipboardPane::NewHistory{
              [this] { return services_.historyKeyMissing && services_.historyKeyMissing(); },
              [this] {
                if (services_.startNewHistory) services_.startNewHistory();
              },
              [this] { return services_.lastSetAsideHistory ? services_.lastSetAsideHistory() : std::nullopt; }}),
      exceptions_(
          services_.exceptions,
          [this] { return services_.layouts ? services_.layouts() : std::vector<layout::LayoutTable>{}; },
          [this] {
            if (services_.saveRules) services_.saveRules();
          },
          [this] {
            if (services_.onChange) services_.onChange();
          },
          [this](std::string_view id) { return appName ? appName(id) : std::nullopt; },
          [this] { return now ? now() : rules::wallMilliseconds(); }),
      transforms_([this] { return services_.transforms ? services_.transforms() : TransformsPane::Chains{}; },
                  [this](TransformsPane::Chains chains) {
                    return services_.saveTransforms ? services_.saveTransforms(std::move(chains))
                                                    : LibrarySaveOutcome::unavailable();
                  },
                  [this] {
                    if (services_.onChange) services_.onChange();
                  },
                  [this](const std::string& text) { speak(text); }) {}

PreferencesWindowController::~PreferencesWindowController() = default;

void PreferencesWindowController::speak(const std::string& text) const {
  if (announce) announce(text);
}

PreferencesView& PreferencesWindowController::makeWindow() {
  // A window held before is let go as if closed: its unsaved snippet edits are handed over.
  if (view_ || snippetEditor_) windowWillClose();
  // Every pane starts from what is stored now; notes of an earlier window are gone.
  shortcuts_.reset();
  transforms_.windowClosed();
  const auto stored = services_.snippets ? services_.snippets() : std::vector<transform::Snippet>{};
  const bool hadPending = pendingSnippetEdits().has_value();
  snippetEditor_ = std::make_unique<SnippetEditorModel>(
      hadPending ? mergedWithPending(stored) : stored,
      [this](std::vector<transform::Snippet> list) {
        return services_.saveSnippets ? services_.saveSnippets(std::move(list)) : LibrarySaveOutcome::unavailable();
      },
      snippetSchedule);
  snippetEditor_->announce = [this](const std::string& text) { speak(text); };
  if (hadPending) {
    // Edits a closed window could not save: try them again at once.
    snippetEditor_->adoptPending();
    if (!snippetEditor_->dirty()) dropPending();
  }
  auto view = makeView ? makeView(*this) : nullptr;
  view_.reset(view ? view.release() : new NoWindow);
  return *view_;
}

std::optional<std::string> PreferencesWindowController::closeWarning() {
  if (!snippetEditor_) return std::nullopt;
  snippetEditor_->flush();
  if (!snippetEditor_->dirty()) return std::nullopt;
  const auto reason = snippetEditor_->saveRefusal().value_or(SnippetLibrary::unavailableText());
  return l10n::localizedFormat(
      textDomain, "Your snippet changes are not saved yet (%@). Morvelt keeps them and saves them as soon as it can.",
      {reason});
}

void PreferencesWindowController::windowWillClose() {
  shortcuts_.reset();
  transforms_.windowClosed();
  if (snippetEditor_) {
    snippetEditor_->flush();
    if (snippetEditor_->dirty()) {
      keepPending(snippetEditor_->list());
    } else {
      dropPending();
    }
    snippetEditor_.reset();
  }
  view_.reset();
}

void PreferencesWindowController::openAppRules() {
  if (view_ && onOpenAppRules) onOpenAppRules();
}

void PreferencesWindowController::flushSnippets() {
  if (snippetEditor_) {
    snippetEditor_->flush();
    if (snippetEditor_->dirty()) {
      keepPending(snippetEditor_->list());
    } else {
      dropPending();
    }
    return;
  }
  savePending();
}

PreferencesView& PreferencesWindowController::prepareSnippet(std::string text) {
  auto& view = preparedWindow();
  if (view_) view.selectTab(SettingsTab::snippets);
  if (snippetEditor_) snippetEditor_->insert(std::move(text));
  return view;
}

void PreferencesWindowController::adoptStoredSnippets(const std::vector<transform::Snippet>& stored) {
  if (snippetEditor_) {
    snippetEditor_->adoptStored(stored);
    // The editor's list holds the pending edits it started from.
    if (!snippetEditor_->dirty()) dropPending();
    return;
  }
  savePending();
}

void PreferencesWindowController::snippetsUnreadable() {
  if (snippetEditor_ && snippetEditor_->saveRefusal()) {
    snippetEditor_->showSaveRefusal(SnippetLibrary::unavailableText(), false);
  }
}

void PreferencesWindowController::transformsLoaded() {
  transforms_.loaded();
  transformsChangedOutside();
}

void PreferencesWindowController::refreshTransforms() {
  transforms_.redraw();
  transformsChangedOutside();
}

void PreferencesWindowController::showTransformsRefusal(std::optional<std::string> text, bool announceIt) {
  transforms_.showRefusal(std::move(text), announceIt);
  transformsChangedOutside();
}

void PreferencesWindowController::transformsUnreadable() {
  transforms_.unreadable();
  transformsChangedOutside();
}

void PreferencesWindowController::transformsChangedOutside() {
  if (view_) view_->transformsChanged();
}

void PreferencesWindowController::historyKeyChanged() {
  if (view_) view_->historyKeyChanged();
}

const std::optional<std::vector<transform::Snippet>>& PreferencesWindowController::pendingSnippetEdits() {
  if (!pendingLoaded_) {
    pendingLoaded_ = true;
    if (pendingSnippets) pending_ = pendingSnippets->load();
  }
  return pending_;
}

void PreferencesWindowController::keepPending(const std::vector<transform::Snippet>& list) {
  pendingLoaded_ = true;
  pending_ = list;
  if (pendingSnippets) pendingSnippets->save(list);
}

void PreferencesWindowController::dropPending() {
  pendingLoaded_ = true;
  if (!pendingSnippetEdits()) return;
  pending_.reset();
  if (pendingSnippets) pendingSnippets->clear();
}

std::vector<transform::Snippet> PreferencesWindowController::mergedWithPending(
    const std::vector<transform::Snippet>& stored) {
  // The pending list is the user's whole list as they left it; stored snippets it lacks (the
  // library knew them before the edits were made) follow it.
  auto merged = pendingSnippetEdits().value_or(std::vector<transform::Snippet>{});
  for (const auto& snippet : stored) {
    if (std::none_of(merged.begin(), merged.end(), [&](const auto& own) { return own.id == snippet.id; })) {
      merged.push_back(snippet);
    }
  }
  return merged;
}

void PreferencesWindowController::savePending() {
  if (!pendingSnippetEdits() || !services_.saveSnippets) return;
  const auto stored = services_.snippets ? services_.snippets() : std::vector<transform::Snippet>{};
  const auto outcome = services_.saveSnippets(mergedWithPending(stored));
  if (outcome.kind == LibrarySaveOutcome::Kind::accepted) dropPending();
}

}  // namespace morvelt::app
