#pragma once
// Replaces text in the application in front with synthetic key events only, after a fixed
// ladder of safety checks: secure input, the permission to post, the application in front,
// the user's modifier keys, the plan's limits, and for long plans a watch that stops when the
// user types or another application comes forward. Accessibility is used only to check. Where
// an input method stands between the keyboard and the application, every key waits until the
// field shows what the one before did (the stepped route).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "KeyTapCore/AppPolicyBits.h"
#include "KeyTapCore/ApplyPlan.h"
#include "KeyTapCore/FieldPace.h"
#include "KeyTapCore/PlanWalker.h"
#include "KeyTapCore/SelectionReader.h"
#include "Platform/Accessibility/AccessibilityReader.h"
#include "Platform/Base/Clock.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Session/FrontApplication.h"
#include "Platform/Session/InputPermissions.h"
#include "Platform/Session/SecureInput.h"

namespace morvelt::keytap {

// The wait for the user's modifier keys to come up.
struct ModifierGate {
  static constexpr std::uint64_t pollIntervalNS = 10'000'000;
  static constexpr std::uint64_t timeoutNS = 250'000'000;
  // Shift, Control, Option, Command; Caps Lock and Fn never block.
  static constexpr std::uint64_t blocking = 0x1E0000;

  std::function<std::uint64_t()> flagsNow;
  std::function<void(std::uint64_t)> sleep;

  [[nodiscard]] std::uint64_t heldNow() const { return flagsNow() & blocking; }
  // True at once when nothing is held, else after at most 25 polls 10 ms apart.
  [[nodiscard]] bool waitForClear() const;
};

// A bounded poll of a selection until it reads as an expected text.
namespace SelectionWait {
inline constexpr std::uint64_t ceilingNS = 250'000'000;
inline constexpr std::uint64_t intervalNS = 5'000'000;

struct Outcome {
  enum class Kind : std::uint8_t { matched, mismatched, timedOut };
  Kind kind = Kind::timedOut;
  std::uint64_t elapsedNS = 0;              // matched, mismatched
  std::int64_t length = 0;                  // mismatched: the UTF-16 length read
  std::optional<std::int64_t> lastShorter;  // timedOut: the last shorter length read

  static constexpr Outcome matched(std::uint64_t ns) noexcept { return {Kind::matched, ns, 0, std::nullopt}; }
  static constexpr Outcome mismatched(std::int64_t len, std::uint64_t ns) noexcept {
    return {Kind::mismatched, ns, len, std::nullopt};
  }
  static constexpr Outcome timedOut(std::optional<std::int64_t> last) noexcept { return {Kind::timedOut, 0, 0, last}; }
  [[nodiscard]] std::string describe() const;
  friend constexpr bool operator==(const Outcome&, const Outcome&) = default;
};

// `read` gets the time left (ns) and answers the selected text, or nothing.
Outcome poll(std::string_view expected, std::uint64_t ceiling, std::uint64_t interval,
             const std::function<std::optional<std::string>(std::uint64_t)>& read,
             const std::function<std::uint64_t()>& now, const std::function<void(std::uint64_t)>& sleep);
}  // namespace SelectionWait

struct RefusalReason {
  enum class Kind : std::uint8_t {
    planFailed,  // planError
    posted,      // abort
    secureInput,
    noPostEventPermission,
    modifiersHeld,
    targetChanged,
    posterUnavailable,
    selectionUnverified,
    selectionInterrupted,
    frontUnconfirmed,
    // The stepped route: a key of the replacement did not show in the field in time; the word
    // may stand replaced in part.
    typingUnconfirmed,
    // The stepped route: the typing stopped part-way, and what it had typed was taken back: the
    // text stands as it was.
    typingUndone,
    // The stepped route: the word was selected, but typing over it would show too late
    // (`typeInTimeBy`); the selection let go of, the text as it was.
    slowField,
  };
  Kind kind = Kind::posterUnavailable;
  PlanError planError;
  AbortReason abort;

