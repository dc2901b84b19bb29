#pragma once
// The paste queue and the clipboard history, joined: the queue pastes, checks and names its
// entries through the history (`connect`: the application's one wiring, and the one its tests
// go through), and every copy the service stores reaches the queue (which records it while
// recording) and every item deleted through the service leaves it (`followCopies`). Each side
// holds the other weakly. An entry counts as gone only when the history says so: without a
// history, or with one that cannot tell (stopped, its store unreadable), the entry is tried,
// and a paste that is not attempted leaves it pending. The application sets the queue's
// plate, change and chord hooks itself.

#include <functional>
#include <memory>

#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Queue/PasteQueueController.h"
#include "MorveltApp/Core/Shell/ClipboardHistory.h"

namespace morvelt::app::PasteQueueHooks {

// The history the queue works through at the moment of a call; nothing when there is none
// (the clipboard module is off). Main thread.
using HistorySource = std::function<ClipboardHistory*()>;

// The queue's paste (never as plain text; a pasted entry is logged as "queue.pasted" with its
// place), exists and excerpt hooks, through the history `history` gives.
void connect(const std::shared_ptr<PasteQueueController>& queue, HistorySource history);

// The service's side: its copies and deletions reach the queue.
void followCopies(ClipboardService& service, const std::shared_ptr<PasteQueueController>& queue);

}  // namespace morvelt::app::PasteQueueHooks
