#pragma once
// Owns the paste queue: records copies into it or takes the rows marked in the history panel,
// pastes its next entry at each press of the paste-next hot key (skipping entries that left
// the history), and tells the user on the plate what happened and what comes next.
//
// Threads: everything runs on the main thread. The three asking hooks (`paste`, `exists`,
// `excerpt`) answer through a reply callback, which the hook calls exactly once, on the main
// thread (at once, or later after posting its result back there); a reply that comes after
// the controller is gone, after its run ended, or a second time, is ignored. While a paste run
// waits for a reply the queue may change (menu actions, panel edits, captures); `revision` and
// the queue's `next` are checked again after each reply, so an entry is never marked done that
// was not the one pasted, and presses during a run are ignored (`busy`).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipCore/PastePreflight.h"
#include "MorveltApp/Core/Queue/PasteQueue.h"

namespace morvelt::app {

class PasteQueueController final {
 public:
  template <class T>
  using Reply = std::function<void(T)>;
  // Pastes one history item into the front application; no outcome when the paste was not
  // attempted at all (no clipboard service).
  using PasteHook = std::function<void(const std::string& itemID, Reply<std::optional<clip::PasteOutcome>> reply)>;
  // Whether the item is still in the history (found and not deleted).
  using ExistsHook = std::function<void(const std::string& itemID, Reply<bool> reply)>;
  // A short text of the item for the plate.
  using ExcerptHook = std::function<void(const std::string& itemID, Reply<std::optional<std::string>> reply)>;

  PasteQueueController();
  ~PasteQueueController();
  PasteQueueController(const PasteQueueController&) = delete;
  PasteQueueController& operator=(const PasteQueueController&) = delete;

  // The hooks, replaced once by the application at start-up. The defaults answer no outcome,
  // false and no excerpt, ignore the plate and the change, and name the chord Ctrl+Alt+V.
  PasteHook paste;
  ExistsHook exists;
  ExcerptHook excerpt;
  std::function<void(const std::string& line)> plate;  // shows a short line to the user
  std::function<void()> changed;                       // the queue changed: redraw what shows it
  std::function<std::string()> chord;                  // the paste-next hot key's display text
  // The sentence of a paste that could only copy, naming the key that pastes by hand where the
  // target was (when absent, the outcome's sentence with the key it names).
  std::function<std::string(const clip::PasteOutcome& outcome)> degradedLine;

  // A new, empty, recording queue, replacing any queue.
  void beginRecording();
  // A queue of exactly these entries, the first pasted at once; `before` runs just before the
  // queue is made. Nothing while a run is in progress or for an empty list.
  void start(std::vector<std::string> itemIDs, const std::function<void()>& before = {});
  // Pastes the next entry, or begins recording when there is no queue. `before` runs only when
  // an entry is pending, before the paste. Ignored while a run is in progress.
  void pasteNext(const std::function<void()>& before = {});
  // An item the clipboard service has just captured: appended while recording.
  void didCopy(const std::string& itemID);
  // An item just deleted from the history: every entry of it is removed.
  void forget(const std::string& itemID);
  // Skips the next entry.
  void skipNext();
  // Moves a pending entry among the pending entries (positions in the queue's items).
  void move(int from, int to);
  // Removes the entry at a position.
  void remove(int position);
  // Ends the queue.
  void finish();

  [[nodiscard]] const std::optional<PasteQueue>& queue() const noexcept { return queue_; }
  [[nodiscard]] bool busy() const noexcept { return busy_; }
  // Grows whenever the queue is made or ended, and whenever the entry at `next` may have
  // changed under a running paste.
  [[nodiscard]] std::uint64_t revision() const noexcept { return revision_; }

 private:
  template <class T, class Handler>
  Reply<T> guarded(Handler handler);

  void run();
  void step();
  void stepOnce();
  void pasteEntry(int position, const std::string& itemID, std::uint64_t revisionAtStart);
  void pasted(int position, std::uint64_t revisionAtStart, const std::optional<clip::PasteOutcome>& outcome);
  void skipVanished(int position, std::uint64_t revisionAtStart);
  void nothingPending();
  void endRun();
  [[nodiscard]] bool unchangedSince(std::uint64_t revisionAtStart, int position) const noexcept;
  void close(bool skipped);
  void notifyChanged();
  void showPlate(const std::string& line);
  [[nodiscard]] std::string recordingLine();

  std::optional<PasteQueue> queue_;
  bool busy_ = false;
  std::uint64_t revision_ = 0;
  std::uint64_t runID_ = 0;
  bool skippedInRun_ = false;
  bool stepping_ = false;
  bool stepAgain_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace morvelt::app
