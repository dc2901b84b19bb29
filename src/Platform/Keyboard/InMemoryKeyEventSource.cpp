/*
 * Stands in for a system event tap without a thread of its own. The tap object is a thin view onto
 * its owner, which holds the enabled flag, mask, callback and timers. A tap starts disabled, must
 * be enabled before deliver() reaches its callback, and clears that shared state when destroyed.
 * The event callback is copied under the lock and run outside it.
 */
#include "Platform/Keyboard/InMemoryKeyEventSource.h"

namespace morvelt {

class InMemoryKeyEventSource::Tap final : public KeyEventTap {
 public:
  explicit Tap(InMemoryKeyEventSource& owner) : owner_(owner) {}
  // The mask, thread name and counters are left alone, so a test can still read them once the tap
  // is gone.
  ~Tap() override {
    std::lock_guard lock(owner_.mutex_);
    owner_.tap_ = nullptr;
    owner_.callback_ = nullptr;
    owner_.enabled_ = false;
    owner_.timers_.clear();
  }
  void setEnabled(bool enabled) override {
    std::lock_guard lock(owner_.mutex_);
    // Calls that disable the tap or are refused count as well.
    ++owner_.enableCalls_;
    owner_.enabled_ = enabled && !owner_.refuseEnable;
  }
  [[nodiscard]] bool isEnabled() const override {
    std::lock_guard lock(owner_.mutex_);
    return owner_.enabled_;
  }
  [[nodiscard]] std::optional<std::uint64_t> reportedMask() const override {
    std::lock_guard lock(owner_.mutex_);
    // With the outer optional unset the answer is mask_; an override that is set but empty inside
    // returns nothing.
    if (owner_.reportedMaskOverride) return *owner_.reportedMaskOverride;
    return owner_.mask_;
  }
  Registration schedule(std::uint64_t firstAfterNS, std::uint64_t repeatNS, std::function<void()> work) override {
    const int id = owner_.timers_.add(owner_.clock_.uptimeNanoseconds() + firstAfterNS, repeatNS, std::move(work));
    // The registration captures the owner, not the tap, so the source must still exist when it
    // cancels.
    return Registration([&owner = owner_, id] { owner.timers_.remove(id); });
  }
  // Events and timers run on whichever thread calls deliver() or runDueTimers(), so any caller
  // passes for the tap thread.
  [[nodiscard]] bool isTapThread() const override { return true; }
  std::shared_ptr<KeyboardHold> holdKeys(std::uint64_t limitNS, std::uint64_t /*sinceNS*/) override {
    std::lock_guard lock(owner_.mutex_);
    // Counted before the check below, so a request that gets no hold still shows in
    // holdsRequested().
    ++owner_.holdsRequested_;
    if (!owner_.holdSlipped) return nullptr;
    auto hold = std::make_shared<InMemoryKeyboardHold>(limitNS, *owner_.holdSlipped, owner_.onHoldReleased);
    // Kept weakly, because a shared reference here would put off the release that the hold's
    // destructor makes when its last user drops it.
    owner_.lastHold_ = hold;
    return hold;
  }
  // In memory none of the user's keys is down: the hold begins at once.
  std::shared_ptr<KeyboardHold> holdKeysOnceUp(std::uint64_t limitNS, std::uint64_t /*withinNS*/) override {
    return holdKeys(limitNS, 0);
  }

 private:
  InMemoryKeyEventSource& owner_;
};

InMemoryKeyEventSource::~InMemoryKeyEventSource() = default;

std::unique_ptr<KeyEventTap> InMemoryKeyEventSource::createListenOnlyTap(std::uint64_t eventMask,
                                                                         const std::string& threadName,
                                                                         Callback onEvent) {
  std::lock_guard lock(mutex_);
  if (refuseCreate) return nullptr;
  auto tap = std::make_unique<Tap>(*this);
  tap_ = tap.get();
  callback_ = std::move(onEvent);
  enabled_ = false;
  mask_ = eventMask;
  threadName_ = threadName;
  return tap;
}

bool InMemoryKeyEventSource::deliver(const TapEvent& event) {
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    if (tap_ == nullptr || !enabled_) return false;
    // Types from 64 up have no bit in a 64-bit mask, so they skip the filter; testing the range
    // first also keeps the shift valid.
    if (event.type < 64 && (mask_ & EventType::maskBit(event.type)) == 0) return false;
    callback = callback_;
  }
  callback(event);
  return true;
}

void InMemoryKeyEventSource::disableBySystem(bool byTimeout) {
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    if (tap_ == nullptr) return;
    // Cleared before the callback runs, so a callback that enables the tap again has the last
    // word. The note bypasses deliver(), which would drop it now that the tap is off.
    enabled_ = false;
    callback = callback_;
  }
  TapEvent note;
  note.type = byTimeout ? EventType::tapDisabledByTimeout : EventType::tapDisabledByUserInput;
  note.timestampNS = clock_.uptimeNanoseconds();
  callback(note);
}

void InMemoryKeyEventSource::disableSilently() {
  std::lock_guard lock(mutex_);
  enabled_ = false;
}

void InMemoryKeyEventSource::runDueTimers() { timers_.runDue(clock_); }

bool InMemoryKeyEventSource::hasTap() const {
  std::lock_guard lock(mutex_);
  return tap_ != nullptr;
}

bool InMemoryKeyEventSource::tapEnabled() const {
  std::lock_guard lock(mutex_);
  return tap_ != nullptr && enabled_;
}

int InMemoryKeyEventSource::enableCalls() const {
  std::lock_guard lock(mutex_);
  return enableCalls_;
}

std::uint64_t InMemoryKeyEventSource::requestedMask() const {
  std::lock_guard lock(mutex_);
  return mask_;
}

std::string InMemoryKeyEventSource::threadName() const {
  std::lock_guard lock(mutex_);
  return threadName_;
}

std::size_t InMemoryKeyEventSource::pendingTimers() const { return timers_.size(); }

int InMemoryKeyEventSource::holdsRequested() const {
  std::lock_guard lock(mutex_);
  return holdsRequested_;
}

std::shared_ptr<InMemoryKeyboardHold> InMemoryKeyEventSource::lastHold() const {
  std::lock_guard lock(mutex_);
  // Null before the first hold is made and again once the last one has been destroyed.
  return lastHold_.lock();
}

}  // namespace morvelt
