// The clipboard service on a headless desktop: Xvfb with a window manager, a private session
// bus with an unlocked keyring that holds the database key, another client copying (xclip, and
// a small Qt program for a password manager's copy), and the Qt test window the paste queue
// pastes into; or no window at all but a password manager's that closes; or no accessibility
// bus. The test thread is the service's main thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ClipCore/RepresentationSelector.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Clipboard/ClipboardServiceHistory.h"
#include "MorveltApp/Core/Clipboard/PasteQueueHooks.h"
#include "MorveltApp/Core/History/PanelTypeFilter.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Queue/PasteQueueController.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Clipboard/LinuxPasteboard.h"
#include "Platform/Linux/Desktop/LinuxClipboardOwner.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"
#include "Platform/Linux/Desktop/LinuxWindowActivation.h"
#include "Platform/Session/InMemoryAppIcon.h"
#include "support/ClipboardClient.h"
#include "support/Eventually.h"
#include "support/FileText.h"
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
    options.accessibility = withAccessibilityBus();
    options.keyringPassword = "test-pass";
    options.exportEnvironment = true;  // the keyring, the accessibility bus and the data folder
    auto started = t::TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop = std::move(started.value());
    ::setenv("MORVELT_LOG_FILE", logFile().c_str(), 1);
    DiagnosticLog::reloadConfiguration();

    t::EnvironmentChanges windowEnvironment = desktop->environment();
    if (!withAccessibilityBus()) {
      // The accessibility bus named where nothing answers, for this process and the window: no
      // client finds one, as on a desktop where at-spi2-core does not run.
      if (const char* was = std::getenv("AT_SPI_BUS_ADDRESS")) savedBusAddress = std::string(was);
      ::setenv("AT_SPI_BUS_ADDRESS", noBus, 1);
      windowEnvironment.emplace_back("AT_SPI_BUS_ADDRESS", std::string(noBus));
    }

    if (withWindow()) {
      auto window = t::TestWindowProcess::start(windowEnvironment, {"plain"});
      ASSERT_TRUE(window) << window.error();
      target = std::move(window.value());
    }

    native =
        std::make_unique<linux_desktop::LinuxDesktop>(linux_desktop::LinuxDesktop::Options{desktop->display(), {}});
    // As the application has it: each copy's owner described through the owner's connection.
    owner = linux_desktop::LinuxClipboardOwner::open(desktop->display());
    ASSERT_NE(owner, nullptr);
    linux_clipboard::LinuxPasteboard::Options boardOptions;
    boardOptions.display = desktop->display();
    boardOptions.describeOwner = [this, described = owner.get()](std::uint32_t window) {
      if (const int late = describedLateMs.load(); late > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(late));
      return described->describe(window);
    };
    board = linux_clipboard::LinuxPasteboard::open(boardOptions);
    ASSERT_NE(board, nullptr);
    windows = linux_desktop::LinuxWindowActivation::open(desktop->display());
    ASSERT_NE(windows, nullptr);
    if (target) {
      t::eventually([&] { return native->front().frontmostPID() == target->pid(); }, 10s, 20ms);
      ASSERT_EQ(native->front().frontmostPID(), target->pid());
    }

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
    environment.clipboardOwner = owner.get();
    service = std::make_shared<ClipboardService>(std::move(environment), "com.hollowmarsh.morvelt", [] {});
    const auto us = xkb::decodeInputSource("com.apple.keylayout.US");
    ASSERT_TRUE(us);
    service->activeLayout = [table = us.value()] { return std::optional(table); };
    queue = std::make_shared<PasteQueueController>();
    history = std::make_unique<ClipboardServiceHistory>(service);
    PasteQueueHooks::followCopies(*service, queue);
    PasteQueueHooks::connect(queue, [this] { return history.get(); });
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
    history.reset();
    service.reset();
    for (auto& copier : copiers) t::terminate(copier);
    board.reset();  // before the owner it describes copies through
    target.reset();
    ::unsetenv("MORVELT_LOG_FILE");
    DiagnosticLog::reloadConfiguration();
    if (!withAccessibilityBus()) {
      if (savedBusAddress) {
        ::setenv("AT_SPI_BUS_ADDRESS", savedBusAddress->c_str(), 1);
      } else {
        ::unsetenv("AT_SPI_BUS_ADDRESS");
      }
    }
  }

  // Whether the Qt test window (the paste target) runs on the desktop.
  [[nodiscard]] virtual bool withWindow() const { return true; }
  // Whether the desktop's accessibility bus answers.
  [[nodiscard]] virtual bool withAccessibilityBus() const { return true; }
  [[nodiscard]] std::filesystem::path logFile() const { return desktop->home() / "morvelt.log"; }
  [[nodiscard]] std::string logged() const { return t::fileText(logFile()); }
  // How long the owner of each copy takes to be described (a busy desktop's X server).
  std::atomic<int> describedLateMs{0};
  static constexpr const char* noBus = "unix:path=/nonexistent/morvelt-test/accessibility-bus";
  std::optional<std::string> savedBusAddress;

  // Another client copies the text with xclip (as the MIME type, or as text) and keeps serving it.
  void copyWithXclip(const std::string& text, const std::string& mimeType = {}) {
    auto copier = desktop->copyToClipboard(text, mimeType);
    ASSERT_TRUE(copier) << copier.error();
    copiers.push_back(copier.value());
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

  // The history's newest rows (at most 60), as the panel lists them.
  std::vector<clip::ClipItemRow> historyRows() {
    std::optional<std::vector<clip::ClipItemRow>> rows;
    service->rows("", PanelTypeFilter::all, std::nullopt,
                  [&](std::vector<clip::ClipItemRow> found) { rows = std::move(found); });
    loop.runUntil([&] { return rows.has_value(); }, 10s);
    return rows.value_or(std::vector<clip::ClipItemRow>{});
  }

  std::unique_ptr<t::TestDesktop> desktop;
  std::unique_ptr<t::TestWindowProcess> target;
  std::unique_ptr<linux_desktop::LinuxDesktop> native;
  std::unique_ptr<linux_clipboard::LinuxPasteboard> board;
  std::unique_ptr<linux_desktop::LinuxWindowActivation> windows;
  std::unique_ptr<linux_desktop::LinuxClipboardOwner> owner;
  InMemoryMainLoop loop;
  InMemoryAppIcon icons;
  std::shared_ptr<ClipboardService> service;
  std::shared_ptr<PasteQueueController> queue;
  std::unique_ptr<ClipboardServiceHistory> history;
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
  // The service's own writes were never taken for copies: each raised its own row (the last
  // one's raise may come after the paste's answer).
  EXPECT_TRUE(newestRowIs("charlie")) << (service->recent().empty()
                                              ? std::string("no rows")
                                              : service->recent().front().previewText.value_or(""));
  EXPECT_EQ(service->recent().size(), rows + 3);
}

