// The first run: the window that asks which modules to use, lets the user try a correction and
// shows the shortcuts, shown once on a fresh profile at the end of start-up. Clipboard history
// waits for its answer, so a module switched off there never starts.

#include "MorveltApp/Core/Shell/AppDelegate.h"

namespace morvelt::app {

bool AppDelegate::firstRunPending() {
  return Onboarding::shouldRun(settings().onboardingCompleted(), settings().hasPriorState());
}

void AppDelegate::startOnboardingIfNeeded() {
  if (!firstRunPending()) return;
  auto self = weak();
  OnboardingWindowController::Services services{
      .settings = settings(),
      .correct = [self](const std::string& text) -> std::optional<std::string> {
        auto app = self.lock();
        return app ? app->demoCorrection(text) : std::nullopt;
      },
      .hotkeys = [self]() -> ChordRegistrar* {
        auto app = self.lock();
        return app ? app->chordRegistrar() : nullptr;
      },
      .conflicts = [self]() -> ChordConflicts* {
        auto app = self.lock();
        return app ? &app->chordConflicts() : nullptr;
      },
      .onChange =
          [self] {
            auto app = self.lock();
            if (!app) return;
            app->applyModules();
            app->modulesChanged();
          },
  };
  onboarding_ = std::make_unique<OnboardingWindowController>(std::move(services));
  onboarding_->makeView = [self](OnboardingWindowController& made) -> std::unique_ptr<OnboardingView> {
    auto app = self.lock();
    return app ? app->env_.views.makeOnboardingWindow(made) : nullptr;
  };
  onboarding_->onClosed = [self] {
    if (auto app = self.lock()) app->firstRunAnswered();
  };
  if (env_.services.onboarding) {
    env_.services.onboarding(*this);
  } else {
    onboarding_->show();
  }
  // Without a window to answer, nothing waits for an answer.
  if (!onboarding_->window()) firstRunAnswered();
}

void AppDelegate::firstRunAnswered() {
  if (!clipboardAwaitsFirstRun_) return;
  clipboardAwaitsFirstRun_ = false;
  applyModules();
  refreshMenu();
}

std::optional<std::string> AppDelegate::demoCorrection(const std::string& text) {
  if (!corrector_ || !snapshot_) return std::nullopt;
  const auto live = env_.layoutSource->currentKeyboardLayoutSourceID();
  const auto lease = layout::LayoutLease::resolve(*snapshot_, live);
  if (!lease.activeID) return std::nullopt;
  const layout::LayoutTable* active = snapshot_->tableForActive(*lease.activeID);
  if (active == nullptr) return std::nullopt;
  // The rules for every application apply: the demonstration is typed into this program.
  return corrector_->correct(text, *active, "").corrected;
}

}  // namespace morvelt::app
