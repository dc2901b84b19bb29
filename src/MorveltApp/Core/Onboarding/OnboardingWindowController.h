#pragma once
// The first-run window's controller: the four pages (the module choice, the correction tried
// inside the window, the shortcuts of the chosen modules, closing notes), the texts each shows,
// and what each choice writes. Every choice is stored when it is made; closing the window at
// any step marks the first run as completed, so it is shown at most once. One for the life of
// the process; main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/Onboarding/ModuleChoice.h"
#include "MorveltApp/Core/Onboarding/Onboarding.h"
#include "MorveltApp/Core/Onboarding/OnboardingView.h"
#include "MorveltApp/Core/Preferences/ChordConflicts.h"
#include "MorveltApp/Core/Preferences/ChordRegistrar.h"
#include "MorveltApp/Core/Preferences/ShortcutsPane.h"
#include "MorveltApp/Core/Settings/Settings.h"

namespace morvelt::app {

class OnboardingWindowController {
 public:
  struct Services {
    Settings settings;
    // The demonstration: the text corrected by the application's own corrector for the current
    // layout; nothing while the engine is not ready.
    std::function<std::optional<std::string>(const std::string&)> correct;
    // The hot-key centre; nothing before the hot keys are registered.
    std::function<ChordRegistrar*()> hotkeys;
    // The conflict scan of the shortcuts page; nothing shows no conflicts.
    std::function<ChordConflicts*()> conflicts;
    // After every change the window writes, its closing included.
    std::function<void()> onChange;
  };

  using ViewFactory = std::function<std::unique_ptr<OnboardingView>(OnboardingWindowController&)>;

  struct Heading {
    std::string title;
    std::string body;
    friend bool operator==(const Heading&, const Heading&) = default;
  };

  struct ModuleOption {
    ModuleChoice choice;
    std::string title;
    std::string description;
  };

  // The demonstration's result line and how it is drawn.
  struct DemoLine {
    enum class Tone : std::uint8_t {
      unchanged,  // the colour stays as it was (the field was emptied)
      secondary,  // a note: nothing changed, or the engine is loading
      primary,    // the corrected text
    };
    std::string text;
    Tone tone = Tone::unchanged;
    friend bool operator==(const DemoLine&, const DemoLine&) = default;
  };

  explicit OnboardingWindowController(Services services);
  ~OnboardingWindowController();
  OnboardingWindowController(const OnboardingWindowController&) = delete;
  OnboardingWindowController& operator=(const OnboardingWindowController&) = delete;

  // Set by the application: how the window is made (without it nothing is drawn, the pages
  // still work), and what runs after the window closed and the first run was marked completed.
  ViewFactory makeView;
  std::function<void()> onClosed;

  // Brings the window to the front, making it on the current step when there is none.
  void show();
  [[nodiscard]] OnboardingView* window() const noexcept { return view_.get(); }

  // MARK: Steps
  [[nodiscard]] Onboarding::Step step() const noexcept { return step_; }
  // "Next" goes to the next step; on the last step "Done" closes the window.
  void advance();
  // "Back" goes to the step before; nothing on the first.
  void retreat();
  [[nodiscard]] bool showsBack() const noexcept { return Onboarding::previous(step_).has_value(); }
  // "Next", or "Done" on the last step.
  [[nodiscard]] std::string forwardTitle() const;
  // "step 2 of 4".
  [[nodiscard]] std::string stepLine() const;
  [[nodiscard]] Heading heading() const;

  // MARK: Modules (first page)
  // The stored choice; both when nothing (or nothing valid) is stored.
  [[nodiscard]] ModuleChoice modules() const { return services_.settings.modules(); }
  // "Both", "Layout", "Clipboard" with their descriptions.
  [[nodiscard]] static std::vector<ModuleOption> moduleOptions();
  // Stores the choice at once and reports the change.
  void pickModules(ModuleChoice choice);

  // MARK: Demonstration (second page)
  [[nodiscard]] DemoLine demo(const std::string& typed) const;

  // MARK: Shortcuts (third page)
  // The chosen modules' actions, the never-correct chord left out, by raw name.
  [[nodiscard]] std::vector<HotkeyID> shortcutActions() const;
  // Records and registers chords, and holds the notes under them.
  [[nodiscard]] ShortcutsPane& shortcuts() noexcept { return shortcuts_; }

  // MARK: Closing notes (last page)
  [[nodiscard]] std::vector<std::string> closingNotes() const;

  // The window closed, whichever way: the first run is completed, the window and its notes
  // go, the change is reported, then `onClosed` runs.
  void windowWillClose();

 private:
  struct DisposeView {
    void operator()(OnboardingView* view) const;
  };

  void changed() const;

  Services services_;
  ShortcutsPane shortcuts_;
  Onboarding::Step step_ = Onboarding::Step::welcomeAndModules;
  std::unique_ptr<OnboardingView, DisposeView> view_;
};

}  // namespace morvelt::app
