#include "KeyTapCore/TextApplier.h"

#include <algorithm>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "KeyTapCore/CGEventPoster.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Keyboard/KeyEvents.h"
#include "Platform/Session/InputPermissions.h"

namespace morvelt::keytap {
namespace {

using Kind = RefusalReason::Kind;

// Among the first `posted` non-pause primitives of the plan is a shifted Left-arrow key-down.
bool selectsAnything(const ApplyPlan& plan, std::int64_t posted) {
  std::int64_t seen = 0;
  for (const PostedEvent& e : PlanWalker::primitives(plan, Gaps::defaults())) {
    if (e.kind == PostedEvent::Kind::wait) continue;
    if (seen++ >= posted) break;
    if (e.kind == PostedEvent::Kind::keyDown && e.keyCode == vkLeftArrow && (e.flags & EventFlags::shift) != 0) {
      return true;
    }
  }
  return false;
}

// How many Backspace presses are among the first `posted` non-pause primitives of the plan.
std::int64_t erasedBy(const ApplyPlan& plan, std::int64_t posted) {
  std::int64_t seen = 0;
  std::int64_t erased = 0;
  for (const PostedEvent& e : PlanWalker::primitives(plan, Gaps::defaults())) {
    if (e.kind == PostedEvent::Kind::wait) continue;
    if (seen++ >= posted) break;
    if (e.kind == PostedEvent::Kind::keyDown && e.keyCode == vkBackspace) ++erased;
  }
  return erased;
}

// Whether a Ctrl+Shift+Left takes more of the characters still to select (`rest`, the start of
// the word) than one Shift+Left would: a letter among them, and more than one character. A word
// with signs inside («gjllth;bdf.n») goes a part at a time where the field's words end at signs.
bool chordTakesMore(std::span<const std::string_view> rest) {
  return rest.size() > 1 && std::any_of(rest.begin(), rest.end(), unicode::isLetter);
}

// How many selecting keys `characters` take by the chords of a field whose words end at signs
// (the most they take): a chord a part of letters, with the signs and spaces after it, while
// `chordTakesMore` holds; a key a character for the rest.
std::size_t selectingKeys(std::span<const std::string_view> characters) {
  std::size_t keys = 0;
  std::size_t rest = characters.size();
  while (chordTakesMore(characters.first(rest))) {
    while (rest > 0 && !unicode::isLetter(characters[rest - 1])) --rest;
    while (rest > 0 && unicode::isLetter(characters[rest - 1])) --rest;
    ++keys;
  }
  return keys + rest;
}

// The last `count` characters of `text`.
std::string_view lastCharacters(std::string_view text, std::int64_t count) {
  const auto characters = unicode::graphemes(text);
  if (count >= static_cast<std::int64_t>(characters.size())) return text;
  std::size_t bytes = 0;
  for (auto it = characters.end() - count; it != characters.end(); ++it) bytes += it->size();
  return text.substr(text.size() - bytes);
}

// The byte length of the last `count` characters of `text` when `other` ends in the same
// characters, each one UTF-16 unit (one arrow press), and both texts hold more than them; else 0.
std::size_t sharedTail(std::string_view text, std::string_view other, std::int64_t count) {
  if (count <= 0) return 0;
  const auto characters = unicode::graphemes(text);
  if (static_cast<std::int64_t>(characters.size()) <= count) return 0;
  std::size_t bytes = 0;
  for (auto it = characters.end() - count; it != characters.end(); ++it) {
    if (unicode::utf16Length(*it) != 1) return 0;
    bytes += it->size();
  }
  if (other.size() <= bytes || text.substr(text.size() - bytes) != other.substr(other.size() - bytes)) return 0;
  return bytes;
}

// Whether every character of `text` is one of `pool`'s, each taken once.
bool drawnFrom(std::string_view text, std::vector<std::string_view> pool) {
  for (const std::string_view character : unicode::graphemes(text)) {
    const auto it = std::find(pool.begin(), pool.end(), character);
    if (it == pool.end()) return false;
    pool.erase(it);
  }
  return true;
}

ApplyOutcome fromPost(const PostOutcome& outcome, std::int64_t alreadyPosted = 0) {
  if (outcome.kind == PostOutcome::Kind::posted) return ApplyOutcome::appliedWith(alreadyPosted + outcome.count);
  return ApplyOutcome::refused(RefusalReason::posted(outcome.reason));
}

}  // namespace

bool ModifierGate::waitForClear() const {
  if ((flagsNow() & blocking) == 0) return true;
  for (std::uint64_t i = 0; i < timeoutNS / pollIntervalNS; ++i) {
    sleep(pollIntervalNS);
    if ((flagsNow() & blocking) == 0) return true;
  }
  return false;
}

namespace SelectionWait {

std::string Outcome::describe() const {
  switch (kind) {
    case Kind::matched: return fmt::format("matched({})", elapsedNS);
    case Kind::mismatched: return fmt::format("mismatched({}, {})", length, elapsedNS);
    case Kind::timedOut: return lastShorter ? fmt::format("timedOut({})", *lastShorter) : "timedOut(nil)";
  }
  return "";
}

Outcome poll(std::string_view expected, std::uint64_t ceiling, std::uint64_t interval,
             const std::function<std::optional<std::string>(std::uint64_t)>& read,
             const std::function<std::uint64_t()>& now, const std::function<void(std::uint64_t)>& sleep) {
  const std::uint64_t start = now();
  auto elapsedSince = [&] {
    const std::uint64_t t = now();
    return t > start ? t - start : 0;
  };
  std::uint64_t elapsed = elapsedSince();
  const auto expectedLength = static_cast<std::int64_t>(unicode::utf16Length(expected));
  std::optional<std::int64_t> lastShorter;
  while (elapsed < ceiling) {
    const std::optional<std::string> text = read(ceiling - elapsed);
    const std::uint64_t t = elapsedSince();
    if (text) {
      // Equal UTF-8 means equal UTF-16 code units: no normalisation.
      if (*text == expected) return Outcome::matched(t);
      const auto length = static_cast<std::int64_t>(unicode::utf16Length(*text));
      if (length >= expectedLength) return Outcome::mismatched(length, t);
      lastShorter = length;
    }
    if (t >= ceiling) break;
    sleep(interval);
    elapsed = elapsedSince();
  }
  return Outcome::timedOut(lastShorter);
}

}  // namespace SelectionWait

std::string RefusalReason::describe() const {
  switch (kind) {
    case Kind::planFailed: return fmt::format("planFailed({})", planError.describe());
    case Kind::posted: return fmt::format("posted({})", abort.describe());
    case Kind::secureInput: return "secureInput";
    case Kind::noPostEventPermission: return "noPostEventPermission";
    case Kind::modifiersHeld: return "modifiersHeld";
    case Kind::targetChanged: return "targetChanged";
    case Kind::posterUnavailable: return "posterUnavailable";
    case Kind::selectionUnverified: return "selectionUnverified";
    case Kind::selectionInterrupted: return "selectionInterrupted";
    case Kind::frontUnconfirmed: return "frontUnconfirmed";
    case Kind::typingUnconfirmed: return "typingUnconfirmed";
    case Kind::typingUndone: return "typingUndone";
    case Kind::slowField: return "slowField";
  }
  return "";
}

std::string ApplyOutcome::describe() const {
  return applied ? fmt::format("applied({})", count) : fmt::format("refused({})", reason.describe());
}

TextApplier::TextApplier(std::shared_ptr<EventPoster> poster, std::function<void(std::int32_t)> arm, ModifierGate gate,
                         std::function<bool()> secureInput, std::function<bool()> postEventAllowed,
                         PIDQuery frontmostPID, PIDQuery liveFrontPID,
                         std::function<bool(const SelectionSnapshot&)> selectionMatches, ReadSelection readSelection,
                         std::function<std::uint64_t()> now, std::function<void(std::uint64_t)> sleep,
                         std::function<std::uint64_t()> userKeyDowns)
    : poster_(std::move(poster)),
      arm_(std::move(arm)),
      gate_(std::move(gate)),
      secureInput_(std::move(secureInput)),
      postEventAllowed_(std::move(postEventAllowed)),
      frontmostPID_(std::move(frontmostPID)),
      liveFrontPID_(std::move(liveFrontPID)),
      selectionMatches_(std::move(selectionMatches)),
      readSelection_(std::move(readSelection)),
      now_(std::move(now)),
      sleep_(std::move(sleep)),
      userKeyDowns_(std::move(userKeyDowns)) {}

std::unique_ptr<TextApplier> TextApplier::make(const System& system, const Gaps& gaps,
                                               std::function<std::uint64_t()> userKeyDowns) {
  FrontApplication& front = system.front;
  auto frontPID = [&front]() -> std::optional<std::int32_t> {
    auto app = front.frontmost();
    if (!app) return std::nullopt;
    return app->pid;
  };
  std::function<void(std::uint64_t)> pause = system.pause ? system.pause
                                                          : std::function<void(std::uint64_t)>(&Pacer::wait);
  std::shared_ptr<CGEventPoster> poster = CGEventPoster::make(
      system.events, EventTapLocation::hid, gaps, [frontPID] { return frontPID().value_or(-1); }, pause);
  if (!poster) return nullptr;
  auto reader = std::make_shared<SelectionReader>(system.accessibility, system.clock);
  KeyEventPoster& events = system.events;
  SecureInput& secure = system.secureInput;
  InputPermissions& permissions = system.permissions;
  const Clock& clock = system.clock;
  auto applier = std::make_unique<TextApplier>(
      poster, [poster](std::int32_t pid) { poster->arm(pid); },
      ModifierGate{[&events] { return events.currentModifierFlags(); }, pause},
      [&secure] { return secure.isEnabled(); }, [&permissions] { return permissions.postEventGranted(); }, frontPID,
      [reader] { return reader->focusedApplicationPID(SelectionReader::focusedApplicationTimeout); },
      [reader](const SelectionSnapshot& s) { return reader->selectionStillMatches(s); },
      [reader](std::int32_t pid, std::uint64_t budget) -> std::optional<SelectionSnapshot> {
        auto snapshot = reader->selectionSnapshot(pid, false, true, budget);
        if (!snapshot) return std::nullopt;
        return std::move(*snapshot);
      },
      [&clock] { return clock.uptimeNanoseconds(); }, pause, std::move(userKeyDowns));
  applier->readIn_ = [reader](const SelectionSnapshot& known, std::uint64_t budget) {
    return reader->selectionIn(known, budget);
  };
  applier->gaps_ = gaps;
  applier->inputMethod_ = system.inputMethod;
  return applier;
}

bool TextApplier::frontIs(std::int32_t expectedPID) const {
  const auto pid = frontmostPID_();
  return pid && *pid == expectedPID;
}

bool TextApplier::liveFrontIs(std::int32_t expectedPID) const {
  const auto pid = liveFrontPID_();
  return pid && *pid == expectedPID;
}

std::optional<RefusalReason> TextApplier::preflight(std::int32_t expectedPID,
                                                    const std::optional<SelectionSnapshot>& selection) {
  auto frontCheck = [&] { return frontIs(expectedPID) && (!selection || selectionMatches_(*selection)); };
  if (secureInput_()) return RefusalReason::of(Kind::secureInput);
  if (!postEventAllowed_()) return RefusalReason::of(Kind::noPostEventPermission);
  if (!frontCheck()) return RefusalReason::of(Kind::targetChanged);
  if (!gate_.waitForClear()) return RefusalReason::of(Kind::modifiersHeld);
  if (!frontCheck()) return RefusalReason::of(Kind::targetChanged);
  return std::nullopt;
}

std::optional<PostWatch> TextApplier::longPlanWatch(std::int64_t selectionLimit, std::int32_t target) {
  if (selectionLimit < 65) return std::nullopt;
  const std::uint64_t baseline = userKeyDowns_();
  return PostWatch(
      PostWatch::defaultStride,
      [this]() -> std::optional<PostInterruption> {
        if (gate_.heldNow() != 0) return PostInterruption::modifiersHeld;
        return std::nullopt;
      },
      [this, baseline, target]() -> std::optional<PostInterruption> {
        if (userKeyDowns_() != baseline) return PostInterruption::userKeyDown;
        const auto live = liveFrontPID_();
        if (!live) return PostInterruption::frontUnconfirmed;
        if (*live != target) return PostInterruption::frontChanged;
        return std::nullopt;
      });
}

ApplyOutcome TextApplier::apply(std::string_view replacement, std::string_view selecting, InjectionSubsystem subsystem,
                                std::int32_t expectedPID, const std::optional<SelectionSnapshot>& selection,
                                std::int64_t selectionLimit, std::int64_t kept) {
  if (auto refusal = preflight(expectedPID, selection)) return ApplyOutcome::refused(*refusal);
  auto plan = ApplyPlanBuilder::mechanismB(replacement, selecting, selectionLimit, gaps_, subsystem,
                                           expectedPID);
  if (!plan) return ApplyOutcome::refused(RefusalReason::planFailed(plan.error()));
  ApplyPlanBuilder::stepLeftFirst(*plan, kept);
  ApplyPlanBuilder::stepRightAfter(*plan, kept);
  if (secureInput_()) return ApplyOutcome::refused(Kind::secureInput);
  if (!frontIs(expectedPID) || (selection && !selectionMatches_(*selection))) {
    return ApplyOutcome::refused(Kind::targetChanged);
  }
  if (secureInput_()) return ApplyOutcome::refused(Kind::secureInput);
  std::optional<PostWatch> watch;
  if (selectionLimit >= 65) {
    const auto live = liveFrontPID_();
    if (!live) return ApplyOutcome::refused(Kind::frontUnconfirmed);
    if (*live != expectedPID) return ApplyOutcome::refused(Kind::targetChanged);
    watch = longPlanWatch(selectionLimit, expectedPID);
  }
  arm_(expectedPID);
  const PostOutcome outcome = poster_->post(*plan, watch);
  // Stopped with the word selected and not yet replaced: the next key the user types (held
  // until now, perhaps) would replace it. The caret goes back where it was, the text stays as
  // typed. Not after the user's own key or a password field took over, nor in another window.
  if (outcome.kind == PostOutcome::Kind::aborted && selectsAnything(*plan, poster_->lastRunPosted()) &&
      outcome.reason.kind != AbortReason::Kind::interrupted && outcome.reason.kind != AbortReason::Kind::secureInput &&
      !secureInput_() && frontIs(expectedPID)) {
    arm_(expectedPID);
    (void)poster_->post(ApplyPlanBuilder::collapse(subsystem, expectedPID, kept));
  }
  return fromPost(outcome);
}

ApplyOutcome TextApplier::replaceSelection(std::string_view replacement, const SelectionSnapshot& matching) {
  forgetLastCall();
  if (steps(matching.pid)) {
    if (auto refusal = preflight(matching.pid, matching)) return ApplyOutcome::refused(*refusal);
    auto whole = ApplyPlanBuilder::mechanismB(replacement, "", maxSelectionGraphemes, gaps_,
                                              InjectionSubsystem::correction, matching.pid);
    if (!whole) return ApplyOutcome::refused(RefusalReason::planFailed(whole.error()));
    std::int64_t posted = 0;
    field_ = matching;
    return typeOverStepped(replacement, matching.text, matching.range.location, matching.pid,
                           InjectionSubsystem::correction, 0, posted);
  }
  return apply(replacement, "", InjectionSubsystem::correction, matching.pid, matching, maxSelectionGraphemes);
}

ApplyOutcome TextApplier::replaceTrailing(std::string_view typed, std::string_view replacement,
                                          std::int32_t expectedPID, AppPolicyBits policy, InjectionSubsystem subsystem,
                                          std::int64_t selectionLimit, std::int64_t keep) {
  std::optional<SelectionSnapshot> known = std::exchange(knownCaret_, std::nullopt);
  // A kept tail: the user's own last characters stay, only what comes before them is replaced.
  const std::size_t tail = sharedTail(typed, replacement, keep);
  const std::int64_t kept = tail == 0 ? 0 : keep;
  typed.remove_suffix(tail);
  replacement.remove_suffix(tail);
  if (steps(expectedPID)) {
    return replaceTrailingStepped(typed, replacement, expectedPID, subsystem, selectionLimit, kept, std::move(known));
  }
  if (policy.contains(AppPolicyBits::verifiedSelection)) {
    return replaceTrailingVerified(typed, replacement, expectedPID, subsystem, selectionLimit, kept);
  }
  forgetLastCall();
  return apply(replacement, typed, subsystem, expectedPID, std::nullopt, selectionLimit, kept);
}

std::optional<std::uint64_t> TextApplier::expectedReplacingNS(std::string_view typed, std::string_view replacement,
                                                              std::int32_t expectedPID, std::int64_t keep) const {
  if (!steps(expectedPID)) return std::nullopt;
  const std::size_t tail = sharedTail(typed, replacement, keep);
  const auto kept = static_cast<std::uint64_t>(tail == 0 ? 0 : keep);
  typed.remove_suffix(tail);
  replacement.remove_suffix(tail);
  // As `replaceTrailingStepped` goes where the field's idea of a word is the program's: over what
  // is kept and back, the word selected a chord a part (the rest a key a character), the
  // replacement a key a character, and the first of the user's keys given back after it.
  const auto letters = unicode::graphemes(typed);
  const std::uint64_t keys = 2 * kept + selectingKeys(letters) + unicode::graphemes(replacement).size() + 1;
  const std::uint64_t now = now_();
  const std::uint64_t read = pace_.expected(expectedPID, FieldPace::Kind::read, now);
  // Where nothing is stepped over first, the read before it selects is made with Shift down.
  const std::uint64_t firstRead = kept == 0 ? std::max(read, modifierSettleNS) : read + modifierSettleNS;
  return keys * pace_.expected(expectedPID, FieldPace::Kind::key, now) + firstRead + 2 * read;
}

ApplyOutcome TextApplier::retypeTrailing(std::string_view typed, std::string_view replacement, std::int32_t expectedPID,
                                         InjectionSubsystem subsystem, std::int64_t limit) {
  forgetLastCall();
  if (auto refusal = preflight(expectedPID, std::nullopt)) return ApplyOutcome::refused(*refusal);
  auto plan = ApplyPlanBuilder::erasing(replacement, typed, limit, subsystem, expectedPID);
  if (!plan) return ApplyOutcome::refused(RefusalReason::planFailed(plan.error()));
  if (secureInput_()) return ApplyOutcome::refused(Kind::secureInput);
  if (!frontIs(expectedPID)) return ApplyOutcome::refused(Kind::targetChanged);
  // A key of the user's would land among the Backspaces: every key is checked for.
  const std::uint64_t baseline = userKeyDowns_();
  const PostWatch::Check check = [this, baseline]() -> std::optional<PostInterruption> {
    if (userKeyDowns_() != baseline) return PostInterruption::userKeyDown;
    if (gate_.heldNow() != 0) return PostInterruption::modifiersHeld;
    return std::nullopt;
  };
  arm_(expectedPID);
  const PostOutcome outcome = poster_->post(*plan, PostWatch(1, check, check));
  if (outcome.kind == PostOutcome::Kind::aborted) {
    // Stopped among the Backspaces: what they erased is typed again, so that no character of
    // the user's is lost; not into another window or a password field.
    const std::int64_t erased = erasedBy(*plan, poster_->lastRunPosted());
    if (erased > 0 && outcome.reason.kind != AbortReason::Kind::secureInput && !secureInput_() &&
        frontIs(expectedPID)) {
      if (auto again = ApplyPlanBuilder::mechanismB(lastCharacters(typed, erased), "", limit, gaps_,
                                                    subsystem, expectedPID)) {
        arm_(expectedPID);
        (void)poster_->post(*again);
      }
    }
  }
  return fromPost(outcome);
}

ApplyOutcome TextApplier::moveCaretLeft(std::int64_t count, std::int32_t expectedPID) {
  forgetLastCall();
  lastArrowsPosted_ = 0;
  if (count < 1) return ApplyOutcome::appliedWith(0);
  if (auto refusal = preflight(expectedPID, std::nullopt)) return ApplyOutcome::refused(*refusal);
  ApplyPlan plan;
  plan.events.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) plan.events.push_back(SyntheticEvent::key(vkLeftArrow, 0));
  plan.subsystem = InjectionSubsystem::clipboardPaste;
  plan.expectedFrontPID = expectedPID;
  if (secureInput_()) return ApplyOutcome::refused(Kind::secureInput);
  arm_(expectedPID);
  const PostOutcome outcome = poster_->post(plan);
  lastArrowsPosted_ = (poster_->lastRunPosted() + 1) / 2;
  return fromPost(outcome);
}

