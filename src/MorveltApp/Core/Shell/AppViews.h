#pragma once
// The windows and the status item, as the application core reaches them: one accessor or
// factory per view. The Qt application implements it; InMemoryAppViews records what it was
// asked for. Every call runs on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/AppRules/AppRulesView.h"
#include "MorveltApp/Core/Menu/StatusItem.h"
#include "MorveltApp/Core/Onboarding/OnboardingView.h"
#include "MorveltApp/Core/Preferences/PreferencesView.h"

namespace morvelt::app {

class CorrectionHUDView;
class TransformMenuView;
class AppRulesController;
class OnboardingWindowController;
class PreferencesWindowController;

class AppViews {
 public:
  virtual ~AppViews() = default;
  // The status item (the tray icon and its menu), made on the first call; the same one after.
  virtual StatusItem& statusItem() = 0;
  // Shows the About window (made on first use) and brings it to the front.
  virtual void showAbout() = 0;

  // MARK: Feedback at the caret and the transform menu
  // The heads-up display's window; null where there is none to show.
  virtual CorrectionHUDView* hudView() { return nullptr; }
  // The transform menu's pop-up; null where there is none.
  virtual TransformMenuView* transformMenuView() { return nullptr; }
  // The primary screen's top edge as accessibility rectangles measure from it (the y they
  // are flipped against); 0 without a screen.
  [[nodiscard]] virtual double primaryScreenMaxY() const { return 0; }
  // MARK: Windows and what the status menu's sections need of the desktop. Each has a neutral
  // answer for views without windows (console modes, tests that do not look at them).

  // A new settings window over the controller; nothing: the controller works without one.
  virtual std::unique_ptr<PreferencesView> makePreferencesWindow(PreferencesWindowController& /*controller*/) {
    return nullptr;
  }
  // A new App Rules window over the controller; nothing: the controller works without one.
  virtual std::unique_ptr<AppRulesView> makeAppRulesWindow(AppRulesController& /*controller*/) { return nullptr; }
  // A new first-run window over the controller; nothing: the controller works without one.
  virtual std::unique_ptr<OnboardingView> makeOnboardingWindow(OnboardingWindowController& /*controller*/) {
    return nullptr;
  }

  // An installed application's icon (its desktop entry's icon in the icon theme) drawn `side`
  // pixels square, as PNG data; nothing when none is found. The identifier is a safe one (AppIdentifier).
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> applicationIcon(std::string_view /*appID*/,
                                                                                 int /*side*/) {
    return std::nullopt;
  }
  // The width of a text in the menu's font, in pixels; by default an estimate of 7 per character.
  [[nodiscard]] virtual double menuTextWidth(std::string_view text);
  // The width of each beginning of a text in the menu's font: after its first character
  // (grapheme cluster), its first two, ...; by default the characters' widths summed.
  [[nodiscard]] virtual std::vector<double> menuTextAdvances(std::string_view text);

  // A question, asked in a modal window brought to the front; its answer is destructive unless
  // said otherwise.
  struct Question {
    std::string message;
    std::string details;
    std::string confirm;  // the button that answers yes
    std::string cancel;
    bool destructive = true;
  };
  // Asks; `answer` gets whether the yes button was chosen (on the main thread, once).
  // Without windows the answer is no.
  virtual void ask(const Question& /*question*/, std::function<void(bool)> answer) { answer(false); }
  // Hands a web address (already checked to be http or https) to the desktop's browser;
  // whether the desktop took it (false: no browser to hand it to). Without windows, false.
  virtual bool openURL(const std::string& /*address*/) { return false; }
};

}  // namespace morvelt::app
