#include "MorveltApp/Core/Clipboard/PasteQueueHooks.h"

namespace morvelt::app::PasteQueueHooks {

void followCopies(ClipboardService& service, const std::shared_ptr<PasteQueueController>& queue) {
  const std::weak_ptr<PasteQueueController> weakQueue = queue;
  service.onCopied = [weakQueue](const std::string& itemID) {
    if (auto q = weakQueue.lock()) q->didCopy(itemID);
  };
  service.onDeleted = [weakQueue](const std::string& itemID) {
    if (auto q = weakQueue.lock()) q->forget(itemID);
  };
}

void connect(const std::shared_ptr<ClipboardService>& service, const std::shared_ptr<PasteQueueController>& queue) {
  const std::weak_ptr<ClipboardService> weakService = service;
  followCopies(*service, queue);

  // A paste of a queue entry is never plain text.
  queue->paste = [weakService](const std::string& itemID,
                               PasteQueueController::Reply<std::optional<clip::PasteOutcome>> reply) {
    auto s = weakService.lock();
    if (!s) {
      reply(std::nullopt);
      return;
    }
    s->paste(itemID, false, std::move(reply));
  };
  // Only an item the store says is gone counts as gone: when the service cannot tell (it is not
  // running, or the store could not be read) the entry is tried, and a paste that is not
  // attempted leaves it pending.
  queue->exists = [weakService](const std::string& itemID, PasteQueueController::Reply<bool> reply) {
    auto s = weakService.lock();
    if (!s) {
      reply(true);
      return;
    }
    s->exists(itemID, [reply = std::move(reply)](std::optional<bool> found) { reply(found.value_or(true)); });
  };
  queue->excerpt = [weakService](const std::string& itemID,
                                 PasteQueueController::Reply<std::optional<std::string>> reply) {
    auto s = weakService.lock();
    if (!s) {
      reply(std::nullopt);
      return;
    }
    s->excerpt(itemID, std::move(reply));
  };
}

}  // namespace morvelt::app::PasteQueueHooks
