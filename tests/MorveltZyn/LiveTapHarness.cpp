/*
 * Wires the tap, the caret probe and the text applier over a real desktop and records what becomes
 * of each word. start() loads the models and layouts, publishes the front application and starts
 * the tap; a correction then comes back through inject(), which checks the text at the caret and
 * may replace it. main_ plays the application's main thread. mutex_ guards the injections, left
 * words and observers, which tests read as copies.
 */
#include "LiveTapHarness.h"

#include <unistd.h>

#include "KeyTapCore/AppRules.h"
#include "LayoutCore/LayoutCatalog.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutCore/StreamCorrector.h"
#include "LayoutXkb/LinuxLayoutSource.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::zyn {
namespace {

// Counts what the text applier posts, so that a test can tell that nothing was.
class CountingPoster final : public KeyEventPoster {
 public:
  // The inner poster is only referenced and must outlive this one. The count is shared, so it can
  // be read whatever becomes of the poster and its sources.
  CountingPoster(KeyEventPoster& inner, std::shared_ptr<std::atomic<std::size_t>> count)
      : inner_(inner), count_(std::move(count)) {}
  std::unique_ptr<SyntheticEventSource> createSource(std::optional<std::int64_t> userData) override {
    auto source = inner_.createSource(userData);
    // A failed source stays null, so the caller sees the failure instead of a wrapper around
    // nothing.
    if (!source) return nullptr;
    return std::make_unique<Source>(std::move(source), count_);
  }
  [[nodiscard]] std::uint64_t currentModifierFlags() const override { return inner_.currentModifierFlags(); }

 private:
  class Source final : public SyntheticEventSource {
   public:
    Source(std::unique_ptr<SyntheticEventSource> inner, std::shared_ptr<std::atomic<std::size_t>> count)
        : inner_(std::move(inner)), count_(std::move(count)) {}
    bool post(const SyntheticKeyEvent& event, EventTapLocation location) override {
      // Counted before the post and whatever its result, so a count of zero means that nothing was
      // even tried.
      count_->fetch_add(1);
      return inner_->post(event, location);
    }

   private:
    std::unique_ptr<SyntheticEventSource> inner_;
    std::shared_ptr<std::atomic<std::size_t>> count_;
  };
  KeyEventPoster& inner_;
  std::shared_ptr<std::atomic<std::size_t>> count_;
};

constexpr const char* kWindowID = "morvelt_test_window";

}  // namespace

LiveTapHarness::LiveTapHarness(keytap::AppPolicyBits windowPolicy, const layout::AggressivenessLevel& level)
    : windowPolicy_(windowPolicy), level_(level) {
  desktop_ = std::make_unique<linux_desktop::LinuxDesktop>();
  // Only the applier gets the counting poster. The tap below takes the desktop's own, so its keys
  // don't show in the count.
  countingPoster_ = std::make_unique<CountingPoster>(desktop_->poster(), posted_);
  exceptions_ = std::make_shared<layout::ExceptionIndex>();
  probe_ = std::make_unique<keytap::CaretProbe>(desktop_->accessibility());
  keytap::TextApplier::System system{*countingPoster_,
                                     desktop_->secureInput(),
                                     desktop_->permissions(),
                                     desktop_->front(),
                                     desktop_->accessibility(),
                                     SystemClock::shared(),
                                     {},
                                     {}};
  // The lambda holds its own share of the counter and doesn't depend on the harness. make's result
  // is checked in start(), since a constructor can't return the failure.
  applier_ = keytap::TextApplier::make(system, keytap::Gaps::defaults(), [k = keyDowns_] { return k->count(); });
  linux_desktop::LinuxDesktop* d = desktop_.get();
  tap_ = ZynLiveTap::make([d] {
    return keymonitor::KeyMonitor::System{d->keyEvents(),   d->poster(),           d->secureInput(),
                                          d->permissions(), SystemClock::shared(), static_cast<std::int64_t>(getpid())};
  });
}

LiveTapHarness::~LiveTapHarness() {
  // The observer goes first, so that no further publishFront() is queued, and then the tap stops.
  // The empty sync lets tasks already queued on main_ finish while the members they use still
  // exist.
  frontObserver_.reset();
  if (tap_) tap_->stop();
  main_.sync([] {});
}

// With no front application the pid is -1. Only the test window gets windowPolicy_; another
// application in front is published as unknownApp. It reads snapshot_, so start() must have built
// that first.
void LiveTapHarness::publishFront() {
  const auto app = desktop_->front().frontmost();
  const std::int32_t pid = app ? app->pid : -1;
  keytap::AppPolicyBits policy = keytap::AppPolicyBits::unknownApp;
  if (app && app->bundleID == kWindowID) policy = windowPolicy_;
  if (app && pid > 0) scopes_->publish(pid, app->bundleID);
  const std::uint8_t slot = snapshot_.activeID ? slots_->slot(*snapshot_.activeID) : 0;
  front_->publish(pid, policy, slot, false);
  // Bumped after the publish: the other way round, a change would be announced while the old pid
  // and policy still stood.
  front_->bumpGeneration();
}

