#pragma once
// The one way the correction actions show feedback at the caret: finds the caret of the target
// application (the locator's ladder down to the status item), builds the plate's model with
// the chords that apply, presents it on the screen that holds the anchor, speaks it to screen
// reader users, and watches the target's caret so that the plate goes when the user moves on.
// The watch ends with the plate, however it ends. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"
#include "MorveltApp/Core/Caret/CaretLocator.h"
#include "MorveltApp/Core/Caret/CaretObserver.h"
#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/Hud/CorrectionHUDController.h"

namespace morvelt::app {

class HUDPresenter {
 public:
  // The chords a plate names, asked at every show; each may be empty.
  struct Chords {
    // The chord bound to undoing a correction (Ctrl+Alt+Z without one).
    std::function<std::optional<HotkeyBinding>()> undo;
    // The chord bound to correcting (Ctrl+Alt+K without one).
    std::function<std::optional<HotkeyBinding>()> correct;
    // Opens the never-correct offer for the pending correction and answers its chord, or
    // nothing when there is no offer or its chord could not be registered.
    std::function<std::optional<HotkeyBinding>()> holdNeverCorrect;
    // Closes any open never-correct offer.
    std::function<void()> releaseNeverCorrect;
  };
  static constexpr HotkeyBinding defaultUndoChord{6, HotkeyBinding::control | HotkeyBinding::option};
  static constexpr HotkeyBinding defaultCorrectChord{40, HotkeyBinding::control | HotkeyBinding::option};

  // `statusItemAnchor` gives the last rung of the caret ladder (the status item's rectangle).
  HUDPresenter(CaretLocator& locator, CorrectionHUDController& hud, AccessibilityAnnouncer& announcer,
               CaretObserver& observer, Chords chords, std::function<ScreenRect()> statusItemAnchor);

  // Shows a plate of this kind for the target process; `before` and `after` are cut for display
  // here, the message is shown whole.
  void show(CorrectionHUDModel::Kind kind, std::string_view before, std::string_view after, const std::string& message,
            std::int32_t pid, std::string_view bundleID);
  // Shows a model built by the caller, chords included (no chord is asked for or released),
  // with the same placement, announcement and caret watch.
  void present(const CorrectionHUDModel& model, std::int32_t pid, std::string_view bundleID);

  // The anchor the last plate was placed against.
  [[nodiscard]] const std::optional<CaretAnchor>& lastAnchor() const noexcept { return lastAnchor_; }

 private:
  CaretLocator& locator_;
  CorrectionHUDController& hud_;
  AccessibilityAnnouncer& announcer_;
  CaretObserver& observer_;
  Chords chords_;
  std::function<ScreenRect()> statusItemAnchor_;
  std::optional<CaretAnchor> lastAnchor_;
};

}  // namespace morvelt::app
