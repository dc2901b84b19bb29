/*
 * Runs one plate from showing to removal. present ends the previous plate, measures and places the
 * new one, then arms a dwell timer and a pointer watch whose callbacks come back into this object.
 * model_ and frame_ are filled by present and emptied by tearDown, and other methods test them to
 * learn whether a plate is up. The timer, dismiss, the destructor and the next present all end a
 * plate through tearDown, so cleanup belongs there.
 */
#include "MorveltApp/Core/Hud/CorrectionHUDController.h"

#include "MorveltApp/Core/Hud/HUDDwell.h"
#include "MorveltApp/Core/Hud/HUDGeometry.h"
#include "MorveltApp/Core/Hud/HUDPlate.h"

namespace morvelt::app {
namespace {

// Far edges count as inside: a rectangle at x 0 with width 100 contains x 100.
bool contains(const ScreenRect& r, ScreenPoint p) noexcept {
  return p.x >= r.x && p.x <= r.maxX() && p.y >= r.y && p.y <= r.maxY();
}

}  // namespace

CorrectionHUDController::CorrectionHUDController(MainLoop& loop, const Clock& clock, CorrectionHUDView& view,
                                                 AppearanceTraits& traits, std::function<bool()> voiceOverRunning)
    : loop_(loop), clock_(clock), view_(view), traits_(traits), voiceOverRunning_(std::move(voiceOverRunning)) {
  // Captures the caller's traits object by reference, so that object must outlive the controller.
  if (!voiceOverRunning_) voiceOverRunning_ = [&traits] { return traits.voiceOver(); };
}

CorrectionHUDController::~CorrectionHUDController() { tearDown(); }

void CorrectionHUDController::present(const CorrectionHUDModel& model, const CaretAnchor& anchor,
                                      const std::optional<HUDScreen>& screen) {
  // Must come before the new state is set: it resets the model, frame, timer and kept handles, and
  // would wipe the new plate if run later.
  tearDown();
  const SurfaceStyle style = SurfaceStyle::hud(traits_.reduceTransparency(), traits_.increaseContrast());
  const HUDPlate plate = HUDPlate::of(model);
  const HUDGeometry::Size size = view_.fittingSize(plate, style);

  std::optional<HUDScreen> target = screen;
  if (!target) {
    const auto screens = view_.screens();
    if (!screens.empty()) target = screens.front();
  }
  const ScreenRect visible = target ? target->visibleFrame : ScreenRect{};
  const auto notch = target ? HUDGeometry::notch(target->auxiliaryTopLeft, target->auxiliaryTopRight) : std::nullopt;
  const ScreenRect frame = HUDGeometry::place(size, anchor.rect, visible, notch);

  view_.show(plate, style, InkAppearance{traits_.dark(), traits_.increaseContrast()}, frame);
  model_ = model;
  frame_ = frame;
  ignoresMouse_ = true;

  dwell_ = loop_.after(HUDDwell::duration(model.kind, voiceOverRunning_()), [this] {
    tearDown();
    if (onDismiss_) {
      auto listener = onDismiss_;
      listener(DismissReason::dwellExpired);
    }
  });
  hoverMonitor_ = view_.watchPointer([this](ScreenPoint p) { pointerMoved(p); });
}

void CorrectionHUDController::dismiss(DismissReason reason) {
  // The plate is gone before the listener runs, so a plate the listener presents is not torn down
  // by this call.
  tearDown();
  if (onDismiss_) {
    // Runs a copy, so a listener that calls setOnDismiss does not destroy the function being
    // executed.
    auto listener = onDismiss_;
    listener(reason);
  }
}

void CorrectionHUDController::tearDown() {
  dwell_.reset();
  stopHoverWatch();
  view_.hide();
  model_.reset();
  frame_.reset();
  // Dropped last and outside the member: a handle's undo may call back into the controller.
  auto kept = std::move(keptWhileShown_);
  // The member is empty before kept releases its handles, so a tearDown reached from an undo finds
  // none left to release.
  keptWhileShown_.clear();
  kept.clear();
}

bool CorrectionHUDController::isVisible() const { return model_.has_value() && view_.isVisible(); }

void CorrectionHUDController::pointerMoved(ScreenPoint point) {
  if (!frame_) return;
  if (contains(*frame_, point)) {
    const std::uint64_t now = clock_.uptimeNanoseconds();
    if (!hoverStarted_) {
      hoverStarted_ = now;
    } else if (ignoresMouse_ && now - *hoverStarted_ >= hoverDelayNanoseconds) {
      ignoresMouse_ = false;
      view_.setIgnoresMouse(false);
    }
  } else {
    // Leaving forgets the entry time, so a return must rest for the full delay again.
    hoverStarted_.reset();
    if (!ignoresMouse_) {
      ignoresMouse_ = true;
      view_.setIgnoresMouse(true);
    }
  }
}

void CorrectionHUDController::whileShown(Registration handle) {
  if (!model_) return;  // dropped here, at once
  keptWhileShown_.push_back(std::move(handle));
}

void CorrectionHUDController::stopHoverWatch() {
  hoverMonitor_.reset();
  hoverStarted_.reset();
}

std::string_view rawName(CorrectionHUDController::DismissReason reason) noexcept {
  using R = CorrectionHUDController::DismissReason;
  switch (reason) {
    case R::dwellExpired: return "dwellExpired";
    case R::focusChanged: return "focusChanged";
    case R::appSwitched: return "appSwitched";
    case R::actionTaken: return "actionTaken";
    case R::caretMoved: return "caretMoved";
    case R::userClicked: return "userClicked";
    case R::secureInput: return "secureInput";
  }
  return "dwellExpired";
}

std::ostream& operator<<(std::ostream& os, CorrectionHUDController::DismissReason reason) {
  return os << rawName(reason);
}

}  // namespace morvelt::app