ApplyOutcome TextApplier::eraseAfterCaret(std::int64_t count, std::int32_t expectedPID) {
  forgetLastCall();
  if (count < 1) return ApplyOutcome::appliedWith(0);
  if (auto refusal = preflight(expectedPID, std::nullopt)) return ApplyOutcome::refused(*refusal);
  const ApplyPlan plan = ApplyPlanBuilder::erasingAfter(count, gaps_, InjectionSubsystem::correction,
                                                        expectedPID);
  if (secureInput_()) return ApplyOutcome::refused(Kind::secureInput);
  arm_(expectedPID);
  return fromPost(poster_->post(plan));
}

std::optional<RefusalReason> TextApplier::collapse(InjectionSubsystem subsystem, std::int32_t expectedPID,
                                                   std::uint64_t baseline, std::int64_t kept, bool held,
                                                   std::optional<AXRange> within) {
  if (!liveFrontIs(expectedPID)) return RefusalReason::of(Kind::targetChanged);
  if (gate_.heldNow() != 0) return RefusalReason::of(Kind::modifiersHeld);
  // A key of the user's that reached the field took the selection's place: nothing to collapse.
  // One held reached nothing yet, and must not replace the selection once it goes. Where the
  // field is read at each step, it tells: a key still on its way through the input method, or one
  // that types nothing (a modifier), left the program's selection standing for the next key to
  // replace, and it is let go of all the same.
  if (!held && userKeyDowns_() != baseline) {
    if (!within || !selectionStandsWithin(expectedPID, *within)) return RefusalReason::of(Kind::selectionInterrupted);
    arm_(expectedPID);
    (void)poster_->post(ApplyPlanBuilder::collapse(subsystem, expectedPID, kept));
    return RefusalReason::of(Kind::selectionInterrupted);
  }
  arm_(expectedPID);
  (void)poster_->post(ApplyPlanBuilder::collapse(subsystem, expectedPID, kept));
  // Behind an input method the field takes the arrow some time after it went: the user's keys,
  // given back once this returns, would type over a selection still standing. It is waited for
  // (the keys kept held meanwhile); a field that never shows it is said to.
  const bool shown =
      !within || awaitField(
                     expectedPID,
                     [&](const SelectionSnapshot& s) {
                       return s.text.empty() && s.range == AXRange{within->location + within->length + kept, 0};
                     },
                     putBackRounds);
  if (!shown) return RefusalReason::of(Kind::typingUnconfirmed);
  return std::nullopt;
}

