/*
 * Fills in the callbacks through which the paste queue and the clipboard history reach each other.
 * The queue's hooks ask the history source afresh on each call and answer through a reply, at once
 * when there is no history. The service's hooks run the other way and pass copied and deleted item
 * ids to the queue.
 */
#include "MorveltApp/Core/Clipboard/PasteQueueHooks.h"

#include <utility>

#include "MorveltApp/Core/Log/DiagnosticLog.h"

namespace morvelt::app::PasteQueueHooks {

void connect(const std::shared_ptr<PasteQueueController>& queue, HistorySource history) {
  // The hook is stored in the queue itself, so capturing the shared pointer would form a cycle
  // that keeps the queue alive.
  const std::weak_ptr<PasteQueueController> weakQueue = queue;
  queue->paste = [weakQueue, history](const std::string& itemID,
                                      PasteQueueController::Reply<std::optional<clip::PasteOutcome>> reply) {
    ClipboardHistory* h = history();
    if (h == nullptr) {
      reply(std::nullopt);
      return;
    }
    // The entry's place for the log: the controller asks before it moves on.
    std::optional<std::pair<long long, long long>> place;
    // The index is logged counting from one: next 0 in a queue of 3 is written as index 1 of 3.
    if (auto q = weakQueue.lock(); q && q->queue()) place.emplace(q->queue()->next + 1, q->queue()->count());
    h->paste(itemID, false, [reply = std::move(reply), place](std::optional<clip::PasteOutcome> outcome) {
      if (outcome && outcome->isPasted() && place) {
        DiagnosticLog::write(LogLine("queue.pasted", {LogField("index", place->first), LogField("of", place->second)}),
                             DiagnosticLog::Channel::clipboard);
      }
      reply(outcome);
    });
  };
  queue->exists = [history](const std::string& itemID, PasteQueueController::Reply<bool> reply) {
    ClipboardHistory* h = history();
    if (h == nullptr) {
      // True keeps the entry, because a missing history is no proof that the item is gone.
      reply(true);
      return;
    }
    // An empty answer means the history could not tell, and it counts as existing too.
    h->exists(itemID, [reply = std::move(reply)](std::optional<bool> found) { reply(found.value_or(true)); });
  };
  queue->excerpt = [history](const std::string& itemID, PasteQueueController::Reply<std::optional<std::string>> reply) {
    ClipboardHistory* h = history();
    if (h == nullptr) {
      reply(std::nullopt);
      return;
    }
    h->excerpt(itemID, std::move(reply));
  };
}

void followCopies(ClipboardService& service, const std::shared_ptr<PasteQueueController>& queue) {
  const std::weak_ptr<PasteQueueController> weakQueue = queue;
  service.onCopied = [weakQueue](const std::string& itemID) {
    if (auto q = weakQueue.lock()) q->didCopy(itemID);
  };
  service.onDeleted = [weakQueue](const std::string& itemID) {
    if (auto q = weakQueue.lock()) q->forget(itemID);
  };
}

}  // namespace morvelt::app::PasteQueueHooks
