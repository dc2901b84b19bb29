#pragma once
// The production poster (primitive events become real, tagged keyboard events on a private
// event source), the pause between synthetic events, and the verdict of the tap's self-test.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "KeyTapCore/PlanWalker.h"
#include "Platform/Keyboard/KeyEventPoster.h"

namespace morvelt::keytap {

// Return, keypad Enter, Forward Delete and Escape: never typed by a plan.
bool isForbiddenSyntheticKeycode(std::uint16_t keyCode) noexcept;

namespace Pacer {
inline constexpr std::uint64_t spinCeilingNS = 2'000'000;
using Spend = std::function<void(std::uint64_t ns)>;
// Pauses up to 2 ms are spun on the uptime clock; longer ones sleep.
void wait(std::uint64_t ns);
// The same decision, the pause spent by `spinFor` or `sleepFor`.
void waitWith(std::uint64_t ns, const Spend& spinFor, const Spend& sleepFor);
void spin(std::uint64_t ns);
void sleep(std::uint64_t ns);
}  // namespace Pacer

class CGEventPoster final : public EventPosting, public EventPoster {
 public:
  using Pause = std::function<void(std::uint64_t)>;

  // Nothing when the desktop cannot give a private event source. Without `frontmostPID` the
  // poster posts for whatever is in front (-1 when nothing is). `pause` defaults to Pacer::wait.
  static std::unique_ptr<CGEventPoster> make(KeyEventPoster& system, EventTapLocation tapLocation, const Gaps& gaps,
                                             FrontmostPID frontmostPID, Pause pause = {});

  using EventPoster::post;
  PostOutcome post(const ApplyPlan& plan, const std::optional<PostWatch>& watch) override;
  [[nodiscard]] std::int64_t lastRunPosted() const override { return postedByLastRun(); }

  [[nodiscard]] std::uint32_t sequence() const noexcept { return sequence_; }
  [[nodiscard]] const Gaps& gaps() const noexcept { return gaps_; }

  CGEventPoster(std::unique_ptr<SyntheticEventSource> source, EventTapLocation tapLocation, const Gaps& gaps,
                FrontmostPID frontmostPID, Pause pause);

 private:
  bool emit(const PostedEvent& event, InjectionSubsystem subsystem);

  std::unique_ptr<SyntheticEventSource> source_;
  EventTapLocation tapLocation_;
  Gaps gaps_;
  std::uint32_t sequence_ = 0;
  Pause pause_;
};

// Proves at start that the program's own tagged events come back through the tap intact.
class InjectionSelfTest {
 public:
  struct Failure {
    enum class Kind : std::uint8_t { foreignPID, tagLost, neverObserved };
    Kind kind = Kind::neverObserved;
    std::int64_t pid = 0;  // foreignPID
    friend constexpr bool operator==(const Failure&, const Failure&) = default;
  };
  struct Result {
    bool passed = false;
    Failure failure;  // when not passed
    static constexpr Result pass() noexcept { return {true, {}}; }
    static constexpr Result failed(Failure f) noexcept { return {false, f}; }
    friend constexpr bool operator==(const Result& a, const Result& b) noexcept {
      return a.passed == b.passed && (a.passed || a.failure == b.failure);
    }
  };

  explicit InjectionSelfTest(std::int64_t ownPID) : ownPID_(ownPID) {}

  [[nodiscard]] std::optional<Result> result() const;
  // Whether a verdict exists; lock-free, for the tap callback.
  [[nodiscard]] bool isDecided() const noexcept { return decided_.load(std::memory_order_acquire); }
  // One event seen by the tap; may decide the verdict.
  void observe(std::int64_t srcPID, std::int64_t userData);
  // Nothing came back in time: decides neverObserved if still undecided.
  void timedOut();

 private:
  void decide(Result r);

  std::int64_t ownPID_;
  mutable std::mutex mutex_;
  std::optional<Result> verdict_;
  std::atomic<bool> decided_{false};
};

}  // namespace morvelt::keytap
