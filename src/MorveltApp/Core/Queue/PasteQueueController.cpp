/*
 * Drives the paste queue as a chain of asynchronous questions: a run asks whether the next entry
 * exists, pastes it, then asks for the following entry's excerpt to show on the plate. Each answer
 * comes back through guarded(), which drops late and repeated ones. busy_ spans the run and blocks
 * a second one, while edits to the queue remain possible; revision_ and `next` tell the run
 * whether its entry is still the one it started with. A vanished entry is skipped and the run goes
 * on to the next, so one press pastes at most one entry.
 */
#include "MorveltApp/Core/Queue/PasteQueueController.h"

#include "MorveltApp/Core/Clipboard/PasteChord.h"
#include "MorveltApp/Core/Queue/PasteQueueMenu.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

// The limit of the next entry's excerpt on the plate.
constexpr std::size_t plateExcerptLimit = 30;

std::string skippedLine() { return l10n::localized(textDomain, "The entry is gone from the history — skipped"); }
std::string doneLine() { return l10n::localized(textDomain, "The queue is done"); }

std::string pastedLine(int done, int of, const std::optional<std::string>& nextExcerpt) {
  if (nextExcerpt) {
    return l10n::localizedFormat(textDomain, "Pasted %lld of %lld · next: %@",
                                 {static_cast<long long>(done), static_cast<long long>(of),
                                  PasteQueueMenu::excerpt(*nextExcerpt, plateExcerptLimit)});
  }
  return l10n::localizedFormat(textDomain, "Pasted %lld of %lld",
                               {static_cast<long long>(done), static_cast<long long>(of)});
}

}  // namespace

// With these defaults each entry counts as vanished, so a run skips through the whole queue and
// closes it.
PasteQueueController::PasteQueueController()
    : paste([](const std::string&, Reply<std::optional<clip::PasteOutcome>> reply) { reply(std::nullopt); }),
      exists([](const std::string&, Reply<bool> reply) { reply(false); }),
      excerpt([](const std::string&, Reply<std::optional<std::string>> reply) { reply(std::nullopt); }),
      plate([](const std::string&) {}),
      changed([] {}),
      chord([] { return std::string("Ctrl+Alt+V"); }) {}

PasteQueueController::~PasteQueueController() = default;

// Wraps a handler so that it runs at most once and only for the run that asked. The `answered`
// flag is shared because a std::function can be copied, and all copies must count as one reply.
template <class T, class Handler>
PasteQueueController::Reply<T> PasteQueueController::guarded(Handler handler) {
  auto answered = std::make_shared<bool>(false);
  return [this, alive = std::weak_ptr<int>(alive_), run = runID_, answered,
          handler = std::move(handler)](T value) mutable {
    if (*answered) return;
    *answered = true;
    // `alive` is tested first: the other conditions read members through `this`, which is valid
    // only while the controller exists.
    if (alive.expired() || run != runID_ || !busy_) return;
    handler(std::move(value));
  };
}

// ---- Operations ----------------------------------------------------------------------------

void PasteQueueController::beginRecording() {
  queue_ = PasteQueue{{}, 0, true};
  // A paste still waiting for its reply then sees a different revision and ends without advancing
  // the new queue.
  ++revision_;
  notifyChanged();
  showPlate(recordingLine());
}

void PasteQueueController::start(std::vector<std::string> itemIDs, const std::function<void()>& before) {
  if (busy_ || itemIDs.empty()) return;
  if (before) before();
  queue_ = PasteQueue{std::move(itemIDs), 0, false};
  ++revision_;
  notifyChanged();
  run();
}

void PasteQueueController::pasteNext(const std::function<void()>& before) {
  if (busy_) return;
  if (!queue_) {
    beginRecording();
    return;
  }
  if (queue_->hasPending() && before) before();
  // Runs even with nothing pending: a recording queue then shows its hint again, and another queue
  // closes.
  run();
}

