// A program of its own: what it checks is which thread of the process first made one of Qt's
// objects, so nothing may have made one before the test does.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ClipCore/ClipboardMonitor.h"
#include "ClipStoreFixture.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"

namespace morvelt::clip {
namespace {

// A 2 × 2 red PNG.
const Bytes redSquare{0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                      0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
                      0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                      0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x10, 0x0a, 0x00, 0x1f, 0xee, 0x03, 0xfd, 0x8b, 0x5f, 0x14,
                      0xd4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

std::mutex warningsMutex;
std::vector<std::string> warnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  std::lock_guard lock(warningsMutex);
  warnings.push_back(message.toStdString());
}

using ImageReaderThread = morvelt::testing::ClipStoreTest;

// The monitor decodes a copied image on its queue's thread, in a process without an application
// object. Qt's main thread stays the one that made the monitor: had the queue's thread become
// it, Qt's exit would release that thread's data twice once the thread has ended, and an
// application object made later on the main thread would be told it is not on the main thread.
TEST_F(ImageReaderThread, ACopiedImageIsDecodedOffTheThreadQtTakesForMain) {
  InMemoryPasteboard board;
  RichTextExtractor decoder;
  auto monitor = std::make_unique<ClipboardMonitor>(
      board, *store, RepresentationSelector(decoder), CaptureGate(),
      SecretFilter(DetectorSet::bundled(), allDetectorIDSet()), CapturePolicy(),
      [](double, double) { return morvelt::testing::fromApp("org.gnome.Loupe"); });
  monitor->setThrottle(ThrottleTier::thermal);  // the notices start the ticks, on the queue
  monitor->start();
  board.declare({{{"public.png", redSquare}}});
  const auto event = monitor->events().next(std::chrono::seconds(10));
  monitor.reset();
  ASSERT_TRUE(event);
  ASSERT_EQ(event->kind, ClipCoreEvent::Case::captured);
  EXPECT_TRUE(store->thumbnail(event->itemID));  // the image was decoded

  const auto previous = qInstallMessageHandler(keepWarning);
  {
    int argc = 1;
    char name[] = "clipreaderthread_tests";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
  }
  qInstallMessageHandler(previous);
  std::lock_guard lock(warningsMutex);
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

}  // namespace
}  // namespace morvelt::clip
