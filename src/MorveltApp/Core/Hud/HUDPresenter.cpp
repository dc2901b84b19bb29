/*
 * Turns the outcome of a correction into feedback at the target's caret. show cuts the texts,
 * picks the chords for the kind and passes the model to present, which locates the caret, chooses
 * a screen, shows and announces the plate, and starts the caret watch. The watch's stop is handed
 * to the controller, tying it to the plate.
 */
#include "MorveltApp/Core/Hud/HUDPresenter.h"

#include "MorveltApp/Core/Hud/DisplayExcerpt.h"

namespace morvelt::app {
namespace {

// Half-open, so a point on the edge shared by two screens belongs to one: with frames 0 to 1280
// and 1280 to 2560, x 1280 is on the second.
bool containsOrigin(const ScreenRect& frame, const ScreenRect& r) noexcept {
  return r.x >= frame.x && r.x < frame.maxX() && r.y >= frame.y && r.y < frame.maxY();
}

}  // namespace

HUDPresenter::HUDPresenter(CaretLocator& locator, CorrectionHUDController& hud, AccessibilityAnnouncer& announcer,
                           CaretObserver& observer, Chords chords, std::function<ScreenRect()> statusItemAnchor)
    : locator_(locator),
      hud_(hud),
      announcer_(announcer),
      observer_(observer),
      chords_(std::move(chords)),
      statusItemAnchor_(std::move(statusItemAnchor)) {}

void HUDPresenter::show(CorrectionHUDModel::Kind kind, std::string_view before, std::string_view after,
                        const std::string& message, std::int32_t pid, std::string_view bundleID) {
  using Kind = CorrectionHUDModel::Kind;
  CorrectionHUDModel model;
  model.kind = kind;
  model.before = DisplayExcerpt::of(before);
  model.after = DisplayExcerpt::of(after);
  model.message = message;
  switch (kind) {
    case Kind::applied:
      // The default covers both a missing callback and one that answers with no binding.
      model.undoChord = (chords_.undo ? chords_.undo() : std::nullopt).value_or(defaultUndoChord);
      // Asking opens the offer, so only an applied correction does it; the other kinds release any
      // offer left from an earlier plate.
      if (chords_.holdNeverCorrect) model.exceptionChord = chords_.holdNeverCorrect();
      break;
    case Kind::hint:
      model.undoChord = (chords_.correct ? chords_.correct() : std::nullopt).value_or(defaultCorrectChord);
      if (chords_.releaseNeverCorrect) chords_.releaseNeverCorrect();
      break;
    case Kind::appliedNoUndo:
    case Kind::refused:
      if (chords_.releaseNeverCorrect) chords_.releaseNeverCorrect();
      break;
  }
  present(model, pid, bundleID);
}

void HUDPresenter::present(const CorrectionHUDModel& model, std::int32_t pid, std::string_view bundleID) {
  const ScreenRect statusAnchor = statusItemAnchor_ ? statusItemAnchor_() : ScreenRect{};
  const CaretAnchor anchor = locator_.locate(pid, bundleID, statusAnchor);
  lastAnchor_ = anchor;

  // Stays empty when no frame holds the anchor's origin; the controller then takes the first
  // screen.
  std::optional<HUDScreen> screen;
  for (const auto& s : hud_.screens()) {
    if (containsOrigin(s.frame, anchor.rect)) {
      screen = s;
      break;
    }
  }
  // Must precede the observer's start: it ends the previous plate, whose kept handle stops the
  // same observer and would otherwise end the new watch.
  hud_.present(model, anchor, screen);
  announcer_.announceCorrection(model);

  // The watch and its undo name the display and the observer, never this presenter: the display
  // keeps the undo with its plate, and may outlive the presenter that showed it.
  observer_.start(pid, [&hud = hud_](CaretObserver::Event event) { hud.dismiss(CaretObserver::reason(event)); });
  // The listeners go with the plate, whichever way it ends.
  hud_.whileShown(Registration([&observer = observer_] { observer.stop(); }));
}

}  // namespace morvelt::app
