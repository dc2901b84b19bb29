/*
 * Runs an action once the modifiers and the chord's key are up, one chord at a time. A press
 * stores the wait and takes the first reading itself; a reading that still finds keys down sets a
 * timer for the next. Release, limit and cancel all end in the same closing step, which empties
 * the wait before reporting. An empty wait is what lets the next press in.
 */
#include "MorveltApp/Core/HotKeys/ChordRelease.h"

#include <utility>

namespace morvelt::app {
namespace {

// Rounds toward zero: 1,999,999 ns is logged as 1.
std::int64_t wholeMilliseconds(std::chrono::nanoseconds d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

ChordRelease::ChordRelease(MainLoop& loop, Flags flags, Now now)
    : loop_(loop), flags_(std::move(flags)), now_(std::move(now)) {}

ChordRelease::ChordRelease(MainLoop& loop, const ModifierState& modifiers, const Clock& clock)
    : ChordRelease(
          loop, [&modifiers] { return modifiers.currentFlags(); },
          [&clock] { return std::chrono::nanoseconds(clock.uptimeNanoseconds()); }) {}

std::optional<HotkeyID> ChordRelease::waiting() const noexcept {
  if (!wait_) return std::nullopt;
  return wait_->id;
}

void ChordRelease::press(HotkeyID id, Action action, std::function<void(const Outcome&)> done) {
  if (wait_) {
    write(LogLine("chord.ignored", {LogField::caseName("chord", id), LogField::caseName("waiting", wait_->id)}));
    // The outcome names the chord already waiting, with zero time waited; that wait goes on
    // untouched.
    if (done) done(Outcome{Outcome::Kind::ignored, {}, wait_->id});
    return;
  }
  wait_.emplace(Wait{id, std::move(action), std::move(done), now_(), Registration()});
  check();
}

void ChordRelease::check() {
  if (!wait_) return;
  const HotkeyID id = wait_->id;
  const bool held = (flags_() & blocking) != 0 || (keyHeld && keyHeld(id));
  const std::chrono::nanoseconds waited = now_() - wait_->start;
  // Tested before the limit, so keys found up at a late reading, say after 2005 ms, still run the
  // action. The action is copied first, as it may cancel the wait and so destroy the stored one.
  if (!held) {
    write(
        LogLine("chord.released", {LogField::caseName("chord", id), LogField("waitedMs", wholeMilliseconds(waited))}));
    // The action runs while the chord still counts as waiting: a chord it meets is ignored.
    if (auto action = wait_->action) action();
    if (!wait_) return;  // the action cancelled its own wait
    finish(Outcome{Outcome::Kind::released, waited, id});
    return;
  }
  if (waited < waitLimit) {
    wait_->timer = loop_.after(pollInterval, [this] { check(); });
    return;
  }
  write(LogLine("chord.refused", {LogField::word("reason", "modifiersHeld"), LogField::caseName("chord", id),
                                  LogField("waitedMs", wholeMilliseconds(waited))}));
  // The wait is still set here, so a chord pressed from this callback is ignored.
  if (refused) refused(id, waited);
  finish(Outcome{Outcome::Kind::refused, waited, id});
}

void ChordRelease::cancel() {
  if (!wait_) return;
  const std::chrono::nanoseconds waited = now_() - wait_->start;
  const HotkeyID id = wait_->id;
  write(LogLine("chord.cancelled", {LogField::caseName("chord", id), LogField("waitedMs", wholeMilliseconds(waited))}));
  finish(Outcome{Outcome::Kind::cancelled, waited, id});
}

void ChordRelease::finish(Outcome outcome) {
  // Moved out before the reset destroys it and called after, so that done can press a new chord
  // without being ignored.
  auto done = std::move(wait_->done);
  wait_.reset();
  if (done) done(outcome);
}

void ChordRelease::write(const LogLine& line) const {
  if (note) note(line);
}

}  // namespace morvelt::app
