#pragma once
// The first-run window as its controller sees it: it draws the controller's current step,
// calls the controller's actions, and tells the controller when it closes, however it closes.

namespace morvelt::app {

class OnboardingView {
 public:
  virtual ~OnboardingView() = default;
  // Replaces the window's page with the controller's current step.
  virtual void render() = 0;
  // Puts the window on screen, in front, with the keyboard focus.
  virtual void present() = 0;
  // Closes the window as its close button would; the controller hears of it.
  virtual void close() = 0;
  // The controller lets go of the window: it is freed once its own events are done.
  virtual void dispose() = 0;
};

}  // namespace morvelt::app
