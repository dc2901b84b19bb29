#include "LayoutCore/LayoutChangeObserver.h"

#include <algorithm>

#include "Platform/Base/SerialQueue.h"

namespace morvelt::layout {
namespace {

// The queue on which observers apply notifications. It outlives every observer, so an
// observer released by the last task that held it never waits for its own queue.
SerialQueue& observerQueue() {
  static SerialQueue queue("com.morvelt.layout.observer");
  return queue;
}

}  // namespace

LayoutChangeObserver::Names LayoutChangeObserver::Names::carbon() {
  return {std::string(LayoutCatalog::enabledSourcesChangedNotification),
          std::string(LayoutCatalog::selectedSourceChangedNotification)};
}

std::shared_ptr<LayoutChangeObserver> LayoutChangeObserver::create(std::shared_ptr<LayoutCatalog> catalog,
                                                                   std::shared_ptr<NotificationCenter> center,
                                                                   Names names, OnChange onChange) {
  return std::shared_ptr<LayoutChangeObserver>(
      new LayoutChangeObserver(std::move(catalog), std::move(center), std::move(names), std::move(onChange)));
}

LayoutChangeObserver::LayoutChangeObserver(std::shared_ptr<LayoutCatalog> catalog,
                                           std::shared_ptr<NotificationCenter> center, Names names, OnChange onChange)
    : catalog_(std::move(catalog)),
      center_(std::move(center)),
      onChange_(std::move(onChange)),
      names_(std::move(names)) {}

LayoutChangeObserver::~LayoutChangeObserver() { removeSubscriptions(); }

void LayoutChangeObserver::start() {
  {
    std::lock_guard lock(lock_);
    if (!tokens_.empty()) return;
  }
  // A snapshot the application already holds is not reported again.
  const std::uint64_t current = catalog_->snapshot().generation;
  std::uint64_t seen = reported_.load();
  while (seen < current && !reported_.compare_exchange_weak(seen, current)) {
  }
  observe(names_.everything, Refresh::everything);
  observe(names_.activeOnly, Refresh::activeOnly);
}

void LayoutChangeObserver::observe(const std::string& name, Refresh refresh) {
  // The registration holds the observer strongly; the work it starts holds it weakly.
  auto subscription = center_->observe(name, [self = shared_from_this(), refresh] {
    observerQueue().async([weak = std::weak_ptr<LayoutChangeObserver>(self), refresh] {
      if (const auto observer = weak.lock()) observer->apply(refresh);
    });
  });
  std::lock_guard lock(lock_);
  tokens_.push_back(std::move(subscription));
}

void LayoutChangeObserver::apply(Refresh refresh) {
  const LayoutSnapshot snapshot = refresh == Refresh::everything ? catalog_->rebuild()
                                                                 : catalog_->refreshActiveLayout();
  if (snapshot.generation <= reported_.load()) return;
  reported_.store(snapshot.generation);
  if (onChange_) onChange_(snapshot);
}

void LayoutChangeObserver::stop() {
  // Removing the registrations drops their hold on this observer; stay alive until done.
  const auto keepAlive = shared_from_this();
  removeSubscriptions();
}

void LayoutChangeObserver::removeSubscriptions() {
  std::vector<NotificationCenter::Subscription> taken;
  {
    std::lock_guard lock(lock_);
    taken.swap(tokens_);
  }
  taken.clear();  // unregisters outside the lock
}

}  // namespace morvelt::layout