bool TextApplier::selectionStandsWithin(std::int32_t expectedPID, AXRange within) {
  const auto s = readSelection_(expectedPID, SelectionWait::ceilingNS);
  return s && s->pid == expectedPID && !s->text.empty() && s->range.length > 0 &&
         s->range.location >= within.location &&
         s->range.location + s->range.length <= within.location + within.length;
}

Result<SelectionSnapshot, RefusalReason> TextApplier::caretBeforeSelecting(std::int32_t expectedPID, bool shiftDown,
                                                                          std::optional<SelectionSnapshot> known) {
  std::optional<SelectionSnapshot> before = std::move(known);
  if (!before) {
    const std::uint64_t from = now_();
    before = readSelection_(expectedPID, SelectionWait::ceilingNS);
    // Far past what the read may take: the program was held up in it (see `awaitField`).
    if (const std::uint64_t took = now_() - from; took > SelectionWait::ceilingNS + heldUpNS) heldUpNS_ += took;
  }
  if (!before) return fail(RefusalReason::of(Kind::selectionUnverified));
  if (before->pid != expectedPID) return fail(RefusalReason::of(Kind::targetChanged));
  if (!before->text.empty()) return fail(RefusalReason::of(Kind::selectionUnverified));
  if (secureInput_()) return fail(RefusalReason::of(Kind::secureInput));
  if (!frontIs(expectedPID) || !liveFrontIs(expectedPID)) return fail(RefusalReason::of(Kind::targetChanged));
  // The program's own Shift, down for the selection to come, holds nothing back.
  if ((gate_.heldNow() & ~(shiftDown ? EventFlags::shift : std::uint64_t{0})) != 0) {
    return fail(RefusalReason::of(Kind::modifiersHeld));
  }
  field_ = *before;
  return std::move(*before);
}

