#pragma once
// The paste queue and the clipboard service, joined: every copy the service stores reaches the
// queue (which records it while recording), every item deleted through the service leaves it,
// and the queue pastes, checks and names its entries through the service. Each side holds the
// other weakly. An entry counts as gone only when the store says so: while the service is
// stopped (or gone) the queue keeps its entries, as no paste is attempted. The application sets
// the queue's plate, change and chord hooks itself.

#include <memory>

#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Queue/PasteQueueController.h"

namespace morvelt::app::PasteQueueHooks {

// The service's side only: its copies and deletions reach the queue (the application, which
// pastes through its own history, joins just this).
void followCopies(ClipboardService& service, const std::shared_ptr<PasteQueueController>& queue);

// Both sides.
void connect(const std::shared_ptr<ClipboardService>& service, const std::shared_ptr<PasteQueueController>& queue);

}  // namespace morvelt::app::PasteQueueHooks