  static RefusalReason planFailed(PlanError e) noexcept { return {Kind::planFailed, e, {}}; }
  static RefusalReason posted(AbortReason a) noexcept { return {Kind::posted, {}, a}; }
  static RefusalReason of(Kind kind) noexcept { return {kind, {}, {}}; }

  // The case name with its payload: "planFailed(selectionTooLong(65))", "posted(notArmed)".
  [[nodiscard]] std::string describe() const;
  friend bool operator==(const RefusalReason& a, const RefusalReason& b) noexcept {
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::planFailed) return a.planError == b.planError;
    if (a.kind == Kind::posted) return a.abort == b.abort;
    return true;
  }
};

struct ApplyOutcome {
  bool applied = false;
  std::int64_t count = 0;  // events posted, when applied
  RefusalReason reason;    // when refused

  static ApplyOutcome appliedWith(std::int64_t n) noexcept { return {true, n, {}}; }
  static ApplyOutcome refused(RefusalReason r) noexcept { return {false, 0, r}; }
  static ApplyOutcome refused(RefusalReason::Kind k) noexcept { return {false, 0, RefusalReason::of(k)}; }
  [[nodiscard]] std::string describe() const;
  friend bool operator==(const ApplyOutcome& a, const ApplyOutcome& b) noexcept {
    return a.applied == b.applied && (a.applied ? a.count == b.count : a.reason == b.reason);
  }
};

class TextApplier {
 public:
  using PIDQuery = std::function<std::optional<std::int32_t>()>;
  using ReadSelection = std::function<std::optional<SelectionSnapshot>(std::int32_t, std::uint64_t)>;

  // The desktop facilities the standard applier is built from.
  struct System {
    KeyEventPoster& events;
    SecureInput& secureInput;
    InputPermissions& permissions;
    FrontApplication& front;
    AccessibilityReader& accessibility;
    const Clock& clock;
    std::function<void(std::uint64_t)> pause;  // defaults to Pacer::wait
    // Whether an input method stands between the keyboard and the process (never when absent).
    std::function<bool(std::int32_t)> inputMethod;
  };

  // The stepped route: how long one key may take to show in the field, and how often it is read.
  static constexpr std::uint64_t stepCeilingNS = 500'000'000;
  static constexpr std::uint64_t stepIntervalNS = 1'000'000;
  // After Shift goes down or up, which shows nothing to wait for.
  static constexpr std::uint64_t modifierSettleNS = 20'000'000;
  // The read past a step's ceiling.
  static constexpr std::uint64_t lastReadNS = 250'000'000;
  // A read or a pause that took this much longer than it may: the program was held up.
  static constexpr std::uint64_t heldUpNS = 200'000'000;
  // How long the user's keys are kept held for the next step, from before its key is posted.
  static constexpr std::uint64_t keptForStepNS = 2 * stepCeilingNS + lastReadNS + modifierSettleNS;
  // How many step ceilings a take-back gives each key to show.
  static constexpr int putBackRounds = 3;

  TextApplier(std::shared_ptr<EventPoster> poster, std::function<void(std::int32_t)> arm, ModifierGate gate,
              std::function<bool()> secureInput, std::function<bool()> postEventAllowed, PIDQuery frontmostPID,
              PIDQuery liveFrontPID, std::function<bool(const SelectionSnapshot&)> selectionMatches,
              ReadSelection readSelection, std::function<std::uint64_t()> now, std::function<void(std::uint64_t)> sleep,
              std::function<std::uint64_t()> userKeyDowns);

  // The applier over the desktop: a poster at the HID location with `gaps`; nothing when the
  // desktop gives no event source.
  static std::unique_ptr<TextApplier> make(const System& system, const Gaps& gaps,
                                           std::function<std::uint64_t()> userKeyDowns);