ApplyOutcome TextApplier::replaceTrailingVerified(std::string_view typed, std::string_view replacement,
                                                  std::int32_t expectedPID, InjectionSubsystem subsystem,
                                                  std::int64_t selectionLimit, std::int64_t kept) {
  forgetLastCall();
  if (auto refusal = preflight(expectedPID, std::nullopt)) return ApplyOutcome::refused(*refusal);
  if (typed.empty()) return ApplyOutcome::refused(Kind::selectionUnverified);
  auto typing = ApplyPlanBuilder::mechanismB(replacement, "", maxSelectionGraphemes, gaps_, subsystem,
                                             expectedPID);
  if (!typing) return ApplyOutcome::refused(RefusalReason::planFailed(typing.error()));
  auto selecting = ApplyPlanBuilder::selection(typed, selectionLimit, gaps_, subsystem, expectedPID);
  if (!selecting) return ApplyOutcome::refused(RefusalReason::planFailed(selecting.error()));
  ApplyPlanBuilder::stepLeftFirst(*selecting, kept);
  ApplyPlanBuilder::stepRightAfter(*typing, kept);

  const auto before = caretBeforeSelecting(expectedPID);
  if (!before) return ApplyOutcome::refused(before.error());

  const std::uint64_t baseline = userKeyDowns_();
  std::optional<PostWatch> watch = longPlanWatch(selectionLimit, expectedPID);
  arm_(expectedPID);
  const PostOutcome selected = poster_->post(*selecting, watch);

  // Refuses after waiting for the modifiers and collapsing what the walk selected.
  auto collapseThenRefuse = [&](RefusalReason refusal, bool waitForModifiers) {
    if (waitForModifiers && !gate_.waitForClear()) return ApplyOutcome::refused(Kind::modifiersHeld);
    if (auto replaced = collapse(subsystem, expectedPID, baseline, kept)) return ApplyOutcome::refused(*replaced);
    return ApplyOutcome::refused(refusal);
  };

  if (selected.kind == PostOutcome::Kind::aborted) {
    const RefusalReason refusal = RefusalReason::posted(selected.reason);
    if (selected.reason.kind == AbortReason::Kind::interrupted) return ApplyOutcome::refused(refusal);
    if (selectsAnything(*selecting, poster_->lastRunPosted())) return collapseThenRefuse(refusal, true);
    return ApplyOutcome::refused(refusal);
  }

  const SelectionWait::Outcome wait = SelectionWait::poll(
      typed, SelectionWait::ceilingNS, SelectionWait::intervalNS,
      [&](std::uint64_t remaining) -> std::optional<std::string> {
        auto snapshot = readSelection_(expectedPID, remaining);
        if (!snapshot || snapshot->pid != expectedPID || snapshot->text.empty()) return std::nullopt;
        return std::move(snapshot->text);
      },
      now_, sleep_);
  lastSelectionWait_ = wait;

  if (wait.kind != SelectionWait::Outcome::Kind::matched) {
    return collapseThenRefuse(RefusalReason::of(Kind::selectionUnverified), gate_.heldNow() != 0);
  }
  if (!liveFrontIs(expectedPID)) return ApplyOutcome::refused(Kind::targetChanged);
  const bool secure = secureInput_();
  const bool held = gate_.heldNow() != 0;
  if (!secure && !held) {
    if (userKeyDowns_() != baseline) return ApplyOutcome::refused(Kind::selectionInterrupted);
    arm_(expectedPID);
    return fromPost(poster_->post(*typing), selected.count);
  }
  if (!secure) return collapseThenRefuse(RefusalReason::of(Kind::modifiersHeld), true);
  return collapseThenRefuse(RefusalReason::of(Kind::secureInput), held);
}

