#pragma once
// Which application a copy came from: a short history of application activations, asked for
// the application in front when a capture window opened and the newest one that came to the
// front inside it; and which application other than this program was in front last.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "Platform/Session/FrontApplication.h"

namespace morvelt::clip {

struct ActivationRing {
  static constexpr std::size_t capacity = 16;

  struct Activation {
    RunningAppRef app;
    double at = 0;  // seconds on the attributor's clock
    friend bool operator==(const Activation&, const Activation&) = default;
  };

  // Oldest first, at most `capacity`.
  std::vector<Activation> entries;

  void record(const RunningAppRef& app, double at);
  // Primary: the newest entry at or before `from`; secondary: the newest in (from, to];
  // ambiguous when there is a secondary.
  [[nodiscard]] SourceAttribution attribution(double from, double to, std::optional<std::string> hintURL) const;
  // The newest application whose bundle identifier is absent or differs from `selfBundleID`.
  [[nodiscard]] std::optional<RunningAppRef> lastNonSelf(const std::string& selfBundleID) const;
  [[nodiscard]] const std::vector<Activation>& activations() const noexcept { return entries; }

  friend bool operator==(const ActivationRing&, const ActivationRing&) = default;
};

RunningAppRef runningAppRef(const RunningApplication& app);
// Whether an application is this program: this process, or an application of its id.
bool isSelf(const RunningAppRef& app, const std::string& selfBundleID);

// Fills a ring from the desktop's application activations. Safe to use from any thread: the
// capture monitor asks it from its poll thread while activations arrive on another.
class SourceAttributor {
 public:
  using Clock = std::function<double()>;

  // `front` must outlive the attributor.
  SourceAttributor(std::string selfBundleID, Clock clock, FrontApplication& front);
  SourceAttributor(const SourceAttributor&) = delete;
  SourceAttributor& operator=(const SourceAttributor&) = delete;

  // Records the application in front now and observes activations; nothing when started.
  void start();
  // Stops observing; the recorded activations remain.
  void stop();
  [[nodiscard]] bool isStarted() const;

  // Records an application at `at`, or at the clock's time.
  void record(const RunningAppRef& app, std::optional<double> at = std::nullopt);
  [[nodiscard]] SourceAttribution attribution(double windowStart, double windowEnd,
                                              std::optional<std::string> hintURL = std::nullopt) const;
  [[nodiscard]] std::optional<RunningAppRef> lastNonSelfFrontmost() const;
  [[nodiscard]] std::vector<ActivationRing::Activation> activations() const;
  [[nodiscard]] const std::string& selfBundleID() const noexcept { return selfBundleID_; }

 private:
  std::string selfBundleID_;
  Clock clock_;
  FrontApplication& front_;
  mutable std::mutex mutex_;
  ActivationRing ring_;
  Registration observer_;
  bool started_ = false;
};

}  // namespace morvelt::clip