// Twenty copies by xclip, 100 ms apart, all reach the history in the order they were made, and
// pasting one of them back puts it into the window and raises its row without adding one.
TEST_F(ClipboardServiceEndToEnd, EveryCopyOfABurstReachesTheHistoryInOrder) {
  constexpr int copies = 20;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < copies; ++i) {
    loop.runUntil([] { return false; },
                  std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()));
    const auto count = board->changeCount();
    copyWithXclip("burst copy " + std::to_string(i));
    // The next copy comes 100 ms after this one owns the clipboard (a loaded machine may start
    // xclip late; the copies keep their order and each one holds the clipboard 100 ms at least).
    ASSERT_TRUE(loop.runUntil([&] { return board->changeCount() > count; }, 10s)) << i;
    next = std::chrono::steady_clock::now() + 100ms;
  }
  ASSERT_TRUE(newestRowIs("burst copy 19")) << service->lastEvent().value_or("");

  auto burst = [&] {
    std::vector<std::string> texts;
    for (const auto& row : historyRows()) texts.push_back(row.previewText.value_or(""));
    std::reverse(texts.begin(), texts.end());  // oldest first
    return texts;
  };
  std::vector<std::string> expected;
  for (int i = 0; i < copies; ++i) expected.push_back("burst copy " + std::to_string(i));
  ASSERT_EQ(burst(), expected);

  // Paste-back of the eighth copy: it lands in the window, and the monitor takes the write for
  // the program's own (the item becomes the accepted one) instead of a new copy.
  std::string pasted;
  for (const auto& row : historyRows()) {
    if (row.previewText == "burst copy 7") pasted = row.id;
  }
  ASSERT_FALSE(pasted.empty());
  std::optional<std::optional<clip::PasteOutcome>> outcome;
  service->paste(pasted, false, [&](std::optional<clip::PasteOutcome> o) { outcome = std::move(o); });
  ASSERT_TRUE(loop.runUntil([&] { return outcome.has_value(); }, 15s));
  ASSERT_TRUE(*outcome && (*outcome)->isPasted()) << service->lastEvent().value_or("");
  EXPECT_TRUE(target->waitForText("plain", "burst copy 7", 10s)) << target->text("plain");
  std::optional<std::string> accepted;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (accepted != "burst copy 7" && std::chrono::steady_clock::now() < deadline) {
    bool answered = false;
    service->acceptedClipboardText([&](std::optional<std::string> text) {
      accepted = std::move(text);
      answered = true;
    });
    loop.runUntil([&] { return answered; }, 5s);
    if (accepted != "burst copy 7") loop.runUntil([] { return false; }, 50ms);
  }
  EXPECT_EQ(accepted, "burst copy 7");
  // No new row: the same twenty, the pasted one raised to the top by its use.
  std::erase(expected, "burst copy 7");
  expected.push_back("burst copy 7");
  EXPECT_EQ(burst(), expected);
}