bool TextApplier::keysHeld() {
  return keepHeld_ && keepHeld_(keptForStepNS);
}

std::optional<RefusalReason> TextApplier::steppedInterruption(std::int32_t expectedPID, std::uint64_t baseline, bool held) {
  if (!held && userKeyDowns_() != baseline) return RefusalReason::of(Kind::selectionInterrupted);
  if (!liveFrontIs(expectedPID)) return RefusalReason::of(Kind::targetChanged);
  if (secureInput_()) return RefusalReason::of(Kind::secureInput);
  return std::nullopt;
}

bool TextApplier::awaitField(std::int32_t expectedPID, const std::function<bool(const SelectionSnapshot&)>& there,
                             int rounds, bool whole) {
  for (int round = 1; round < rounds; ++round) {
    if (awaitField(expectedPID, there, 1, whole)) return true;
    (void)keysHeld();
  }
  // The ceiling counts the time the program was awake: a stretch far longer than the read or the
  // pause it was (the program stopped, or starved, meanwhile) does not count, a few times at
  // most, so that the field gets the time it needs once the program is back.
  std::uint64_t spent = 0;
  std::uint64_t mark = now_();
  int heldUp = 0;
  auto count = [&](std::uint64_t allowance) {
    const std::uint64_t t = now_();
    const std::uint64_t took = t > mark ? t - mark : 0;
    // Held up: the hold's limit may have passed meanwhile, and its grace from the wake is short
    // of the field's time: the user's keys are kept held for the wait ahead.
    if (took > allowance + heldUpNS) {
      (void)keysHeld();
      heldUpNS_ += took;
    }
    if (took <= allowance + heldUpNS || ++heldUp > 3) spent += took;
    mark = t;
  };
  for (;;) {
    const bool last = spent >= stepCeilingNS;
    const std::uint64_t budget = last ? lastReadNS : stepCeilingNS - spent;
    const bool in = readIn_ && field_ && !whole;
    if (auto snapshot = in ? readIn_(*field_, budget) : readSelection_(expectedPID, budget)) {
      if (!in && snapshot->pid == expectedPID) field_ = *snapshot;
      if (snapshot->pid == expectedPID && there(*snapshot)) return true;
    }
    count(budget);
    if (last) return false;
    sleep_(stepIntervalNS);
    count(stepIntervalNS);
  }
}

bool TextApplier::step(const ApplyPlan& plan, std::int32_t expectedPID,
                       const std::function<bool(const SelectionSnapshot&)>& there, std::int64_t& posted, int rounds) {
  const PaceMark sent = paceMark();
  arm_(expectedPID);
  const PostOutcome outcome = postStep(plan);
  if (outcome.kind != PostOutcome::Kind::posted) return false;
  posted += outcome.count;
  const bool shown = awaitField(expectedPID, there, rounds);
  paced(expectedPID, FieldPace::Kind::key, sent);
  return shown;
}

PostOutcome TextApplier::postStep(const ApplyPlan& plan) {
  const std::uint64_t from = now_();
  const PostOutcome outcome = poster_->post(plan);
  // Longer than the hold was kept on for it: the program was held up in it (stopped right after
  // the key went), and woke past the hold's limit, whose grace from the wake is shorter than the
  // wait for the field ahead. The user's keys are kept held for it, and the stretch is not the
  // field's.
  if (const std::uint64_t took = now_() - from; took > keptForStepNS) {
    heldUpNS_ += took;
    (void)keysHeld();
  }
  return outcome;
}