Result<std::string, std::string> LiveTapHarness::start() {
  auto set = layout::NGramModelSet::load(paths::dataDirectory() / "Models" / "morvelt-models.mvtm");
  if (!set) return fail(std::string("models: ") + set.error().describe());
  models_ = set->models;
  layout::LayoutCatalog catalog(std::make_shared<xkb::LinuxLayoutSource>());
  snapshot_ = catalog.rebuild();
  if (!snapshot_.activeID || snapshot_.candidates.empty()) return fail(std::string("no keyboard layouts"));
  if (!applier_) return fail(std::string("no text applier"));

  // The observer reports later activations only, so the present front is published here, and
  // synchronously, to be in place before the tap starts.
  main_.sync([this] { publishFront(); });
  frontObserver_ = desktop_->front().observeActivations(
      [this](const std::optional<RunningApplication>&) { main_.async([this] { publishFront(); }); });

  app::LiveTapContext context;
  context.environment = front_;
  context.slots = slots_;
  context.scopes = scopes_;
  // Each session gets a new corrector, while models_ and exceptions_ are shared between sessions.
  context.makeSession = [this]() -> std::optional<keytap::LiveSession> {
    layout::StreamCorrector corrector(layout::LayoutDetector(models_, level_), snapshot_.candidates, level_,
                                      exceptions_);
    // The session keeps the snapshot it was made with.
    auto snapshot = std::make_shared<const layout::LayoutSnapshot>(snapshot_);
    // The lambda turns a slot into a layout id and then into its table, or null for an unknown
    // slot. It owns a share of the snapshot, so the returned pointer stays valid as long as the
    // session keeps the lambda.
    return keytap::LiveSession(std::move(corrector),
                               [snapshot, slots = slots_](std::uint8_t slot) -> const layout::LayoutTable* {
                                 const auto id = slots->identifier(slot);
                                 return id ? snapshot->tableForActive(*id) : nullptr;
                               });
  };
  context.wordStarted = [this] { probe_->anchorToFocused(front_->state().pid); };
  context.secureInputNow = [d = desktop_.get()] { return d->secureInput().isEnabled(); };
  context.inject = [this](const layout::Correction& correction, const std::string&, std::int32_t pid,
                          std::chrono::nanoseconds age,
                          keytap::AppPolicyBits policy) { inject(correction, pid, age, policy); };
  // Only words left with the reason "nothing" are kept; a word dropped for another reason never
  // appears in leftWords().
  context.left = [this](keytap::LiveSession::Reason reason, const std::string& text, std::uint8_t) {
    if (reason != keytap::LiveSession::Reason::nothing) return;
    std::lock_guard lock(mutex_);
    left_.push_back(text);
  };
  context.report = [](const keytap::TapDiagnosis&) {};
  context.invalidated = [this](const keytap::InvalidationReason& reason) {
    // Every invalidation is counted, but a word boundary or a correction leaves the anchor in
    // place: inject() may still have to read against it, and clears it when done.
    ++invalidations_;
    if (reason.kind() != keytap::InvalidationReason::Kind::wordBoundary &&
        reason.kind() != keytap::InvalidationReason::Kind::corrected) {
      probe_->clearAnchor();
    }
  };
  context.userKeyDowns = keyDowns_;
  context.runOnMain = [this](std::function<void()> task) { main_.async(std::move(task)); };

  auto status = main_.sync([&] { return tap_->start(context); });
  if (!status) return fail(status.error().describe());
  return status.value();
}

void LiveTapHarness::inject(const layout::Correction& correction, std::int32_t pid, std::chrono::nanoseconds age,
                            keytap::AppPolicyBits policy) {
  Injection record;
  // The correction's replacement ends with the character that closed the word; before the
  // caret stand the typed word and that character.
  const auto characters = unicode::graphemes(correction.replacement);
  // For "ghbdsn" corrected to "привіт " the trigger is the space, typed becomes "ghbdsn " and the
  // probe is asked for 7 UTF-16 units. Splitting by graphemes keeps a closing character of several
  // bytes whole.
  const std::string trigger = characters.empty() ? std::string() : std::string(characters.back());
  record.typed = correction.original + trigger;
  record.replacement = correction.replacement;
  const auto reading = probe_->read(static_cast<std::int64_t>(unicode::utf16Length(record.typed)), pid);
  const auto confidence = keytap::InjectionConfidence::judge(reading.caret, reading.trailing, record.typed,
                                                             reading.sameElement, age, false,
                                                             policy.contains(keytap::AppPolicyBits::verifiedSelection));
  record.confidence = std::string(confidence.name());
  // Both gates must open: the level and policy must allow this margin, and the confidence must
  // reach what the policy requires. Otherwise nothing is typed, and the record is still stored,
  // with an empty outcome.
  const bool applies = keytap::AppRules::appliesAutomatically(level_, policy, correction.margin) &&
                       confidence.meets(keytap::InjectionConfidence::required(policy));
  if (applies) {
    record.outcome = applier_->replaceTrailing(record.typed, correction.replacement, pid, policy,
                                               keytap::InjectionSubsystem::correction, 64);
    // Read straight after the replacement it belongs to, since the applier reports only its last
    // wait.
    record.selectionWait = applier_->lastSelectionWait();
  }
  record.doneNS = SystemClock::shared().uptimeNanoseconds();
  // Cleared whether or not the text was replaced, so the next word can't be read against this
  // one's anchor.
  probe_->clearAnchor();
  // Observers are copied under the lock and called after its release, so one may call injections()
  // or onInjection() without deadlocking on mutex_. The record is stored by then.
  std::vector<std::function<void(const Injection&)>> observers;
  {
    std::lock_guard lock(mutex_);
    injections_.push_back(record);
    observers = observers_;
  }
  for (auto& o : observers) o(record);
}

std::vector<LiveTapHarness::Injection> LiveTapHarness::injections() const {
  std::lock_guard lock(mutex_);
  return injections_;
}

std::vector<std::string> LiveTapHarness::leftWords() const {
  std::lock_guard lock(mutex_);
  return left_;
}

// An observer hears only of injections recorded after it was added; earlier ones have to be read
// from injections().
void LiveTapHarness::onInjection(std::function<void(const Injection&)> observer) {
  std::lock_guard lock(mutex_);
  observers_.push_back(std::move(observer));
}

}  // namespace morvelt::zyn