  // Types `replacement` over the selection read in `matching`.
  ApplyOutcome replaceSelection(std::string_view replacement, const SelectionSnapshot& matching);
  // Selects `typed` (the text just before the caret) and types `replacement` over it; with
  // verifiedSelection in the policy the selection is first read back and confirmed. With
  // `keep`, the last `keep` characters of `typed` stay where the user typed them when
  // `replacement` ends in them too (the boundary of a live word): the caret steps left over
  // them, the rest is replaced, and the caret steps right over them again.
  ApplyOutcome replaceTrailing(std::string_view typed, std::string_view replacement, std::int32_t expectedPID,
                               AppPolicyBits policy, InjectionSubsystem subsystem, std::int64_t selectionLimit,
                               std::int64_t keep = 0);
  // How long `replaceTrailing` of the same text into the process would take, by the pace its
  // fields have shown the stepped route lately (`FieldPace`): each key, Shift's settle, the read
  // before it selects, the one that confirms the selection, one read of the result, and the
  // first of the user's keys after it. Nothing
  // where the route does not wait for the field (no input method: some 40 ms in all).
  [[nodiscard]] std::optional<std::uint64_t> expectedReplacingNS(std::string_view typed, std::string_view replacement,
                                                                 std::int32_t expectedPID, std::int64_t keep = 0) const;
  // Erases `typed` (the text just before the caret) with Backspace and types `replacement`:
  // the way into a terminal, where selecting keys are input for the program running there.
  // A user key or a held modifier stops the Backspaces, and what they erased is typed again.
  ApplyOutcome retypeTrailing(std::string_view typed, std::string_view replacement, std::int32_t expectedPID,
                              InjectionSubsystem subsystem, std::int64_t limit);
  ApplyOutcome moveCaretLeft(std::int64_t count, std::int32_t expectedPID);
  // Erases the `count` characters right after the caret (Shift and the Right arrow, then one
  // Backspace): the closing brackets an editor put there on its own.
  ApplyOutcome eraseAfterCaret(std::int64_t count, std::int32_t expectedPID);

  [[nodiscard]] const std::optional<SelectionWait::Outcome>& lastSelectionWait() const noexcept {
    return lastSelectionWait_;
  }
  [[nodiscard]] std::int64_t lastArrowsPosted() const noexcept { return lastArrowsPosted_; }
  // The farthest the last call's typing moved the caret, as the field showed it (where the caret
  // stood before the word was selected, or the end of what was typed over it): after a stepped
  // replacement that stands whole, or one taken back whole; nothing otherwise. A move past it is
  // none of that typing's.
  [[nodiscard]] std::optional<std::int64_t> typedTo() const noexcept { return typedTo_; }
  [[nodiscard]] const ModifierGate& gate() const noexcept { return gate_; }
  // Whether a replacement into the process goes the stepped route (an input method in its key
  // path): it takes a few milliseconds a key longer.
  [[nodiscard]] bool steps(std::int32_t pid) const { return inputMethod_ && inputMethod_(pid); }
  void setInputMethod(std::function<bool(std::int32_t)> inputMethod) { inputMethod_ = std::move(inputMethod); }
  // Set by whoever holds the user's keys for the program's typing, for as long as it does:
  // keeps them held at least `forNS` more, and answers whether they are held. The stepped route
  // asks before each key, so that the hold never ends on a replacement that stands in part, and
  // a key the user presses meanwhile (held, it reaches nothing) stops nothing.
  using KeepHeld = std::function<bool(std::uint64_t)>;
  void keepHeldBy(KeepHeld keep) { keepHeld_ = std::move(keep); }
  // Reads the selection of the element a whole read found (a few requests where a whole read,
  // which also finds the focused element and checks it twice, takes a dozen): the stepped route
  // watches each key in the field so, between the whole reads before it selects, before it types
  // over the selection, and after. Nothing: every read is whole.
  using ReadIn = std::function<std::optional<SelectionSnapshot>(const SelectionSnapshot&, std::uint64_t)>;
  void readFieldBy(ReadIn read) { readIn_ = std::move(read); }
  // Set by whoever bounds when the replacement must show, for as long as it does: asked once the
  // stepped route has the word selected, with what the typing over it is still expected to take,
  // whether that is still in time. Not in time, the selection is let go of and the word left as
  // typed (`slowField`): the field turned out slower than its pace foretold.
  using InTime = std::function<bool(std::uint64_t remainingNS)>;
  void typeInTimeBy(InTime inTime) { inTime_ = std::move(inTime); }
  // Set by whoever read the field just before the next stepped replacement, while the user's keys
  // were held (nothing of theirs could move the caret since): that read stands for the one the
  // stepped route makes before it selects (the element, and the caret with no selection), which
  // then only checks the rest (the application in front, secure input, the modifiers). Taken by
  // the next replacement, used or not.
  void caretReadBy(std::optional<SelectionSnapshot> caret) { knownCaret_ = std::move(caret); }