void TextApplier::paced(std::int32_t pid, FieldPace::Kind kind, PaceMark from) {
  // A key that took seconds because the program was stopped in its wait would make the field
  // seem that slow to every word after it, each left as typed for many seconds.
  const std::uint64_t t = now_();
  const std::uint64_t took = t > from.atNS ? t - from.atNS : 0;
  const std::uint64_t heldUp = heldUpNS_ - from.heldUpNS;
  // Held up all along (in the one read it took): what the field took is not known.
  if (heldUp > 0 && took <= heldUp) return;
  pace_.measured(pid, kind, took - heldUp, t);
}

bool TextApplier::shift(bool down, std::int32_t expectedPID, InjectionSubsystem subsystem, bool settle) {
  ApplyPlan p;
  p.events = {SyntheticEvent::flagsChange(down ? EventFlags::shift : 0)};
  p.subsystem = subsystem;
  p.expectedFrontPID = expectedPID;
  arm_(expectedPID);
  const bool posted = poster_->post(p).kind == PostOutcome::Kind::posted;
  // Shift shows nothing in the field: it gets the time of a key the input method answers before
  // the next key comes (an arrow that overtook it selected nothing, or went on selecting).
  if (settle) sleep_(modifierSettleNS);
  return posted;
}

ApplyOutcome TextApplier::replaceTrailingStepped(std::string_view typed, std::string_view replacement,
                                                 std::int32_t expectedPID, InjectionSubsystem subsystem,
                                                 std::int64_t selectionLimit, std::int64_t kept,
                                                 std::optional<SelectionSnapshot> known) {
  // An input method answers each key some time after it came, and keys that came faster than its
  // answers were taken out of order (letters backwards, a Shift+Left taken as a plain Left). So
  // every key goes alone, and the next only once the field shows what it did: the caret or the
  // selection read back where that key leaves it.
  forgetLastCall();
  field_.reset();
  if (auto refusal = preflight(expectedPID, std::nullopt)) return ApplyOutcome::refused(*refusal);
  if (typed.empty()) return ApplyOutcome::refused(Kind::selectionUnverified);
  auto whole = ApplyPlanBuilder::mechanismB(replacement, typed, selectionLimit, gaps_, subsystem, expectedPID);
  if (!whole) return ApplyOutcome::refused(RefusalReason::planFailed(whole.error()));

  // Where nothing is stepped over first, Shift goes down before the read of the caret, which
  // takes its time out of Shift's settle; a read that fails lets it go again.
  const bool shiftFirst = kept == 0;
  const PaceMark readFrom = paceMark();
  if (shiftFirst && !shift(true, expectedPID, subsystem, false)) return ApplyOutcome::refused(Kind::selectionUnverified);
  const bool reads = !known.has_value();
  const auto before = caretBeforeSelecting(expectedPID, shiftFirst, std::move(known));
  if (reads) paced(expectedPID, FieldPace::Kind::read, readFrom);
  if (!before) {
    if (shiftFirst) (void)shift(false, expectedPID, subsystem);
    return ApplyOutcome::refused(before.error());
  }

  const std::uint64_t baseline = userKeyDowns_();
  const std::uint64_t began = now_();
  // Where the word ends: after the caret steps left over what is kept. Firefox's first read of a
  // field may put its caret at 0: the first selecting step tells it again.
  std::int64_t end = before->range.location - kept;
  std::int64_t posted = 0;
  // The selection not confirmed: Shift up, and the caret back where it was, the word as typed.
  auto leaveWhole = [&](RefusalReason refusal, bool held) {
    (void)shift(false, expectedPID, subsystem);
    const AXRange word{end - static_cast<std::int64_t>(unicode::utf16Length(typed)),
                       static_cast<std::int64_t>(unicode::utf16Length(typed))};
    if (auto replaced = collapse(subsystem, expectedPID, baseline, kept, held, word)) {
      return ApplyOutcome::refused(*replaced);
    }
    return ApplyOutcome::refused(refusal);
  };

  ApplyPlan left;
  left.subsystem = subsystem;
  left.expectedFrontPID = expectedPID;
  left.events = {SyntheticEvent::key(vkLeftArrow, 0)};
  for (std::int64_t i = 1; i <= kept; ++i) {
    const bool held = keysHeld();
    const AXRange at{before->range.location - i, 0};
    if (!step(left, expectedPID, [&](const SelectionSnapshot& s) { return s.range == at && s.text.empty(); },
              posted)) {
      return leaveWhole(RefusalReason::of(Kind::selectionUnverified), held);
    }
  }
  if (shiftFirst) {
    if (const std::uint64_t since = now_() - readFrom.atNS; since < modifierSettleNS) sleep_(modifierSettleNS - since);
  } else if (!shift(true, expectedPID, subsystem)) {
    return leaveWhole(RefusalReason::of(Kind::selectionUnverified), keysHeld());
  }
  const auto letters = unicode::graphemes(typed);
  std::int64_t length = 0;
  std::size_t chosen = 0;  // the characters selected, from the end of the word
  // A Ctrl+Shift+Left a part of the word, where the field's idea of a word is the same; a
  // selection read back short of the part, or past the word, is mended a key at a time.
  while (chosen < letters.size() && chordTakesMore(std::span(letters).first(letters.size() - chosen))) {
    const bool held = keysHeld();
    if (auto why = steppedInterruption(expectedPID, baseline, held)) return leaveWhole(*why, held);
    ApplyPlan word = left;
    word.events = {SyntheticEvent::key(vkLeftArrow, EventFlags::shift | EventFlags::control)};
    // Where the word ends is known (a kept tail stepped over, a part selected before), or the
    // first selection tells it.
    const bool endKnown = kept > 0 || chosen > 0;
    std::optional<SelectionSnapshot> shown;
    (void)step(
        word, expectedPID,
        [&](const SelectionSnapshot& s) {
          if (s.range.length <= length || (endKnown && s.range.location + s.range.length != end)) return false;
          shown = s;
          return true;
        },
        posted);
    if (!shown) return leaveWhole(RefusalReason::of(Kind::selectionUnverified), held);
    end = shown->range.location + shown->range.length;
    const auto within = unicode::graphemes(shown->text);
    const bool read = static_cast<std::int64_t>(unicode::utf16Length(shown->text)) == shown->range.length;
    if (read && within.size() <= letters.size() &&
        lastCharacters(typed, static_cast<std::int64_t>(within.size())) == shown->text) {
      // The word or the end of it: the rest is selected by the next chord, or a key at a time.
      length = shown->range.length;
      chosen = within.size();
    } else if (read && lastCharacters(shown->text, static_cast<std::int64_t>(letters.size())) == typed) {
      // Past the word: the selection's start steps right until it holds the word alone.
      ApplyPlan right = left;
      right.events = {SyntheticEvent::key(vkRightArrow, EventFlags::shift)};
      length = shown->range.length;
      for (std::size_t i = 0; i + letters.size() < within.size(); ++i) {
        length -= static_cast<std::int64_t>(unicode::utf16Length(within[i]));
        const std::string_view rest = std::string_view(shown->text).substr(
            static_cast<std::size_t>(within[i + 1].data() - shown->text.data()));
        const bool heldNow = keysHeld();
        if (auto why = steppedInterruption(expectedPID, baseline, heldNow)) return leaveWhole(*why, heldNow);
        if (!step(
                right, expectedPID,
                [&](const SelectionSnapshot& s) { return s.range == AXRange{end - length, length} && s.text == rest; },
                posted)) {
          return leaveWhole(RefusalReason::of(Kind::selectionUnverified), heldNow);
        }
      }
      chosen = letters.size();
    } else {
      return leaveWhole(RefusalReason::of(Kind::selectionUnverified), held);
    }
  }
  auto it = letters.rbegin() + static_cast<std::ptrdiff_t>(chosen);
  left.events = {SyntheticEvent::key(vkLeftArrow, EventFlags::shift)};
  for (; it != letters.rend(); ++it) {
    length += static_cast<std::int64_t>(unicode::utf16Length(*it));
    const std::string_view selected = typed.substr(static_cast<std::size_t>(it->data() - typed.data()));
    const bool held = keysHeld();
    if (auto why = steppedInterruption(expectedPID, baseline, held)) return leaveWhole(*why, held);
    // The first step also tells where the word ends: a selection of that length wherever it is.
    const bool first = it == letters.rbegin() && kept == 0;
    std::optional<AXRange> shown;
    const bool there = step(
        left, expectedPID,
        [&](const SelectionSnapshot& s) {
          const bool placed = first ? s.range.length == length : s.range == AXRange{end - length, length};
          if (placed && s.text == selected) shown = s.range;
          return shown.has_value();
        },
        posted);
    if (!there) {
      lastSelectionWait_ = SelectionWait::Outcome::timedOut(length - 1);
      return leaveWhole(RefusalReason::of(Kind::selectionUnverified), held);
    }
    if (first) end = shown->location + shown->length;
  }
  const bool up = shift(false, expectedPID, subsystem, false);
  const PaceMark shiftUp = paceMark();
  const std::uint64_t upAt = shiftUp.atNS;
  lastSelectionWait_ = SelectionWait::Outcome::matched(upAt - began);
  const bool held = keysHeld();
  if (!up) return leaveWhole(RefusalReason::of(Kind::selectionUnverified), held);
  // The steps read the element alone: a whole read confirms that it still has the focus and holds
  // the word selected before anything is typed over it. It takes its time out of Shift's settle.
  const AXRange word{end - length, length};
  const bool confirmed =
      !readIn_ ||
      awaitField(
          expectedPID, [&](const SelectionSnapshot& s) { return s.range == word && s.text == typed; }, 1, true);
  if (readIn_) paced(expectedPID, FieldPace::Kind::read, shiftUp);
  if (const std::uint64_t since = now_() - upAt; since < modifierSettleNS) sleep_(modifierSettleNS - since);
  if (!confirmed) return leaveWhole(RefusalReason::of(Kind::selectionUnverified), held);
  if (gate_.heldNow() != 0) return leaveWhole(RefusalReason::of(Kind::modifiersHeld), held);
  if (auto why = steppedInterruption(expectedPID, baseline, held)) return leaveWhole(*why, held);
  // What is left: the replacement a key a character, the caret back over what is kept, the read
  // of the result, and the first key after it (the user's, given back; or, left as typed, the
  // Right that lets the selection go, after Shift's settle), at the pace the field shows: its
  // recent one, or the one its selecting keys just took where that is slower (a desktop that
  // got busy meanwhile).
  if (inTime_) {
    const std::uint64_t t = now_();
    const std::uint64_t selecting = (t - began) / static_cast<std::uint64_t>(std::max<std::int64_t>(1, posted / 2));
    const std::uint64_t key = std::max(pace_.expected(expectedPID, FieldPace::Kind::key, t), selecting);
    const std::uint64_t remaining =
        (unicode::graphemes(replacement).size() + static_cast<std::uint64_t>(kept) + 1) * key +
        pace_.expected(expectedPID, FieldPace::Kind::read, t) + modifierSettleNS;
    if (!inTime_(remaining)) return leaveWhole(RefusalReason::of(Kind::slowField), held);
  }
  return typeOverStepped(replacement, typed, end - length, expectedPID, subsystem, kept, posted);
}

