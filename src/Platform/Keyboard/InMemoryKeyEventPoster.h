#pragma once
// In-memory posting, for tests and console modes: records every posted event; when connected
// to a source it also delivers each one back through the tap as coming from this process, as
// the desktop does.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Base/Clock.h"
#include "Platform/Keyboard/InMemoryKeyEventSource.h"
#include "Platform/Keyboard/KeyEventPoster.h"

namespace morvelt {

class InMemoryKeyEventPoster final : public KeyEventPoster {
 public:
  struct Posted {
    SyntheticKeyEvent event;  // userData filled in from the source when the event had none
    EventTapLocation location;
    int source;  // which source posted it, from 0
  };

  explicit InMemoryKeyEventPoster(const Clock& clock, std::int64_t ownPID = 4242) : clock_(clock), ownPID_(ownPID) {}

  // Scripting.
  bool refuseSources = false;
  std::uint64_t modifierFlags = 0;
  // Answers whether posting the n-th event (from 0, over all sources) fails.
  std::function<bool(std::size_t)> failing;
  // Called with every successfully posted event, after it is recorded.
  std::function<void(const SyntheticKeyEvent&)> afterPost;
  // Delivers posted events back through this source's tap.
  InMemoryKeyEventSource* loopback = nullptr;

  std::unique_ptr<SyntheticEventSource> createSource(std::optional<std::int64_t> defaultUserData) override;
  [[nodiscard]] std::uint64_t currentModifierFlags() const override { return modifierFlags; }

  [[nodiscard]] std::vector<Posted> posted() const;
  [[nodiscard]] std::int64_t ownPID() const noexcept { return ownPID_; }

 private:
  class Source;
  bool record(const SyntheticKeyEvent& event, EventTapLocation location, int source);

  const Clock& clock_;
  std::int64_t ownPID_;
  mutable std::mutex mutex_;
  std::vector<Posted> posted_;
  std::size_t attempts_ = 0;
  int sources_ = 0;
};

}  // namespace morvelt
