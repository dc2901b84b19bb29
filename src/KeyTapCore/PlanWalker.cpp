/*
 * Expands a plan into primitive events and hands them in order to an emitter. The poster must
 * first be armed, and for the process the plan expects unless the plan only releases keys. Before
 * events go out, the walk consults the front process and the optional watch, and it remembers the
 * key and the Shift it holds, so that an abort can let go of both.
 */
#include "KeyTapCore/PlanWalker.h"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::keytap {

std::string PostedEvent::description() const {
  switch (kind) {
    case Kind::keyDown: return fmt::format("keyDown({}, {:#x})", keyCode, flags);
    case Kind::keyUp: return fmt::format("keyUp({}, {:#x})", keyCode, flags);
    case Kind::flagsChanged: return fmt::format("flagsChanged({}, {:#x})", keyCode, flags);
    case Kind::unicode: return fmt::format("unicode({} bytes, {})", text.size(), keyCode);
    case Kind::wait: return fmt::format("wait({})", nanoseconds);
  }
  return "";
}

std::string_view name(PostInterruption interruption) noexcept {
  switch (interruption) {
    case PostInterruption::userKeyDown: return "userKeyDown";
    case PostInterruption::frontChanged: return "frontChanged";
    case PostInterruption::frontUnconfirmed: return "frontUnconfirmed";
    case PostInterruption::modifiersHeld: return "modifiersHeld";
  }
  return "";
}

std::string AbortReason::describe() const {
  switch (kind) {
    case Kind::frontmostChanged: return fmt::format("frontmostChanged({})", pid);
    case Kind::interrupted: return fmt::format("interrupted({})", name(interruption));
    case Kind::notArmed: return "notArmed";
    case Kind::eventCreationFailed: return "eventCreationFailed";
    case Kind::secureInput: return "secureInput";
    case Kind::modifiersHeld: return "modifiersHeld";
  }
  return "";
}

std::string PostOutcome::describe() const {
  return kind == Kind::posted ? fmt::format("posted({})", count) : fmt::format("aborted({})", reason.describe());
}

namespace PlanWalker {

std::vector<PostedEvent> primitives(const ApplyPlan& plan, const Gaps& gaps) {
  std::vector<PostedEvent> out;
  // Three is the most one plan event becomes: down, wait, up.
  out.reserve(plan.events.size() * 3);
  for (const SyntheticEvent& e : plan.events) {
    switch (e.kind) {
      case SyntheticEvent::Kind::flagsChanged: out.push_back(PostedEvent::flagsChanged(vkF13, e.flags)); break;
      case SyntheticEvent::Kind::key:
        out.push_back(PostedEvent::keyDown(e.keyCode, e.flags));
        if (gaps.downUp > 0) out.push_back(PostedEvent::wait(gaps.downUp));
        out.push_back(PostedEvent::keyUp(e.keyCode, e.flags));
        break;
      case SyntheticEvent::Kind::unicode:
        // The unicode event counts as a press of its carrier key, so a matching key up follows,
        // without flags.
        out.push_back(PostedEvent::unicode(e.text, e.keyCode));
        if (gaps.downUp > 0) out.push_back(PostedEvent::wait(gaps.downUp));
        out.push_back(PostedEvent::keyUp(e.keyCode, 0));
        break;
      case SyntheticEvent::Kind::gap:
        if (e.nanoseconds > 0) out.push_back(PostedEvent::wait(e.nanoseconds));
        break;
    }
  }
  return out;
}

}  // namespace PlanWalker