ApplyOutcome TextApplier::typeOverStepped(std::string_view replacement, std::string_view original, std::int64_t from,
                                          std::int32_t expectedPID, InjectionSubsystem subsystem, std::int64_t kept,
                                          std::int64_t& posted) {
  std::size_t sent = 0;
  auto refusal = typeStepped(replacement, from, expectedPID, subsystem, posted, sent);
  const auto characters = unicode::graphemes(replacement);
  const auto end = from + static_cast<std::int64_t>(unicode::utf16Length(replacement));
  // The farthest the caret went: past the original before it was selected, past the replacement.
  const auto farthest = std::max(end, from + static_cast<std::int64_t>(unicode::utf16Length(original))) + kept;
  // Every key sent, the last one not shown yet: it gets another ceiling before anything goes back.
  if (refusal && refusal->kind == Kind::typingUnconfirmed && sent == characters.size() &&
      awaitField(expectedPID, [&](const SelectionSnapshot& s) { return s.range == AXRange{end, 0}; })) {
    refusal.reset();
  }
  if (!refusal) {
    // The word stands whole; only the caret may not have come back past what was kept.
    if (!stepRight(end, kept, expectedPID, subsystem, posted)) return ApplyOutcome::refused(Kind::typingUnconfirmed);
    typedTo_ = farthest;
    return ApplyOutcome::appliedWith(posted);
  }
  // Stopped part-way: what was typed goes, and the original comes back, while the user's keys are
  // still held (they go once this returns). Not into another window, nor a password field.
  if (refusal->kind == Kind::targetChanged || refusal->kind == Kind::secureInput) {
    return ApplyOutcome::refused(sent == 0 ? *refusal : RefusalReason::of(Kind::typingUnconfirmed));
  }
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < sent; ++i) bytes += characters[i].size();
  if (putBack(replacement.substr(0, bytes), original, from, expectedPID, subsystem, kept, posted)) {
    if (sent > 0) typedTo_ = farthest;
    return ApplyOutcome::refused(sent == 0 ? *refusal : RefusalReason::of(Kind::typingUndone));
  }
  return ApplyOutcome::refused(sent == 0 ? *refusal : RefusalReason::of(Kind::typingUnconfirmed));
}