void PasteQueueController::didCopy(const std::string& itemID) {
  if (!queue_ || !queue_->recording) return;
  // Appending leaves `next` and the entry a run is waiting on in place, so revision_ stays as it
  // is.
  queue_->items.push_back(itemID);
  notifyChanged();
}

void PasteQueueController::forget(const std::string& itemID) {
  if (!queue_) return;
  // Goes from the end because each removal shifts later entries down; going forward would miss one
  // of two adjacent repeats. The position is checked again since remove() calls the `changed`
  // hook, which may alter the queue.
  for (int position = queue_->count() - 1; position >= 0; --position) {
    if (!queue_) return;  // removing the last pending entry ended it
    if (position < queue_->count() && queue_->items[static_cast<std::size_t>(position)] == itemID) remove(position);
  }
}

void PasteQueueController::skipNext() {
  if (!queue_ || !queue_->hasPending()) return;
  // Moving `next` is enough to make unchangedSince() fail for a run waiting on this entry.
  ++queue_->next;
  if (queue_->recording || queue_->hasPending()) {
    notifyChanged();
  } else {
    close(false);
  }
}

void PasteQueueController::move(int from, int to) {
  if (!queue_) return;
  PasteQueue moved = *queue_;
  moved.move(from, to);
  // PasteQueue::move() ignores bad positions silently; comparing finds that out and avoids a
  // needless redraw.
  if (moved == *queue_) return;
  queue_ = std::move(moved);
  // Only a move from or to `next` puts another entry there. With `next` at 1, moving 3 to 5 leaves
  // a running paste valid.
  if (from == queue_->next || to == queue_->next) ++revision_;
  notifyChanged();
}

void PasteQueueController::remove(int position) {
  if (!queue_ || position < 0 || position >= queue_->count()) return;
  const int oldNext = queue_->next;
  queue_->items.erase(queue_->items.begin() + position);
  // Keeps `next` on the same entry: with `next` at 3, removing position 1 makes it 2.
  if (position < oldNext) --queue_->next;
  // At or before `next`, the position a run remembers no longer names its entry, so the run must
  // not advance. A removal further on doesn't disturb it.
  if (position <= oldNext) ++revision_;
  if (queue_->recording || queue_->hasPending()) {
    notifyChanged();
  } else {
    close(false);
  }
}

void PasteQueueController::finish() {
  if (queue_) close(false);
}

// ---- The paste run -------------------------------------------------------------------------

void PasteQueueController::run() {
  busy_ = true;
  skippedInRun_ = false;
  // A new number makes replies still owed to earlier runs count as stale.
  ++runID_;
  step();
}

// Replies that come at once would otherwise recurse once per skipped entry; the loop takes
// the next step instead.
void PasteQueueController::step() {
  // Reached when a hook replies inside stepOnce(): the outer loop picks up the request. A later
  // reply finds stepping_ false and starts a loop of its own.
  if (stepping_) {
    stepAgain_ = true;
    return;
  }
  stepping_ = true;
  do {
    stepAgain_ = false;
    stepOnce();
  } while (stepAgain_);
  stepping_ = false;
}

void PasteQueueController::stepOnce() {
  if (!queue_ || !queue_->hasPending()) {
    nothingPending();
    return;
  }
  // Position, identifier and revision are copied before asking, because the queue may be edited or
  // replaced before the reply arrives.
  const int position = queue_->next;
  const std::string itemID = queue_->items[static_cast<std::size_t>(position)];
  const std::uint64_t revisionAtStart = revision_;
  auto reply = guarded<bool>([this, position, itemID, revisionAtStart](bool present) {
    if (present) {
      pasteEntry(position, itemID, revisionAtStart);
    } else {
      skipVanished(position, revisionAtStart);
    }
  });
  if (exists) {
    exists(itemID, std::move(reply));
  } else {
    reply(false);
  }
}

