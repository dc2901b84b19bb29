#include "ClipCore/PasteBackService.h"

#include <thread>

#include "ClipCore/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Uuid.h"
#include "Platform/Session/InputPermissions.h"

namespace morvelt::clip {
namespace {}

// ---------------------------------------------------------------------------------------------

std::optional<RunningAppRef> WorkspaceActivator::frontmost() const {
  auto app = front_.frontmost();
  if (!app) return std::nullopt;
  return runningAppRef(*app);
}

bool WorkspaceActivator::activate(std::int32_t pid, std::chrono::milliseconds timeout) {
  return windows_.activate(pid, timeout);
}

std::optional<RunningAppRef> InMemoryAppActivator::frontmost() const {
  std::lock_guard lock(mutex_);
  return front_;
}

bool InMemoryAppActivator::activate(std::int32_t pid, std::chrono::milliseconds /*timeout*/) {
  std::lock_guard lock(mutex_);
  requests_.push_back(pid);
  if (succeeds_) front_ = RunningAppRef{std::nullopt, std::nullopt, pid};
  return succeeds_;
}

void InMemoryAppActivator::setFront(std::optional<RunningAppRef> front) {
  std::lock_guard lock(mutex_);
  front_ = std::move(front);
}

std::vector<std::int32_t> InMemoryAppActivator::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// ---------------------------------------------------------------------------------------------

std::string PasteBackService::Failure::describe() const {
  if (kind == Case::nothingToPaste) return l10n::localizedFormat(textDomain, "nothing to paste for %@", {text});
  return text;
}

PasteBackService::Facilities PasteBackService::Facilities::system(InputPermissions& permissions,
                                                                  const SecureInput& secure,
                                                                  const KeyEventPoster& keyboard) {
  Facilities f;
  // Acting on another application, as a paste does (bringing its window back, posting its paste
  // key, telling its paste key from its window class and process), is every X client's to do:
  // nobody grants it. The accessibility bus tells only what the field in front is; without it a
  // password field goes unseen, and secure input answers from what it knows without the bus
  // (the screen lock, a password prompt in front).
  f.accessibility = [](bool /*prompt*/) { return true; };
  f.canPostEvents = [&permissions] { return permissions.postEventGranted(); };
  f.secureInput = [&secure] { return secure.isEnabled(); };
  f.modifiers = [&keyboard] { return keyboard.currentModifierFlags(); };
  f.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  return f;
}

PasteBackService::PasteBackService(ClipStore& store, ClipboardMonitor& monitor, PasteboardReading& pasteboard,
                                   KeyPosting& poster, AppActivating& activator, SourceAttributor* attributor,
                                   std::shared_ptr<PasteKeyResolver> resolver, std::string selfBundleID,
                                   Facilities facilities)
    : store_(store),
      monitor_(monitor),
      pasteboard_(pasteboard),
      poster_(poster),
      activator_(activator),
      attributor_(attributor),
      resolver_(std::move(resolver)),
      selfBundleID_(std::move(selfBundleID)),
      facilities_(std::move(facilities)) {
  if (!facilities_.sleep) facilities_.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

std::vector<SyntheticKey> PasteBackService::keys(const PasteKey& key) {
  return {{key.keyCode, true, key.flags}, {key.keyCode, false, key.flags}};
}

std::optional<RunningAppRef> PasteBackService::captureTarget() const {
  auto front = activator_.frontmost();
  if (!front) return std::nullopt;
  if (!isSelf(*front, selfBundleID_)) return front;
  if (!attributor_) return std::nullopt;
  return attributor_->lastNonSelfFrontmost();
}

PastePreflight::Conditions PasteBackService::conditions(const std::optional<RunningAppRef>& target,
                                                        bool modifiersClear) const {
  PastePreflight::Conditions c;
  c.accessBehavior = pasteboard_.accessBehavior();
  c.axTrusted = facilities_.accessibility && facilities_.accessibility(false);
  c.canPostEvents = facilities_.canPostEvents && facilities_.canPostEvents();
  c.secureInput = facilities_.secureInput && facilities_.secureInput();
  c.hasHostApp = target.has_value() || activator_.frontmost().has_value();
  c.modifiersClear = modifiersClear;
  return c;
}

Result<Ok, PasteBackService::Failure> PasteBackService::place(std::string_view itemID, bool plainTextOnly,
                                                              Placed* placed) {
  std::vector<CapturedRep> reps;
  try {
    reps = store_.payload(itemID);
  } catch (const std::exception& failure) {
    return fail(Failure::store(failure.what()));
  }
  if (reps.empty()) return fail(Failure::nothingToPaste(std::string(itemID)));
  const std::int64_t count = writer_.write(reps, itemID, plainTextOnly, pasteboard_);
  monitor_.expectSelfWrite(count, std::string(itemID));
  if (placed != nullptr) *placed = Placed{std::move(reps), std::string(itemID)};
  return Ok{};
}

PasteBackService::Placed PasteBackService::placeText(std::string_view text) {
  Placed placed{{{"public.utf8-plain-text", 0, Bytes(text.begin(), text.end())}},
                "transform:" + Uuid::random().uppercased()};
  const std::int64_t count = writer_.write(placed.reps, placed.marker, true, pasteboard_);
  monitor_.expectSelfWrite(count, placed.marker);
  return placed;
}

bool PasteBackService::placePrimary(const Placed& placed) {
  if (primary_ == nullptr) return false;
  const std::int64_t before = primary_->changeCount();
  // A terminal takes text: the plain text alone.
  const std::int64_t after = writer_.write(placed.reps, placed.marker, true, *primary_);
  return after != before;
}

PasteOutcome PasteBackService::paste(std::string_view itemID, const std::optional<RunningAppRef>& target,
                                     bool plainTextOnly) {
  if (auto reason = PastePreflight::beforeWriting(conditions(target, true))) return PasteOutcome::copiedOnly(*reason);
  const std::int64_t before = pasteboard_.changeCount();
  Placed placed;
  if (!place(itemID, plainTextOnly, &placed)) {
    return PasteOutcome::copiedOnly(PasteDegradeReason::pasteboardWriteNotObserved);
  }
  if (pasteboard_.changeCount() == before)
    return PasteOutcome::copiedOnly(PasteDegradeReason::pasteboardWriteNotObserved);
  return deliver(target, placed);
}

PasteOutcome PasteBackService::paste(std::string_view text, const std::optional<RunningAppRef>& target) {
  if (auto reason = PastePreflight::beforeWriting(conditions(target, true))) return PasteOutcome::copiedOnly(*reason);
  const std::int64_t before = pasteboard_.changeCount();
  const Placed placed = placeText(text);
  if (pasteboard_.changeCount() == before)
    return PasteOutcome::copiedOnly(PasteDegradeReason::pasteboardWriteNotObserved);
  return deliver(target, placed);
}

Result<Ok, PasteBackService::Failure> PasteBackService::copyOnly(std::string_view itemID, bool plainTextOnly,
                                                                 const std::optional<RunningAppRef>& target) {
  Placed placed;
  auto result = place(itemID, plainTextOnly, &placed);
  // For an application that pastes only the primary selection, the item goes there too, so
  // that its key pastes it.
  if (result && target && resolver_ && resolver_->resolve(target->bundleID, target->pid).primarySelection) {
    (void)placePrimary(placed);
  }
  return result;
}

PasteOutcome PasteBackService::deliver(const std::optional<RunningAppRef>& target, const Placed& placed) {
  if (target && target->pid != 0) {
    const auto front = activator_.frontmost();
    // The answer is not used: the paste goes on into whatever is in front.
    if (!front || front->pid != target->pid) (void)activator_.activate(target->pid, activationTimeout);
  }
  PasteKey key{vKeyCode, commandFlags, PasteKey::Source::fallback};
  if (resolver_) key = resolver_->resolve(target ? target->bundleID : std::nullopt, target ? target->pid : 0);
  // An application that pastes only the primary selection finds the item there, also for a
  // paste by hand when a reason below stops this one; when it cannot be put there, the item
  // waits on the clipboard.
  const bool reachable = !key.primarySelection || placePrimary(placed);
  const ModifierWait::Result wait = ModifierWait::wait(
      [this] { return facilities_.modifiers ? facilities_.modifiers() : std::uint64_t{0}; }, facilities_.sleep);
  const PastePreflight::Conditions c = conditions(target, wait.cleared);
  if (auto reason = PastePreflight::beforePosting(c)) {
    if (*reason == PasteDegradeReason::modifiersHeld && modifiersHeldAtLimit) modifiersHeldAtLimit(wait);
    return PasteOutcome::copiedOnly(*reason, key);
  }
  if (!reachable) return PasteOutcome::copiedOnly(PasteDegradeReason::pasteboardWriteNotObserved, key);
  // Where the target pastes from, and what it was asked for before the key: by the target's
  // process (else the one in front, which the key reaches), where the clipboard tells who asks,
  // so that another clipboard tool reading the item is no paste.
  PasteboardReading& board = key.primarySelection ? *primary_ : pasteboard_;
  std::optional<std::int32_t> reader;
  if (target && target->pid != 0) {
    reader = target->pid;
  } else if (const auto front = activator_.frontmost(); front && front->pid != 0) {
    reader = front->pid;
  }
  const std::int64_t changeCount = board.changeCount();
  const std::optional<std::int64_t> before = board.requestsServed(reader);
  if (!poster_.post(keys(key))) return PasteOutcome::copiedOnly(PasteDegradeReason::noPostEventAccess, key);
  if (!taken(board, reader, changeCount, before)) {
    return PasteOutcome::copiedOnly(PasteDegradeReason::notTaken, key);
  }
  return PasteOutcome::pastedOutcome();
}

bool PasteBackService::taken(PasteboardReading& board, std::optional<std::int32_t> reader, std::int64_t changeCount,
                             std::optional<std::int64_t> before) {
  if (!before) return true;
  for (std::chrono::milliseconds waited{0};; waited += ModifierWait::poll) {
    const auto served = board.requestsServed(reader);
    if (!served || *served > *before || board.changeCount() != changeCount) return true;
    if (waited >= takeTimeout) return false;
    facilities_.sleep(ModifierWait::poll);
  }
}

}  // namespace morvelt::clip