std::optional<RefusalReason> TextApplier::typeStepped(std::string_view text, std::int64_t from,
                                                      std::int32_t expectedPID, InjectionSubsystem subsystem,
                                                      std::int64_t& posted, std::size_t& sent, int rounds) {
  // A character at a time, each seen at the caret before the next goes.
  const std::uint64_t baseline = userKeyDowns_();
  std::int64_t caret = from;
  // A character not shown in time does not stop the word at once: the next one waits for the
  // caret past both. A second not shown, or the last, stops it.
  const auto characters = unicode::graphemes(text);
  std::int64_t late = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (auto why = steppedInterruption(expectedPID, baseline, keysHeld())) return why;
    auto key = ApplyPlanBuilder::mechanismB(characters[i], "", maxSelectionGraphemes, gaps_, subsystem, expectedPID);
    if (!key) return RefusalReason::planFailed(key.error());
    caret += static_cast<std::int64_t>(unicode::utf16Length(characters[i]));
    const PaceMark keyAt = paceMark();
    arm_(expectedPID);
    const PostOutcome outcome = postStep(*key);
    if (outcome.kind != PostOutcome::Kind::posted) return RefusalReason::of(Kind::typingUnconfirmed);
    posted += outcome.count;
    ++sent;
    const bool shown =
        awaitField(expectedPID, [&](const SelectionSnapshot& s) { return s.range == AXRange{caret, 0}; }, rounds);
    paced(expectedPID, FieldPace::Kind::key, keyAt);
    if (shown) continue;
    if (i + 1 == characters.size() || ++late >= 2) return RefusalReason::of(Kind::typingUnconfirmed);
  }
  return std::nullopt;
}

bool TextApplier::stepRight(std::int64_t from, std::int64_t count, std::int32_t expectedPID,
                            InjectionSubsystem subsystem, std::int64_t& posted, int rounds) {
  ApplyPlan right;
  right.events = {SyntheticEvent::key(vkRightArrow, 0)};
  right.subsystem = subsystem;
  right.expectedFrontPID = expectedPID;
  for (std::int64_t i = 1; i <= count; ++i) {
    (void)keysHeld();
    const AXRange at{from + i, 0};
    if (!step(right, expectedPID, [&](const SelectionSnapshot& s) { return s.range == at; }, posted, rounds)) {
      return false;
    }
  }
  return true;
}

bool TextApplier::putBack(std::string_view sent, std::string_view original, std::int64_t from,
                          std::int32_t expectedPID, InjectionSubsystem subsystem, std::int64_t kept,
                          std::int64_t& posted) {
  const std::uint64_t baseline = userKeyDowns_();
  if (steppedInterruption(expectedPID, baseline, keysHeld())) return false;
  // Where the typing left the field: the caret past what was sent (given the time a key takes to
  // show), or, when none of it was taken, the original still selected.
  const auto sentLength = static_cast<std::int64_t>(unicode::utf16Length(sent));
  const AXRange selected{from, static_cast<std::int64_t>(unicode::utf16Length(original))};
  // Keys sent and not shown yet are most often late, not lost, and show before any key sent
  // after them: the field gets a few ceilings to show them (the user's keys kept held) before
  // what it shows is taken for all it will.
  std::optional<SelectionSnapshot> found;
  (void)awaitField(
      expectedPID,
      [&](const SelectionSnapshot& s) {
        found = s;
        return (s.text.empty() && s.range == AXRange{from + sentLength, 0}) ||
               (s.range == selected && s.text == original);
      },
      putBackRounds);
  if (!found) return false;
  if (found->range == selected && found->text == original) {
    if (gate_.heldNow() != 0) return false;
    arm_(expectedPID);
    return poster_->post(ApplyPlanBuilder::collapse(subsystem, expectedPID, kept)).kind == PostOutcome::Kind::posted;
  }
  // The characters of the replacement the caret stands past: selected back a key at a time, each
  // step confirmed to hold only what the program typed (in whatever order the field took it: two
  // keys that waited together, GTK 4 with IBus may put in backwards), and typed over with the
  // original.
  const std::int64_t caret = found->range.location;
  if (!found->text.empty() || caret <= from || caret > from + sentLength) return false;
  std::vector<std::string_view> taken;
  std::int64_t length = 0;
  for (const std::string_view character : unicode::graphemes(sent)) {
    if (length >= caret - from) break;
    taken.push_back(character);
    length += static_cast<std::int64_t>(unicode::utf16Length(character));
  }
  if (length != caret - from) return false;
  if (!shift(true, expectedPID, subsystem)) return false;
  ApplyPlan left;
  left.events = {SyntheticEvent::key(vkLeftArrow, EventFlags::shift)};
  left.subsystem = subsystem;
  left.expectedFrontPID = expectedPID;
  length = 0;
  bool whole = true;
  for (auto it = taken.rbegin(); it != taken.rend() && whole; ++it) {
    length += static_cast<std::int64_t>(unicode::utf16Length(*it));
    const AXRange at{caret - length, length};
    whole = !steppedInterruption(expectedPID, baseline, keysHeld()) &&
            step(
                left, expectedPID,
                [&](const SelectionSnapshot& s) { return s.range == at && drawnFrom(s.text, taken); }, posted,
                putBackRounds);
  }
  const bool up = shift(false, expectedPID, subsystem);
  if (!whole || !up || gate_.heldNow() != 0) {
    if (gate_.heldNow() == 0) (void)collapse(subsystem, expectedPID, baseline, 0, keysHeld(), AXRange{from, sentLength});
    return false;
  }
  std::size_t retyped = 0;
  if (typeStepped(original, from, expectedPID, subsystem, posted, retyped, putBackRounds)) return false;
  return stepRight(from + selected.length, kept, expectedPID, subsystem, posted, putBackRounds);
}

}  // namespace morvelt::keytap
