// The clipboard service on a headless desktop: Xvfb with a window manager, a private session
// bus with an unlocked keyring that holds the database key, another client copying (xclip, and
// a small Qt program for a password manager's copy), and the Qt test window the paste queue
// pastes into. The test thread is the service's main thread.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "LayoutXkb/XkbLayoutDecoder.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Clipboard/PasteQueueHooks.h"
#include "MorveltApp/Core/Queue/PasteQueueController.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Clipboard/LinuxPasteboard.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"
#include "Platform/Linux/Desktop/LinuxWindowActivation.h"
#include "Platform/Session/InMemoryAppIcon.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::app {
namespace {

using namespace std::chrono_literals;
namespace t = morvelt::testing;

class ClipboardServiceEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    t::TestDesktopOptions options;
    options.layouts = {"us"};
    options.windowManager = true;
    options.accessibility = true;
    options.keyringPassword = "test-pass";
    options.exportEnvironment = true;  // the keyring, the accessibility bus and the data folder
    auto started = t::TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop = std::move(started.value());

    auto window = t::TestWindowProcess::start(desktop->environment(), {"plain"});
    ASSERT_TRUE(window) << window.error();
    target = std::move(window.value());

    native =
        std::make_unique<linux_desktop::LinuxDesktop>(linux_desktop::LinuxDesktop::Options{desktop->display(), {}});
    linux_clipboard::LinuxPasteboard::Options boardOptions;
    boardOptions.display = desktop->display();
    board = linux_clipboard::LinuxPasteboard::open(boardOptions);
    ASSERT_NE(board, nullptr);
    windows = linux_desktop::LinuxWindowActivation::open(desktop->display());
    ASSERT_NE(windows, nullptr);
    t::eventually([&] { return native->front().frontmostPID() == target->pid(); }, 10s, 20ms);
    ASSERT_EQ(native->front().frontmostPID(), target->pid());

    // The database key comes from the desktop's keyring (the environment names no keychain).
    ClipboardEnvironment environment{loop,
                                     SystemClock::shared(),
                                     *board,
                                     native->front(),
                                     *windows,
                                     native->poster(),
                                     native->permissions(),
                                     native->secureInput(),
                                     icons};
    environment.appBuild = "test";
    service = std::make_shared<ClipboardService>(std::move(environment), "com.hollowmarsh.morvelt", [] {});
    const auto us = xkb::decodeInputSource("com.apple.keylayout.US");
    ASSERT_TRUE(us);
    service->activeLayout = [table = us.value()] { return std::optional(table); };
    queue = std::make_shared<PasteQueueController>();
    PasteQueueHooks::connect(service, queue);
    queue->plate = [this](const std::string& line) { plates.push_back(line); };

    bool started_ = false;
    service->start([&] { started_ = true; });
    ASSERT_TRUE(loop.runUntil([&] { return started_; }, 20s));
    ASSERT_EQ(service->state(), ClipboardService::State::running()) << service->state();
  }

  void TearDown() override {
    if (service) {
      bool stopped = false;
      service->stop([&] { stopped = true; });
      loop.runUntil([&] { return stopped; }, 10s);
    }
    service.reset();
    for (auto& copier : copiers) t::terminate(copier);
    board.reset();
    target.reset();
  }

  // Another client copies the text with xclip and keeps serving it.
  void copyWithXclip(const std::string& text) {
    t::SpawnOptions spawn;
    spawn.arguments = {"xclip", "-selection", "clipboard", "-quiet"};
    spawn.environment = t::environmentWith(desktop->environment());
    spawn.standardInput = text;
    std::string failure;
    auto copier = t::spawn(spawn, &failure);
    ASSERT_TRUE(copier) << failure;
    copiers.push_back(copier->record);
  }

  // Another client copies under several MIME types and keeps serving them.
  void copyWithQt(const std::vector<std::string>& values) {
    t::SpawnOptions spawn;
    spawn.arguments = {MORVELT_CLIPBOARD_HELPER};
    spawn.arguments.insert(spawn.arguments.end(), values.begin(), values.end());
    spawn.environment = t::environmentWith(desktop->environment());
    spawn.captureOutput = true;
    std::string failure;
    auto copier = t::spawn(spawn, &failure);
    ASSERT_TRUE(copier) << failure;
    copiers.push_back(copier->record);
    ASSERT_EQ(t::readLine(copier->outputFd, 15s), "ready");
  }

  // The newest row's preview, once it is the text.
  bool newestRowIs(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    return loop.runUntil([&] { return !service->recent().empty() && service->recent().front().previewText == text; },
                         timeout);
  }

  std::unique_ptr<t::TestDesktop> desktop;
  std::unique_ptr<t::TestWindowProcess> target;
  std::unique_ptr<linux_desktop::LinuxDesktop> native;
  std::unique_ptr<linux_clipboard::LinuxPasteboard> board;
  std::unique_ptr<linux_desktop::LinuxWindowActivation> windows;
  InMemoryMainLoop loop;
  InMemoryAppIcon icons;
  std::shared_ptr<ClipboardService> service;
  std::shared_ptr<PasteQueueController> queue;
  std::vector<std::string> plates;
  std::vector<t::ProcessRecord> copiers;
};

TEST_F(ClipboardServiceEndToEnd, CopiesReachTheRowsAndTheQueuePastesThemInOrder) {
  // A copy by another client becomes the newest row, with its status text.
  copyWithXclip("first copy from another client");
  ASSERT_TRUE(newestRowIs("first copy from another client")) << service->lastEvent().value_or("");
  EXPECT_EQ(service->lastEvent(), "saved text, 30 B");
  const std::size_t rows = service->recent().size();

  // A password manager's copy (its hint type beside the text) never becomes a row.
  copyWithQt({"text/plain=correct horse battery staple", "x-kde-passwordManagerHint=secret"});
  ASSERT_TRUE(loop.runUntil([&] { return service->lastEvent() != "saved text, 30 B"; }, 10s));
  EXPECT_EQ(service->lastEvent(), "the source marked it private (org.nspasteboard.ConcealedType)");
  EXPECT_EQ(service->recent().size(), rows);
  EXPECT_EQ(service->recent().front().previewText, "first copy from another client");

  // The queue records three copies, then each press pastes the next into the window.
  queue->beginRecording();
  for (const std::string text : {"alpha-", "bravo-", "charlie"}) {
    copyWithXclip(text);
    ASSERT_TRUE(newestRowIs(text)) << text;
  }
  ASSERT_TRUE(queue->queue());
  ASSERT_EQ(queue->queue()->count(), 3);
  std::string expected;
  for (const std::string text : {"alpha-", "bravo-", "charlie"}) {
    queue->pasteNext();
    expected += text;
    ASSERT_TRUE(loop.runUntil([&] { return !queue->busy(); }, 15s));
    ASSERT_TRUE(target->waitForText("plain", expected, 10s))
        << target->text("plain") << " / " << service->lastEvent().value_or("") << " / " << plates.back();
  }
  EXPECT_EQ(plates.back(), "The queue is done");
  EXPECT_FALSE(queue->queue());
  // The service's own writes were never taken for copies; the last paste's row comes to the
  // top once the monitor has seen that write.
  EXPECT_TRUE(newestRowIs("charlie")) << service->recent().front().previewText.value_or("");
  EXPECT_EQ(service->recent().size(), rows + 3);
}

}  // namespace
}  // namespace morvelt::app