 private:
  ApplyOutcome apply(std::string_view replacement, std::string_view selecting, InjectionSubsystem subsystem,
                     std::int32_t expectedPID, const std::optional<SelectionSnapshot>& selection,
                     std::int64_t selectionLimit, std::int64_t kept = 0);
  ApplyOutcome replaceTrailingStepped(std::string_view typed, std::string_view replacement, std::int32_t expectedPID,
                                      InjectionSubsystem subsystem, std::int64_t selectionLimit, std::int64_t kept,
                                      std::optional<SelectionSnapshot> known);
  // The stepped route from a confirmed selection of `original` at `from`: types `replacement`
  // over it, then steps right over `kept` characters; typing that stops part-way is taken back.
  ApplyOutcome typeOverStepped(std::string_view replacement, std::string_view original, std::int64_t from,
                               std::int32_t expectedPID, InjectionSubsystem subsystem, std::int64_t kept,
                               std::int64_t& posted);
  // Types `text` a character at a time from the caret at `from`, each once the caret shows it; a
  // refusal when a step did not show in time (`rounds` ceilings) or the user or the front
  // application came between. Adds the events it posted to `posted` and the characters to `sent`.
  std::optional<RefusalReason> typeStepped(std::string_view text, std::int64_t from, std::int32_t expectedPID,
                                           InjectionSubsystem subsystem, std::int64_t& posted, std::size_t& sent,
                                           int rounds = 1);
  // Takes back the characters `sent` typed at `from` over a selection of `original`, and types
  // `original` there again, a key at a time; whether the field shows it as it was. Each of its
  // keys, and those it follows, get `putBackRounds` ceilings to show: stopped, it would leave
  // the text in part.
  bool putBack(std::string_view sent, std::string_view original, std::int64_t from, std::int32_t expectedPID,
               InjectionSubsystem subsystem, std::int64_t kept, std::int64_t& posted);
  // The caret steps right over `count` characters from `from`, each step seen.
  bool stepRight(std::int64_t from, std::int64_t count, std::int32_t expectedPID, InjectionSubsystem subsystem,
                 std::int64_t& posted, int rounds = 1);
  // Posts one key of the stepped route, minding a program held up while it posted.
  PostOutcome postStep(const ApplyPlan& plan);
  // One key of the stepped route: posted alone, then the field read until `there` holds it.
  bool step(const ApplyPlan& plan, std::int32_t expectedPID, const std::function<bool(const SelectionSnapshot&)>& there,
            std::int64_t& posted, int rounds = 1);
  // A moment the field's pace is measured from: the time, and how long the program had been held
  // up in its waits for the field by then (`heldUpNS_`).
  struct PaceMark {
    std::uint64_t atNS = 0;
    std::uint64_t heldUpNS = 0;
  };
  [[nodiscard]] PaceMark paceMark() const { return PaceMark{now_(), heldUpNS_}; }
  // Notes in `pace_` what a key or a whole read into the process took since `from`, but for the
  // reads and pauses in which the program was held up meanwhile (stopped, starved): what the
  // field took then is not known.
  void paced(std::int32_t pid, FieldPace::Kind kind, PaceMark from);
  // Reads the field until `there` holds (at most `stepCeilingNS` of the program's time awake, and
  // once more after it), `rounds` times over, the user's keys kept held between: the element found
  // last (`readFieldBy`), or, `whole` or none found yet, the focused one.
  bool awaitField(std::int32_t expectedPID, const std::function<bool(const SelectionSnapshot&)>& there,
                  int rounds = 1, bool whole = false);
  // Before each key of the stepped route: whether the user's keys are held (kept a step longer).
  bool keysHeld();
  // What stops the stepped route before its next key: the user's key (unless held), another
  // application in front, secure input.
  std::optional<RefusalReason> steppedInterruption(std::int32_t expectedPID, std::uint64_t baseline, bool held);
  // Shift down or up, then its settle (`modifierSettleNS`; without `settle`, the caller waits it
  // out before its next key, and may read the field meanwhile).
  bool shift(bool down, std::int32_t expectedPID, InjectionSubsystem subsystem, bool settle = true);
  ApplyOutcome replaceTrailingVerified(std::string_view typed, std::string_view replacement, std::int32_t expectedPID,
                                       InjectionSubsystem subsystem, std::int64_t selectionLimit, std::int64_t kept);
  // The caret read before a route that checks each step selects anything: no selection, in the
  // expected application, still in front, nothing secure and no modifier held (but the program's
  // own Shift, where `shiftDown`: it went down for the selection before the read).
  // `known`: the caller's read of it, made just before.
  Result<SelectionSnapshot, RefusalReason> caretBeforeSelecting(std::int32_t expectedPID, bool shiftDown = false,
                                                                std::optional<SelectionSnapshot> known = std::nullopt);
  // Steps 1 to 5 of every ladder; a refusal or nothing.
  std::optional<RefusalReason> preflight(std::int32_t expectedPID, const std::optional<SelectionSnapshot>& selection);
  [[nodiscard]] bool frontIs(std::int32_t expectedPID) const;
  [[nodiscard]] bool liveFrontIs(std::int32_t expectedPID) const;
  std::optional<PostWatch> longPlanWatch(std::int64_t selectionLimit, std::int32_t target);
  // Collapses a verified-route selection when that is still safe; a refusal that replaces the
  // caller's, or nothing. With `within` (the stepped route: where the program's selection lies),
  // a key of the user's since `baseline` collapses it too while the field still shows it there.
  std::optional<RefusalReason> collapse(InjectionSubsystem subsystem, std::int32_t expectedPID, std::uint64_t baseline,
                                        std::int64_t kept, bool held = false,
                                        std::optional<AXRange> within = std::nullopt);
  // Whether the field shows a selection inside `within`.
  bool selectionStandsWithin(std::int32_t expectedPID, AXRange within);

