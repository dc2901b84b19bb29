#pragma once
// Shows one correction plate at a time next to the caret: builds its lines from the model, its
// style from the display options, places it under (or above) the caret on the right screen,
// keeps it for its kind's dwell time, lets the pointer make it clickable by resting on it for
// 0.15 s, and removes it on request. A plate ends by its dwell timer, by `dismiss` or
// `tearDown`, or by the next `present`; every ending stops the timer and the pointer watch and
// drops what was kept for the plate (`whileShown`). Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/Appearance/AppearanceTraits.h"
#include "MorveltApp/Core/Caret/CaretAnchor.h"
#include "MorveltApp/Core/Hud/CorrectionHUDModel.h"
#include "MorveltApp/Core/Hud/CorrectionHUDView.h"
#include "Platform/Base/Clock.h"
#include "Platform/Base/MainLoop.h"
#include "Platform/Base/Registration.h"

namespace morvelt::app {

class CorrectionHUDController {
 public:
  // Why a plate went away.
  enum class DismissReason : std::uint8_t {
    dwellExpired,  // its dwell timer
    focusChanged,  // the target's focused element changed
    appSwitched,   // the target's focused window changed, or another application came to the front
    actionTaken,   // the user acted on it, or a newer word or correction replaced its reason
    caretMoved,    // the target's caret, selection, text or window moved
    userClicked,
    secureInput,
  };
  // The pointer must rest this long on a plate before clicks stop passing through it.
  static constexpr std::uint64_t hoverDelayNanoseconds = 150'000'000;

  // `voiceOverRunning` answers whether a screen reader runs (the traits' flag without one).
  CorrectionHUDController(MainLoop& loop, const Clock& clock, CorrectionHUDView& view, AppearanceTraits& traits,
                          std::function<bool()> voiceOverRunning = {});
  ~CorrectionHUDController();
  CorrectionHUDController(const CorrectionHUDController&) = delete;
  CorrectionHUDController& operator=(const CorrectionHUDController&) = delete;

  // Replaces any plate (without telling `onDismiss`) by the model's, placed against the anchor
  // on `screen` (the main screen, else the first, without one).
  void present(const CorrectionHUDModel& model, const CaretAnchor& anchor, const std::optional<HUDScreen>& screen);
  // `tearDown`, then `onDismiss` with the reason.
  void dismiss(DismissReason reason);
  // Removes the plate; never calls `onDismiss`.
  void tearDown();
  [[nodiscard]] bool isVisible() const;
  // The pointer moved (screen coordinates).
  void pointerMoved(ScreenPoint point);

  // The one listener of dismissals.
  void setOnDismiss(std::function<void(DismissReason)> onDismiss) { onDismiss_ = std::move(onDismiss); }
  // Keeps `handle` while the plate shown now stays; dropped when it ends (at once without one).
  void whileShown(Registration handle);

  // The plate shown now: its model and frame (bottom-left coordinates).
  [[nodiscard]] const std::optional<CorrectionHUDModel>& model() const noexcept { return model_; }
  [[nodiscard]] const std::optional<ScreenRect>& frame() const noexcept { return frame_; }
  // The screens the view knows, the main one first.
  [[nodiscard]] std::vector<HUDScreen> screens() const { return view_.screens(); }

 private:
  void stopHoverWatch();

  MainLoop& loop_;
  const Clock& clock_;
  CorrectionHUDView& view_;
  AppearanceTraits& traits_;
  std::function<bool()> voiceOverRunning_;
  std::function<void(DismissReason)> onDismiss_;

  std::optional<CorrectionHUDModel> model_;
  std::optional<ScreenRect> frame_;
  Registration dwell_;
  Registration hoverMonitor_;
  std::optional<std::uint64_t> hoverStarted_;
  bool ignoresMouse_ = true;
  std::vector<Registration> keptWhileShown_;
};

[[nodiscard]] std::string_view rawName(CorrectionHUDController::DismissReason reason) noexcept;
std::ostream& operator<<(std::ostream& os, CorrectionHUDController::DismissReason reason);

}  // namespace morvelt::app
