#pragma once
// The pause between the keys a hold gives back a key at a time (an input method in the key path),
// told by the field's caret moves and where they go. Until the field has answered a key given back,
// a move may still be a late one of the program's own typing (the accessibility bus tells of the
// moves some time after the field made them), and each key event waits the full pause. A move
// past the farthest the program's typing moved the caret (as the field showed it) can only be a
// key given back; the moves of the program's typing, and the user's keys before it, all came
// before it.
// From then on a key the field showed (its press moved the caret) is followed by the next after a
// short pause; a modifier's key, or one not shown, still waits the full pause (an input method's
// module that takes a Shift and the next letter in the wrong order changes the letter).
// The first key goes soon after typing the field was seen to take whole; after anything else
// (nothing typed, typing stopped part-way) it waits two full pauses, for what the field may still
// be taking in.
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>

namespace morvelt::linux_desktop {

class GiveBackPace {
 public:
  GiveBackPace(std::uint64_t pauseNS, std::uint64_t answeredPauseNS)
      : pauseNS_(pauseNS), answeredPauseNS_(answeredPauseNS) {}

  // A give-back begins: `typedTo`, the farthest the program's typing moved the field's caret, as
  // read back (nothing where the program typed nothing confirmed: then every key waits the full
  // pause).
  void begin(std::optional<std::int64_t> typedTo);
  // The field's caret moved to `offset` (any thread).
  void moved(std::int64_t offset);
  // Whether the field has answered a key given back (a move past the program's typing).
  [[nodiscard]] bool answered() const { return answered_.load(std::memory_order_acquire); }
  // The pause after a key event given back: `shownKeyUp` for the release of a key no modifier's
  // whose press the field showed moving its caret.
  [[nodiscard]] std::uint64_t pauseAfter(bool shownKeyUp) const;
  // The pause before the first key event given back: short where the program's typing was read
  // back whole (the field has taken all of it), two full pauses where nothing tells.
  [[nodiscard]] std::uint64_t firstPause() const;

 private:
  static constexpr std::int64_t unknown = std::numeric_limits<std::int64_t>::max();
  std::uint64_t pauseNS_;
  std::uint64_t answeredPauseNS_;
  std::atomic<std::int64_t> typedTo_{unknown};
  std::atomic<bool> answered_{false};
};

}  // namespace morvelt::linux_desktop