  std::shared_ptr<EventPoster> poster_;
  // The pauses the plans are built with: the desktop's (make), else the defaults.
  Gaps gaps_ = Gaps::defaults();
  std::function<void(std::int32_t)> arm_;
  ModifierGate gate_;
  std::function<bool()> secureInput_;
  std::function<bool()> postEventAllowed_;
  PIDQuery frontmostPID_;
  PIDQuery liveFrontPID_;
  std::function<bool(const SelectionSnapshot&)> selectionMatches_;
  ReadSelection readSelection_;
  std::function<std::uint64_t()> now_;
  std::function<void(std::uint64_t)> sleep_;
  std::function<std::uint64_t()> userKeyDowns_;
  std::function<bool(std::int32_t)> inputMethod_;
  KeepHeld keepHeld_;
  ReadIn readIn_;
  InTime inTime_;
  std::optional<SelectionSnapshot> knownCaret_;
  // How fast each process's fields showed the stepped route's keys and whole reads; and how long
  // in all the program was held up in its waits for a field (a read or a pause that took far
  // longer than it could: the program stopped or starved meanwhile).
  FieldPace pace_;
  std::uint64_t heldUpNS_ = 0;
  // The field the stepped route types into, as the last whole read found it.
  std::optional<SelectionSnapshot> field_;
  std::optional<SelectionWait::Outcome> lastSelectionWait_;
  std::optional<std::int64_t> typedTo_;
  void forgetLastCall() {
    lastSelectionWait_.reset();
    typedTo_.reset();
  }
  std::int64_t lastArrowsPosted_ = 0;
};

}  // namespace morvelt::keytap
