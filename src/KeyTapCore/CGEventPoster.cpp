#include "KeyTapCore/CGEventPoster.h"

#include <thread>

#include "Platform/Base/SystemClock.h"

namespace morvelt::keytap {

bool isForbiddenSyntheticKeycode(std::uint16_t keyCode) noexcept {
  return keyCode == 36 || keyCode == 76 || keyCode == 117 || keyCode == 53;
}

namespace Pacer {

void spin(std::uint64_t ns) {
  const auto& clock = SystemClock::shared();
  const std::uint64_t end = clock.uptimeNanoseconds() + ns;
  while (clock.uptimeNanoseconds() < end) {
  }
}

void sleep(std::uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

void waitWith(std::uint64_t ns, const Spend& spinFor, const Spend& sleepFor) {
  if (ns == 0) return;
  if (ns > spinCeilingNS) {
    sleepFor(ns);
    return;
  }
  spinFor(ns);
}

void wait(std::uint64_t ns) { waitWith(ns, &spin, &sleep); }

}  // namespace Pacer

std::unique_ptr<CGEventPoster> CGEventPoster::make(KeyEventPoster& system, EventTapLocation tapLocation,
                                                   const Gaps& gaps, FrontmostPID frontmostPID, Pause pause) {
  auto source = system.createSource(static_cast<std::int64_t>(InjectionTag::base));
  if (!source) return nullptr;
  return std::make_unique<CGEventPoster>(std::move(source), tapLocation, gaps, std::move(frontmostPID),
                                         std::move(pause));
}

CGEventPoster::CGEventPoster(std::unique_ptr<SyntheticEventSource> source, EventTapLocation tapLocation,
                             const Gaps& gaps, FrontmostPID frontmostPID, Pause pause)
    : EventPosting(frontmostPID ? std::move(frontmostPID) : FrontmostPID([] { return std::int32_t{-1}; })),
      source_(std::move(source)),
      tapLocation_(tapLocation),
      gaps_(gaps),
      pause_(pause ? std::move(pause) : Pause(&Pacer::wait)) {}

PostOutcome CGEventPoster::post(const ApplyPlan& plan, const std::optional<PostWatch>& watch) {
  const InjectionSubsystem subsystem = plan.subsystem;
  return run(plan, gaps_, watch, [this, subsystem](std::int64_t, const PostedEvent& e) { return emit(e, subsystem); });
}

bool CGEventPoster::emit(const PostedEvent& e, InjectionSubsystem subsystem) {
  SyntheticKeyEvent event;
  switch (e.kind) {
    case PostedEvent::Kind::keyDown:
    case PostedEvent::Kind::keyUp:
      if (isForbiddenSyntheticKeycode(e.keyCode)) return false;
      event.kind = e.kind == PostedEvent::Kind::keyDown ? SyntheticKeyEvent::Kind::keyDown
                                                        : SyntheticKeyEvent::Kind::keyUp;
      event.flags = e.flags;
      break;
    case PostedEvent::Kind::flagsChanged:
      event.kind = SyntheticKeyEvent::Kind::flagsChanged;
      event.flags = e.flags;
      break;
    case PostedEvent::Kind::unicode:
      event.kind = SyntheticKeyEvent::Kind::keyDown;
      event.unicode = e.text;
      event.flags = 0;
      break;
    case PostedEvent::Kind::wait: pause_(e.nanoseconds); return true;
  }
  event.keyCode = e.keyCode;
  const std::uint32_t next = sequence_ + 1;  // wraps at 2^32
  event.userData = InjectionTag{subsystem, next}.raw();
  if (!source_->post(event, tapLocation_)) return false;
  sequence_ = next;
  return true;
}

std::optional<InjectionSelfTest::Result> InjectionSelfTest::result() const {
  std::lock_guard lock(mutex_);
  return verdict_;
}

void InjectionSelfTest::decide(Result r) {
  std::lock_guard lock(mutex_);
  if (verdict_) return;
  verdict_ = r;
  decided_.store(true, std::memory_order_release);
}

void InjectionSelfTest::observe(std::int64_t srcPID, std::int64_t userData) {
  const auto part = InjectionTag::subsystemOf(userData);
  if (!part) {
    if (srcPID == ownPID_) decide(Result::failed({Failure::Kind::tagLost, 0}));
    return;
  }
  if (*part == InjectionSubsystem::selfTest) {
    decide(srcPID == ownPID_ ? Result::pass() : Result::failed({Failure::Kind::foreignPID, srcPID}));
  }
}

void InjectionSelfTest::timedOut() { decide(Result::failed({Failure::Kind::neverObserved, 0})); }

}  // namespace morvelt::keytap
