/*
 * Remembers the latest application activations and works out from them which application a copy
 * came from. start() records the application in front and then registers a handler, and both feed
 * record(), which stamps the entry and appends it to the ring. One mutex guards the ring, the
 * observer and the started flag, while the clock and the desktop object are called without it.
 * Queries take the same mutex, walk the ring from its newest end and return copies.
 */
#include "ClipCore/SourceAttributor.h"

#include <unistd.h>

#include <memory>

namespace morvelt::clip {

void ActivationRing::record(const RunningAppRef& app, double at) {
  entries.push_back({app, at});
  // Keeps the newest entries: the seventeenth push leaves 17 - 16 = 1 entry to erase, the oldest.
  if (entries.size() > capacity) entries.erase(entries.begin(), entries.end() - static_cast<long>(capacity));
}

// With entries at 8, 11 and 12 and a window from 10 to 12, the primary is the one at 8 and the
// secondary the one at 12; the one at 11 is passed over.
SourceAttribution ActivationRing::attribution(double from, double to, std::optional<std::string> hintURL) const {
  SourceAttribution result;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->at <= from) {
      result.primary = it->app;
      break;
    }
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    // The start is excluded because an activation exactly at `from` already counts as the primary.
    if (it->at > from && it->at <= to) {
      result.secondary = it->app;
      break;
    }
  }
  result.ambiguous = result.secondary.has_value();
  result.hintURL = std::move(hintURL);
  return result;
}

bool isSelf(const RunningAppRef& app, const std::string& selfBundleID) {
  // A desktop names our windows by their class as often as by our id: the process tells.
  if (app.pid > 0 && app.pid == static_cast<std::int32_t>(::getpid())) return true;
  return app.bundleID && *app.bundleID == selfBundleID;
}

std::optional<RunningAppRef> ActivationRing::lastNonSelf(const std::string& selfBundleID) const {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!isSelf(it->app, selfBundleID)) return it->app;
  }
  return std::nullopt;
}

RunningAppRef runningAppRef(const RunningApplication& app) {
  RunningAppRef ref;
  ref.bundleID = app.bundleID;
  if (!app.name.empty()) ref.name = app.name;
  ref.pid = app.pid;
  return ref;
}

SourceAttributor::SourceAttributor(std::string selfBundleID, Clock clock, FrontApplication& front)
    : selfBundleID_(std::move(selfBundleID)), clock_(std::move(clock)), front_(front) {}

void SourceAttributor::start() {
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
  }
  // The lock is released by now, since record() takes the same non-recursive mutex.
  if (auto app = front_.frontmost()) record(runningAppRef(*app));
  // The handler only records; a notification without an application is ignored.
  Registration registration = front_.observeActivations([this](const std::optional<RunningApplication>& app) {
    if (app) record(runningAppRef(*app));
  });
  std::lock_guard lock(mutex_);
  observer_ = std::move(registration);
}

void SourceAttributor::stop() {
  Registration registration;
  {
    std::lock_guard lock(mutex_);
    registration = std::move(observer_);
    started_ = false;
  }
  // Reset outside the lock, so a handler that is waiting for the mutex in record() can still
  // finish.
  registration.reset();
}

bool SourceAttributor::isStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void SourceAttributor::record(const RunningAppRef& app, std::optional<double> at) {
  const double time = at ? *at : clock_();
  std::lock_guard lock(mutex_);
  ring_.record(app, time);
}

SourceAttribution SourceAttributor::attribution(double windowStart, double windowEnd,
                                                std::optional<std::string> hintURL) const {
  std::lock_guard lock(mutex_);
  return ring_.attribution(windowStart, windowEnd, std::move(hintURL));
}

std::optional<RunningAppRef> SourceAttributor::lastNonSelfFrontmost() const {
  std::lock_guard lock(mutex_);
  return ring_.lastNonSelf(selfBundleID_);
}

std::vector<ActivationRing::Activation> SourceAttributor::activations() const {
  std::lock_guard lock(mutex_);
  return ring_.entries;
}

}  // namespace morvelt::clip
