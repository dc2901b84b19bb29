#pragma once
// Inside the clipboard service (its source files only): the machinery a start installs.

#include <memory>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/ClipboardMonitor.h"
#include "ClipCore/PasteBackService.h"
#include "ClipCore/PasteKey.h"
#include "ClipCore/RetentionSweeper.h"
#include "ClipCore/RichText.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"

namespace morvelt::app {

// The machinery of a running service, installed whole by a start and dropped whole by a stop.
// Work on the queues holds it, so it outlives the work that uses it; destroyed in reverse order.
struct ClipboardService::Machinery {
  std::shared_ptr<clip::ClipDatabase> database;
  std::shared_ptr<clip::BlobStore> blobs;
  std::shared_ptr<clip::ClipStore> store;
  std::unique_ptr<clip::RichTextExtractor> decoder;  // the selector's; outlives the monitor
  std::unique_ptr<clip::ClipboardMonitor> monitor;
  std::unique_ptr<clip::EventSourceKeyPoster> poster;
  std::unique_ptr<clip::WorkspaceActivator> activator;
  std::shared_ptr<clip::PasteKeyResolver> resolver;
  std::unique_ptr<clip::PasteBackService> pasteBack;
  std::unique_ptr<clip::RetentionSweeper> sweeper;  // runs on the upkeep queue only

  ~Machinery() {
    if (monitor) monitor->stop();
  }
};

}  // namespace morvelt::app
