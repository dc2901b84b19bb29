/*
 * Drives the first-run pages from one current step: advance and retreat move it and redraw the
 * view if there is one, and the page texts are computed from it on demand. The module choice lives
 * in the settings, so the shortcut list and the closing notes read it afresh. A view is made when
 * show finds none, and its closing comes back through windowWillClose, which stores the completion
 * and lets the view go.
 */
#include "MorveltApp/Core/Onboarding/OnboardingWindowController.h"

#include <algorithm>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

// Releasing view_ calls dispose instead of delete, because the release can happen inside one of
// the view's own events, such as its closing, and the window must outlive that event.
void OnboardingWindowController::DisposeView::operator()(OnboardingView* view) const {
  if (view) view->dispose();
}

// The pane gets callables, so each call asks the services again and the hot-key centre may appear
// after construction. They capture this, which the deleted copy operations keep valid. services_
// is declared before shortcuts_ and is therefore filled when its settings are passed on.
OnboardingWindowController::OnboardingWindowController(Services services)
    : services_(std::move(services)),
      shortcuts_(
          services_.settings, [this] { return services_.hotkeys ? services_.hotkeys() : nullptr; },
          [this] { return services_.conflicts ? services_.conflicts() : nullptr; }, [this] { changed(); }) {}

OnboardingWindowController::~OnboardingWindowController() = default;

void OnboardingWindowController::changed() const {
  if (services_.onChange) services_.onChange();
}

void OnboardingWindowController::show() {
  if (!view_) {
    if (!makeView) return;
    // The factory's pointer has the default deleter, so it is released and handed to view_, whose
    // deleter calls dispose. A null result leaves view_ empty, and the next show tries again.
    view_.reset(makeView(*this).release());
    if (!view_) return;
    view_->render();
  }
  view_->present();
}

void OnboardingWindowController::advance() {
  // From hotkeys, 2 + 1 gives done (3); from done, 4 is out of range and the closing branch below
  // runs.
  if (const auto next = Onboarding::next(step_)) {
    step_ = *next;
    if (view_) view_->render();
    return;
  }
  if (view_) {
    // The view reports its closing, which leads to windowWillClose; calling that here too would
    // run it twice. Without a view nobody reports, so the other branch calls it directly.
    view_->close();
  } else {
    windowWillClose();
  }
}

void OnboardingWindowController::retreat() {
  const auto previous = Onboarding::previous(step_);
  if (!previous) return;
  step_ = *previous;
  if (view_) view_->render();
}

std::string OnboardingWindowController::forwardTitle() const {
  return step_ == Onboarding::Step::done ? l10n::localized(textDomain, "Done") : l10n::localized(textDomain, "Next");
}

std::string OnboardingWindowController::stepLine() const {
  // Raw values start at 0, so liveDemo (1) reads as step 2 of 4.
  return l10n::localizedFormat(
      textDomain, "step %lld of %lld",
      {static_cast<long long>(step_) + 1, static_cast<long long>(Onboarding::allSteps.size())});
}

OnboardingWindowController::Heading OnboardingWindowController::heading() const {
  switch (step_) {
    case Onboarding::Step::welcomeAndModules:
      // The product name is shown as it is.
      return {"Morvelt", l10n::localized(textDomain,
                                         "Two halves. You can take just one — and the choice is real: what is off "
                                         "never starts, never reads the clipboard and holds no shortcuts.")};
    case Onboarding::Step::liveDemo:
      return {l10n::localized(textDomain, "Try it right here"),
              l10n::localizedFormat(textDomain,
                                    "Type %@ — in Latin letters, the way a forgotten layout would leave it. What "
                                    "Morvelt makes of it appears below. Nothing outside this window is read and no "
                                    "permission is asked for.",
                                    {std::string(Onboarding::demoTyped)})};
    case Onboarding::Step::hotkeys:
      return {l10n::localized(textDomain, "Keyboard shortcuts"),
              l10n::localized(textDomain,
                              "This is what Morvelt takes from the whole system. Change it here, or later in the "
                              "settings.")};
    case Onboarding::Step::done:
      return {l10n::localized(textDomain, "Done"),
              l10n::localized(textDomain, "Morvelt lives in the panel’s tray. Everything else is in its menu.")};
  }
  return {};
}

std::vector<OnboardingWindowController::ModuleOption> OnboardingWindowController::moduleOptions() {
  return {{ModuleChoice::both, l10n::localized(textDomain, "Both"),
           l10n::localized(textDomain, "Layout correction and clipboard history")},
          {ModuleChoice::layout, l10n::localized(textDomain, "Layout"),
           l10n::localizedFormat(textDomain, "Correction only: %@ → %@",
                                 {std::string(Onboarding::demoTyped), std::string(Onboarding::demoExpected)})},
          {ModuleChoice::clipboard, l10n::localized(textDomain, "Clipboard"),
           l10n::localized(textDomain, "Copied items only")}};
}

void OnboardingWindowController::pickModules(ModuleChoice choice) {
  // Stored before the report, so a listener that reads the settings finds the new choice.
  services_.settings.setModules(choice);
  changed();
}

OnboardingWindowController::DemoLine OnboardingWindowController::demo(const std::string& typed) const {
  if (typed.empty()) return {" ", DemoLine::Tone::unchanged};
  // A missing corrector and one with no answer yet both end in the loading note.
  const auto corrected = services_.correct ? services_.correct(typed) : std::nullopt;
  if (!corrected) return {l10n::localized(textDomain, "the engine is still loading…"), DemoLine::Tone::secondary};
  // Text that comes back identical counts as nothing to change, so the primary tone appears only
  // for a real difference.
  if (*corrected == typed) return {l10n::localized(textDomain, "— nothing to change yet"), DemoLine::Tone::secondary};
  return {*corrected, DemoLine::Tone::primary};
}

std::vector<HotkeyID> OnboardingWindowController::shortcutActions() const {
  std::vector<HotkeyID> actions;
  for (const auto id : HotkeyID::forModules(modules().sanitised())) {
    if (id != HotkeyID::neverCorrectWord) actions.push_back(id);
  }
  // Sorting by raw name makes the order independent of the one forModules yields.
  std::ranges::sort(actions, [](HotkeyID a, HotkeyID b) { return a.rawValue() < b.rawValue(); });
  return actions;
}

// The modules are tested separately, so a choice containing both gets both notes; the last note is
// added regardless, so the list is never empty.
std::vector<std::string> OnboardingWindowController::closingNotes() const {
  std::vector<std::string> notes;
  const auto chosen = modules().sanitised();
  if (chosen.contains(ModuleChoice::layout)) {
    notes.push_back(l10n::localized(textDomain,
                                    "• Corrections read the selected text over the desktop’s accessibility bus — if "
                                    "it is switched off, the menu says where to switch it on."));
  }
  if (chosen.contains(ModuleChoice::clipboard)) {
    notes.push_back(l10n::localized(textDomain,
                                    "• Clipboard history works straight away. Pasting into other applications needs "
                                    "nothing more."));
  }
  notes.push_back(
      l10n::localized(textDomain, "• No permissions are asked for now — only when one is genuinely needed."));
  return notes;
}

// Completion is stored and the view let go before the callbacks run, so a show() from onClosed
// makes a new window instead of presenting the closing one. The step is not reset: that new window
// opens where the last one closed.
void OnboardingWindowController::windowWillClose() {
  services_.settings.setOnboardingCompleted(true);
  shortcuts_.reset();
  view_.reset();
  changed();
  if (onClosed) onClosed();
}

}  // namespace morvelt::app