void PasteQueueController::pasteEntry(int position, const std::string& itemID, std::uint64_t revisionAtStart) {
  auto reply = guarded<std::optional<clip::PasteOutcome>>(
      [this, position, revisionAtStart](std::optional<clip::PasteOutcome> outcome) {
        pasted(position, revisionAtStart, outcome);
      });
  if (paste) {
    paste(itemID, std::move(reply));
  } else {
    reply(std::nullopt);
  }
}

void PasteQueueController::pasted(int position, std::uint64_t revisionAtStart,
                                  const std::optional<clip::PasteOutcome>& outcome) {
  if (!outcome) {  // not attempted: end quietly
    endRun();
    return;
  }
  if (!outcome->pasted) {  // copied only: the entry stays; a further press tries it again
    if (outcome->reason) showPlate(degradedLine ? degradedLine(*outcome) : PasteChord::copiedOnlyText(*outcome));
    endRun();
    return;
  }
  // The paste has happened, but the queue changed meanwhile, so `next` is left alone and no other
  // entry is marked done.
  if (!unchangedSince(revisionAtStart, position)) {
    endRun();
    return;
  }
  queue_->next = position + 1;
  if (!queue_->hasPending()) {
    // Closing comes before endRun(), so a press made from within the `changed` or `plate` hook is
    // still ignored as busy.
    close(skippedInRun_);
    endRun();
    return;
  }
  notifyChanged();
  // The number done is also the zero-based index of the following entry: after position 1 of 5,
  // the line says 2 of 5 and items[2] supplies the excerpt.
  const int done = queue_->next;
  const int of = queue_->count();
  const std::string nextID = queue_->items[static_cast<std::size_t>(done)];
  auto reply = guarded<std::optional<std::string>>([this, done, of](std::optional<std::string> text) {
    showPlate(pastedLine(done, of, text));
    endRun();
  });
  if (excerpt) {
    excerpt(nextID, std::move(reply));
  } else {
    reply(std::nullopt);
  }
}

// Passes over the entry without removing it, so it still counts in later "of" totals, then
// continues the same run.
void PasteQueueController::skipVanished(int position, std::uint64_t revisionAtStart) {
  if (!unchangedSince(revisionAtStart, position)) {
    endRun();
    return;
  }
  queue_->next = position + 1;
  notifyChanged();
  showPlate(skippedLine());
  skippedInRun_ = true;
  step();
}

void PasteQueueController::nothingPending() {
  if (queue_) {
    if (queue_->recording) {
      // After a skip the plate keeps saying so; the recording hint would replace that line at
      // once.
      if (!skippedInRun_) showPlate(recordingLine());
    } else {
      close(skippedInRun_);
    }
  }
  endRun();
}

void PasteQueueController::endRun() { busy_ = false; }

// Both tests are needed: skipNext() moves `next` without touching revision_, while a replacement
// queue can have the same `next` under a new revision.
bool PasteQueueController::unchangedSince(std::uint64_t revisionAtStart, int position) const noexcept {
  return revision_ == revisionAtStart && queue_ && queue_->next == position;
}

// The queue is gone before the hooks run, so a redraw from `changed` already finds none. busy_
// isn't touched: a run still waiting ends itself when its reply comes.
void PasteQueueController::close(bool skipped) {
  queue_.reset();
  ++revision_;
  notifyChanged();
  showPlate(skipped ? skippedLine() + " · " + doneLine() : doneLine());
}

void PasteQueueController::notifyChanged() {
  if (changed) changed();
}

void PasteQueueController::showPlate(const std::string& line) {
  if (plate) plate(line);
}

// The chord is asked for each time, so the line follows a changed hot key.
std::string PasteQueueController::recordingLine() {
  return l10n::localizedFormat(textDomain, "Recording the queue: copy, %@ pastes",
                               {chord ? chord() : std::string("Ctrl+Alt+V")});
}

}  // namespace morvelt::app
