#pragma once
// What a test desktop says of the focus over time, watched from a thread of its own: every value
// the window manager gives the root's _NET_ACTIVE_WINDOW (told by PropertyNotify) and the core
// keyboard's focus (asked every 10 ms), each with the moment it was seen. A typing trial asks
// afterwards what held at a moment (after each correction) and whether anything else held in
// between.
//
//   auto timeline = FocusTimeline::start(desktop->display());
//   ... type ...
//   const auto sample = timeline.value()->at(momentAfterTheCorrection);
//   EXPECT_EQ(sample.active, targetWindow);
//   EXPECT_TRUE(timeline.value()->focusWithin(sample, targetWindow));

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Base/Result.h"

struct xcb_connection_t;

namespace morvelt::testing {

class FocusTimeline {
 public:
  using Clock = std::chrono::steady_clock;
  struct Sample {
    Clock::time_point at;
    std::uint32_t active = 0;         // _NET_ACTIVE_WINDOW (0: none, or the property is absent)
    std::uint32_t focus = 0;          // the core keyboard's focus (0: None, 1: PointerRoot)
    std::uint32_t focusTopLevel = 0;  // the root's child that holds the focus window (0: none)
  };

  static Result<std::unique_ptr<FocusTimeline>, std::string> start(const std::string& display);
  ~FocusTimeline();
  FocusTimeline(const FocusTimeline&) = delete;
  FocusTimeline& operator=(const FocusTimeline&) = delete;

  // What held at `moment`: the last sample seen at or before it (the first one before any).
  [[nodiscard]] Sample at(Clock::time_point moment) const;
  // Every change seen from `from` to `to`, with what held at `from` first.
  [[nodiscard]] std::vector<Sample> between(Clock::time_point from, Clock::time_point to) const;
  // The root's child that holds `window` (a client window's frame where the window manager
  // reparents it, else the window itself); 0 when it is gone.
  [[nodiscard]] std::uint32_t topLevelOf(std::uint32_t window) const;
  // Whether the core keyboard's focus in `sample` is in `window`'s top-level (the window, a
  // window inside it, or its frame).
  [[nodiscard]] bool focusWithin(const Sample& sample, std::uint32_t window) const;

 private:
  FocusTimeline() = default;
  void run();
  std::uint32_t readActive();
  std::uint32_t readFocus();
  std::uint32_t topLevel(xcb_connection_t* c, std::uint32_t window) const;

  xcb_connection_t* connection_ = nullptr;  // the thread's
  xcb_connection_t* queries_ = nullptr;     // callers' (topLevelOf), under queriesMutex_
  mutable std::mutex queriesMutex_;
  std::uint32_t root_ = 0;
  std::uint32_t activeAtom_ = 0;
  mutable std::mutex mutex_;
  std::vector<Sample> samples_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace morvelt::testing
