/*
 * Sources made here all post through record(), which numbers the attempt, lets a script fail it,
 * stores it, and then may send it back through a connected source's tap. Each source keeps a
 * reference to the poster, so the poster must outlive them. The lock covers only the bookkeeping:
 * the hook and the loopback run after it is released, so they can call posted() or post again.
 */
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"

namespace morvelt {

class InMemoryKeyEventPoster::Source final : public SyntheticEventSource {
 public:
  Source(InMemoryKeyEventPoster& owner, std::optional<std::int64_t> userData, int index)
      : owner_(owner), userData_(userData), index_(index) {}
  bool post(const SyntheticKeyEvent& event, EventTapLocation location) override {
    SyntheticKeyEvent stamped = event;
    // A userData of 0 counts as none, so an event that sets 0 itself also gets the default.
    if (stamped.userData == 0 && userData_) stamped.userData = *userData_;
    return owner_.record(stamped, location, index_);
  }

 private:
  InMemoryKeyEventPoster& owner_;
  std::optional<std::int64_t> userData_;
  int index_;
};

std::unique_ptr<SyntheticEventSource> InMemoryKeyEventPoster::createSource(
    std::optional<std::int64_t> defaultUserData) {
  std::lock_guard lock(mutex_);
  if (refuseSources) return nullptr;
  return std::make_unique<Source>(*this, defaultUserData, sources_++);
}

bool InMemoryKeyEventPoster::record(const SyntheticKeyEvent& event, EventTapLocation location, int source) {
  {
    std::lock_guard lock(mutex_);
    // Failed attempts use up a number too: if only failing(1) is true, three posts get 0, 1 and 2,
    // and the first and last are stored.
    const std::size_t n = attempts_++;
    // The predicate runs under mutex_, which is not recursive, so it must not call posted() or
    // post().
    if (failing && failing(n)) return false;
    posted_.push_back(Posted{event, location, source});
  }
  if (afterPost) afterPost(event);
  if (loopback != nullptr) {
    TapEvent tapEvent;
    switch (event.kind) {
      case SyntheticKeyEvent::Kind::keyDown: tapEvent.type = EventType::keyDown; break;
      case SyntheticKeyEvent::Kind::keyUp: tapEvent.type = EventType::keyUp; break;
      case SyntheticKeyEvent::Kind::flagsChanged: tapEvent.type = EventType::flagsChanged; break;
    }
    tapEvent.sourcePID = ownPID_;
    tapEvent.sourceUserData = event.userData;
    tapEvent.keyCode = event.keyCode;
    tapEvent.flags = event.flags;
    tapEvent.timestampNS = clock_.uptimeNanoseconds();
    loopback->deliver(tapEvent);
  }
  return true;
}

std::vector<InMemoryKeyEventPoster::Posted> InMemoryKeyEventPoster::posted() const {
  std::lock_guard lock(mutex_);
  return posted_;
}

}  // namespace morvelt