// A megabyte of addresses (one pasteboard item each) is one item of the history that keeps the
// first thousand for pasting back and the addresses, up to the text's cap, for search.
TEST_F(ClipboardServiceEndToEnd, AHugeListOfAddressesIsStoredWithinItsBound) {
  const std::string page = "https://example.org/articles/2024/a-long-article-title-";
  std::string list;
  for (int i = 0; i < 17'546; ++i) list += page + std::to_string(i) + "\r\n";
  ASSERT_GT(list.size(), 1'000'000u);
  copyWithXclip(list, "text/uri-list");

  ASSERT_TRUE(loop.runUntil(
      [&] { return !service->recent().empty() && service->recent().front().kind == clip::ClipKind::url; }, 30s))
      << service->lastEvent().value_or("") << "; the log:\n" << logged();
  const clip::ClipItemRow row = service->recent().front();
  EXPECT_EQ(row.kind, clip::ClipKind::url);
  EXPECT_EQ(row.repCount, static_cast<std::int64_t>(clip::RepresentationSelector::itemLimit));
  ASSERT_TRUE(row.searchText);
  EXPECT_TRUE(row.previewText && row.previewText->starts_with(page + "0 " + page + "1 "))
      << row.previewText.value_or("");
  EXPECT_NE(row.searchText->find(page + "3000"), std::string::npos);
  EXPECT_EQ(row.searchText->find(page + "17545"), std::string::npos);
  EXPECT_LE(row.searchText->size(), static_cast<std::size_t>(clip::RepresentationSelector::textCapBytes));
}

// A desktop whose accessibility bus does not answer: a paste needs the X server alone.
class ClipboardServiceWithoutAccessibility : public ClipboardServiceEndToEnd {
 protected:
  [[nodiscard]] bool withAccessibilityBus() const override { return false; }
};

TEST_F(ClipboardServiceWithoutAccessibility, APasteReachesTheWindow) {
  ASSERT_FALSE(native->permissions().accessibilityTrusted()) << "the accessibility bus answers";
  copyWithXclip("pasted without the accessibility bus");
  ASSERT_TRUE(newestRowIs("pasted without the accessibility bus")) << service->lastEvent().value_or("");
  const std::string id = service->recent().front().id;
  // Another copy takes the clipboard, so that only the paste can bring the item to the window.
  copyWithXclip("a later copy");
  ASSERT_TRUE(newestRowIs("a later copy")) << service->lastEvent().value_or("");

  std::optional<std::optional<clip::PasteOutcome>> outcome;
  service->paste(id, false, [&](std::optional<clip::PasteOutcome> o) { outcome = std::move(o); });
  ASSERT_TRUE(loop.runUntil([&] { return outcome.has_value(); }, 15s));
  ASSERT_TRUE(*outcome && (*outcome)->isPasted()) << service->lastEvent().value_or("");
  EXPECT_TRUE(target->waitForText("plain", "pasted without the accessibility bus", 10s)) << target->text("plain");
}

// The desktop with nothing but the window manager: when a window closes nothing takes its place.
class ClipboardServiceOnAnEmptyDesktop : public ClipboardServiceEndToEnd {
 protected:
  [[nodiscard]] bool withWindow() const override { return false; }
};

TEST_F(ClipboardServiceOnAnEmptyDesktop, CopiesAfterAPasswordManagerClosedAreKept) {
  // A window whose class is a password manager's, in front.
  t::SpawnOptions spawn;
  spawn.arguments = {"xterm", "-class", "KeePassXC", "-e", "sleep", "600"};
  spawn.environment = t::environmentWith(desktop->environment());
  std::string failure;
  auto manager = t::spawn(spawn, &failure);
  ASSERT_TRUE(manager) << failure;
  auto front = [&] {
    const auto app = native->front().frontmost();
    return app ? app->bundleID.value_or("?") : std::string("nothing");
  };
  ASSERT_TRUE(loop.runUntil([&] { return front() == "KeePassXC"; }, 20s)) << front();

  // While it is in front its copies are refused.
  copyWithXclip("copied while the password manager is in front");
  ASSERT_TRUE(loop.runUntil([&] { return service->lastEvent().has_value(); }, 10s));
  EXPECT_EQ(service->lastEvent(), "the application is on the block list (KeePassXC)");
  EXPECT_TRUE(service->recent().empty());

  // It closes, and nothing takes its place; every copy after it is kept.
  t::terminate(manager->record);
  ASSERT_TRUE(loop.runUntil([&] { return front() == "nothing"; }, 20s)) << front();
  for (const std::string text : {"first after it closed", "second after it closed", "third after it closed"}) {
    copyWithXclip(text);
    ASSERT_TRUE(newestRowIs(text, 15s)) << text << " / " << service->lastEvent().value_or("");
  }
  EXPECT_EQ(service->recent().size(), 3u);
}

// A password manager copies from a hidden window of its client (a toolkit's clipboard window,
// with no class of its own, beside the window of class KeePassXC) while another window is in
// front, seven times as soon as its window shows, seven times with its owner told late (a busy
// desktop): each copy is refused and logged so, and none is stored.
TEST_F(ClipboardServiceEndToEnd, APasswordManagersClassLessClipboardWindowIsRefusedEveryTime) {
  copyWithXclip("kept before the password manager");
  ASSERT_TRUE(newestRowIs("kept before the password manager")) << service->lastEvent().value_or("");
  auto manager = t::ClipboardClient::copy(
      {desktop->display(), "correct horse battery staple", std::pair{"keepassxc", "KeePassXC"}, false, false});
  ASSERT_TRUE(manager);
  const auto refusals = [&] {
    const std::string text = logged();
    std::size_t n = 0;
    for (auto at = text.find("clipboard.refused reason=abortDeniedApp"); at != std::string::npos;
         at = text.find("clipboard.refused reason=abortDeniedApp", at + 1)) {
      ++n;
    }
    return n;
  };
  for (const int late : {0, 1500}) {
    describedLateMs = late;
    for (int i = 0; i < 7; ++i) {
      SCOPED_TRACE("copy " + std::to_string(i + 1) + (late > 0 ? ", its owner told late" : ""));
      const std::size_t before = refusals();
      ASSERT_TRUE(manager->take());
      EXPECT_TRUE(loop.runUntil([&] { return refusals() > before || service->recent().size() > 1; }, 10s)) << logged();
      ASSERT_EQ(service->recent().size(), 1u) << "kept from " << service->recent().front().sourceAppName.value_or("?");
    }
  }
  EXPECT_EQ(historyRows().size(), 1u) << logged();
}

}  // namespace
}  // namespace morvelt::app
