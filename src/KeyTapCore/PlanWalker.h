#pragma once
// Walking a plan: expanding it into primitive events and handing them one by one to an
// emitter, stopping as soon as going on would be unsafe (another application in front, the
// user typing, an event that cannot be made) and then releasing the key and the Shift it
// holds, so nothing synthetic stays down in the target application.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KeyTapCore/ApplyPlan.h"

namespace morvelt::keytap {

// One primitive event of a walk.
struct PostedEvent {
  enum class Kind : std::uint8_t { keyDown, keyUp, flagsChanged, unicode, wait };
  Kind kind = Kind::wait;
  std::uint16_t keyCode = 0;      // keyDown, keyUp, flagsChanged; the carrier of unicode
  std::uint64_t flags = 0;        // keyDown, keyUp, flagsChanged
  std::string text;               // unicode
  std::uint64_t nanoseconds = 0;  // wait

  static PostedEvent keyDown(std::uint16_t code, std::uint64_t flags) { return {Kind::keyDown, code, flags, {}, 0}; }
  static PostedEvent keyUp(std::uint16_t code, std::uint64_t flags) { return {Kind::keyUp, code, flags, {}, 0}; }
  static PostedEvent flagsChanged(std::uint16_t code, std::uint64_t flags) {
    return {Kind::flagsChanged, code, flags, {}, 0};
  }
  static PostedEvent unicode(std::string text, std::uint16_t carrier) {
    return {Kind::unicode, carrier, 0, std::move(text), 0};
  }
  static PostedEvent wait(std::uint64_t ns) { return {Kind::wait, 0, 0, {}, ns}; }

  [[nodiscard]] std::string description() const;
  friend bool operator==(const PostedEvent&, const PostedEvent&) = default;
};

// Why a watch stops a walk.
enum class PostInterruption : std::uint8_t { userKeyDown, frontChanged, frontUnconfirmed, modifiersHeld };
std::string_view name(PostInterruption interruption) noexcept;

// Why a walk stopped. The case names are shown to the user.
struct AbortReason {
  enum class Kind : std::uint8_t {
    frontmostChanged,  // pid
    interrupted,       // interruption
    notArmed,
    eventCreationFailed,
    secureInput,
    modifiersHeld,
  };
  Kind kind = Kind::notArmed;
  std::int32_t pid = 0;
  PostInterruption interruption = PostInterruption::userKeyDown;

  static constexpr AbortReason frontmostChanged(std::int32_t pid) noexcept {
    return {Kind::frontmostChanged, pid, PostInterruption::userKeyDown};
  }
  static constexpr AbortReason interrupted(PostInterruption why) noexcept { return {Kind::interrupted, 0, why}; }
  static constexpr AbortReason of(Kind kind) noexcept { return {kind, 0, PostInterruption::userKeyDown}; }

  // The case name with its payload: "frontmostChanged(412)", "interrupted(userKeyDown)".
  [[nodiscard]] std::string describe() const;
  friend constexpr bool operator==(const AbortReason& a, const AbortReason& b) noexcept {
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::frontmostChanged) return a.pid == b.pid;
    if (a.kind == Kind::interrupted) return a.interruption == b.interruption;
    return true;
  }
};

struct PostOutcome {
  enum class Kind : std::uint8_t { posted, aborted };
  Kind kind = Kind::posted;
  std::int64_t count = 0;  // posted
  AbortReason reason;      // aborted

  static constexpr PostOutcome posted(std::int64_t n) noexcept { return {Kind::posted, n, {}}; }
  static constexpr PostOutcome aborted(AbortReason why) noexcept { return {Kind::aborted, 0, why}; }
  [[nodiscard]] std::string describe() const;
  friend constexpr bool operator==(const PostOutcome& a, const PostOutcome& b) noexcept {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::posted ? a.count == b.count : a.reason == b.reason;
  }
};

// The optional checks of a walk.
struct PostWatch {
  static constexpr std::int64_t defaultStride = 25;
  using Check = std::function<std::optional<PostInterruption>()>;

  std::int64_t stride = defaultStride;  // at least 1
  Check check;
  Check beforeReplacement;  // may be empty

  PostWatch(std::int64_t every, Check before, Check checkEach)
      : stride(every < 1 ? 1 : every), check(std::move(checkEach)), beforeReplacement(std::move(before)) {}
};

namespace PlanWalker {
// The primitive events of a plan with the given pauses.
std::vector<PostedEvent> primitives(const ApplyPlan& plan, const Gaps& gaps);
}  // namespace PlanWalker

// The interface the text applier posts through.
class EventPoster {
 public:
  virtual ~EventPoster() = default;
  virtual PostOutcome post(const ApplyPlan& plan, const std::optional<PostWatch>& watch) = 0;
  PostOutcome post(const ApplyPlan& plan) { return post(plan, std::nullopt); }
  [[nodiscard]] virtual std::int64_t lastRunPosted() const = 0;
};

// The armed state and the walk shared by the posters; the output is the emitter.
class EventPosting {
 public:
  using FrontmostPID = std::function<std::int32_t()>;
  // Gets the index of the event (-1 for a release) and the event; answers whether it was made.
  using Emitter = std::function<bool(std::int64_t, const PostedEvent&)>;

  explicit EventPosting(FrontmostPID frontmostPID) : frontmostPID_(std::move(frontmostPID)) {}
  virtual ~EventPosting() = default;

  [[nodiscard]] std::int64_t postedByLastRun() const noexcept { return lastRunPosted_; }
  virtual void arm(std::int32_t expectingPID) { armedForPID_ = expectingPID; }
  virtual void disarm() { armedForPID_.reset(); }
  [[nodiscard]] std::optional<std::int32_t> armedForPID() const noexcept { return armedForPID_; }

  virtual PostOutcome run(const ApplyPlan& plan, const Gaps& gaps, const std::optional<PostWatch>& watch,
                          const Emitter& emit);

 private:
  FrontmostPID frontmostPID_;
  std::optional<std::int32_t> armedForPID_;
  std::int64_t lastRunPosted_ = 0;
};

// Records the events instead of posting them; pauses are recorded, not waited.
class RecordingPoster final : public EventPosting, public EventPoster {
 public:
  explicit RecordingPoster(FrontmostPID frontmostPID) : EventPosting(std::move(frontmostPID)) {}

  std::vector<PostedEvent> recorded;
  std::function<void(std::int64_t)> beforeEach;
  std::function<bool(std::int64_t)> failing;

  using EventPoster::post;
  PostOutcome post(const ApplyPlan& plan, const std::optional<PostWatch>& watch) override;
  [[nodiscard]] std::int64_t lastRunPosted() const override { return postedByLastRun(); }
};

}  // namespace morvelt::keytap
