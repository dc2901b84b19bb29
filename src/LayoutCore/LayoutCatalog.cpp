/*
 * Runs all work on the source and the cached snapshot through one serial queue, so neither needs a
 * lock. A rebuild or refresh prepares a candidate snapshot, and publish alone decides whether it
 * replaces the cached one.
 */
#include "LayoutCore/LayoutCatalog.h"

#include "LayoutCore/LayoutResolver.h"

namespace morvelt::layout {

LayoutCatalog::LayoutCatalog(std::shared_ptr<LayoutSource> source) : source_(std::move(source)) {}

LayoutSnapshot LayoutCatalog::rebuild() {
  return onQueue([this] { return rebuildNow(); });
}

LayoutSnapshot LayoutCatalog::refreshActiveLayout() {
  return onQueue([this] { return refreshNow(); });
}

LayoutSnapshot LayoutCatalog::snapshot() {
  return onQueue([this] { return cached_; });
}

void LayoutCatalog::replaceSource(std::shared_ptr<LayoutSource> source) {
  // Capturing the parameter by reference works because onQueue returns only after the work has
  // run.
  onQueue([this, &source] { source_ = std::move(source); });
}

void LayoutCatalog::rebuildAsync(std::function<void(const LayoutSnapshot&)> done) {
  queue_.async([this, done = std::move(done)] {
    const LayoutSnapshot result = rebuildNow();
    if (done) done(result);
  });
}

void LayoutCatalog::refreshActiveLayoutAsync(std::function<void(const LayoutSnapshot&)> done) {
  queue_.async([this, done = std::move(done)] {
    const LayoutSnapshot result = refreshNow();
    if (done) done(result);
  });
}

LayoutSnapshot LayoutCatalog::rebuildNow() {
  const std::uint32_t keyboardType = source_->currentKeyboardType();
  std::vector<ResolvedLayout> resolved = LayoutResolver::resolve(*source_, keyboardType);
  std::optional<std::string> active = source_->currentKeyboardLayoutSourceID();
  // The generation passed here is provisional: publish either overwrites it or drops the
  // candidate.
  return publish(LayoutSnapshot::from(resolved, std::move(active), keyboardType, cached_.generation));
}

LayoutSnapshot LayoutCatalog::refreshNow() {
  if (source_->currentKeyboardType() != cached_.keyboardType) return rebuildNow();
  LayoutSnapshot fresh = cached_;
  fresh.activeID = source_->currentKeyboardLayoutSourceID();
  return publish(std::move(fresh));
}

LayoutSnapshot LayoutCatalog::publish(LayoutSnapshot fresh) {
  // Generation 0 means nothing was published yet, so the first snapshot is stored as generation 1
  // even if it equals the empty default. Later equivalent ones leave the number unchanged.
  if (cached_.generation != 0 && fresh.isEquivalent(cached_)) return cached_;
  fresh.generation = cached_.generation + 1;
  cached_ = std::move(fresh);
  return cached_;
}

}  // namespace morvelt::layout