PostOutcome EventPosting::run(const ApplyPlan& plan, const Gaps& gaps, const std::optional<PostWatch>& watch,
                              const Emitter& emit) {
  // Reset before the armed check, so a run refused here reports 0 and not the count of the run
  // before.
  lastRunPosted_ = 0;
  if (!armedForPID_) return PostOutcome::aborted(AbortReason::of(AbortReason::Kind::notArmed));
  const std::int32_t armed = *armedForPID_;
  const std::vector<PostedEvent> events = PlanWalker::primitives(plan, gaps);
  // A plan that only lets go of what an earlier one pressed (Shift up after a selection) goes
  // whatever is in front now: it types nothing, and held back it would leave the key down for
  // every key after it, in any application.
  const bool releasesOnly = !events.empty() && std::all_of(events.begin(), events.end(), [](const PostedEvent& e) {
    return e.kind == PostedEvent::Kind::keyUp || e.kind == PostedEvent::Kind::wait ||
           (e.kind == PostedEvent::Kind::flagsChanged && e.flags == 0);
  });
  // The reported process is the armed one: armed for 412 with a plan for 500 gives
  // frontmostChanged(412).
  if (armed != plan.expectedFrontPID && !releasesOnly) return PostOutcome::aborted(AbortReason::frontmostChanged(armed));
  if (events.empty()) return PostOutcome::posted(0);

  std::int64_t posted = 0;
  std::int64_t sinceCheck = 0;
  std::optional<PostedEvent> pendingKeyUp;
  bool shiftDown = false;
  // Lets go of what the walk holds, best effort: the key whose up is pending, then Shift.
  auto release = [&] {
    // The emitter's answer is ignored, so a failed key up does not keep Shift from being released.
    if (pendingKeyUp) emit(-1, *pendingKeyUp);
    if (shiftDown) emit(-1, PostedEvent::flagsChanged(vkF13, 0));
  };

  for (std::size_t i = 0; i < events.size(); ++i) {
    const PostedEvent& e = events[i];
    // Asked anew for each event, waits included, since the front application can change during the
    // walk. Without a lookup function the armed process counts as being in front.
    const std::int32_t front = frontmostPID_ ? frontmostPID_() : armed;
    if (front != armed && !releasesOnly) {
      release();
      return PostOutcome::aborted(AbortReason::frontmostChanged(front));
    }
    if (e.kind != PostedEvent::Kind::wait && watch) {
      const bool isUnicode = e.kind == PostedEvent::Kind::unicode;
      // A unicode event is checked whatever the stride, other events only after enough have been
      // posted: with a stride of 25, a run of plain keys is first checked before its 26th event.
      if (isUnicode || sinceCheck >= watch->stride) {
        std::optional<PostInterruption> why = watch->check ? watch->check() : std::nullopt;
        // Asked last, right before the text goes out, and only when the general check found no
        // objection.
        if (!why && isUnicode && watch->beforeReplacement) why = watch->beforeReplacement();
        if (why) {
          release();
          return PostOutcome::aborted(AbortReason::interrupted(*why));
        }
        sinceCheck = 0;
      }
    }
    if (!emit(static_cast<std::int64_t>(i), e)) {
      // Nothing may stay down in the target application, also when an event failed.
      release();
      return PostOutcome::aborted(AbortReason::of(AbortReason::Kind::eventCreationFailed));
    }
    // Updated only after the emitter succeeded: a key down that failed leaves nothing to release,
    // while a key up that failed is still pending and is tried again.
    switch (e.kind) {
      case PostedEvent::Kind::keyDown: pendingKeyUp = PostedEvent::keyUp(e.keyCode, e.flags); break;
      case PostedEvent::Kind::keyUp: pendingKeyUp.reset(); break;
      case PostedEvent::Kind::flagsChanged: shiftDown = (e.flags & EventFlags::shift) != 0; break;
      case PostedEvent::Kind::unicode: pendingKeyUp = PostedEvent::keyUp(e.keyCode, 0); break;
      case PostedEvent::Kind::wait: break;
    }
    // Waits do not count: a key with a pause between down and up adds 2, not 3.
    if (e.kind != PostedEvent::Kind::wait) {
      ++posted;
      ++sinceCheck;
      // Kept current at each step, so after an abort it still tells how many events went out, not
      // counting the releases.
      lastRunPosted_ = posted;
    }
  }
  return PostOutcome::posted(posted);
}

PostOutcome RecordingPoster::post(const ApplyPlan& plan, const std::optional<PostWatch>& watch) {
  return run(plan, Gaps::defaults(), watch, [this](std::int64_t index, const PostedEvent& e) {
    if (beforeEach) beforeEach(index);
    // A refused event is not recorded. Both hooks also see the releases, with index -1.
    if (failing && failing(index)) return false;
    recorded.push_back(e);
    return true;
  });
}

}  // namespace morvelt::keytap
