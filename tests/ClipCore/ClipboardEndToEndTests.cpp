// Capture and paste-back end to end on a headless desktop: Xvfb with a window manager, a
// private session bus with an unlocked keyring holding the database key, another application
// copying (a small Qt program), and a Qt window to paste into.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipSearch.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/ClipboardMonitor.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "ClipCore/PasteBackService.h"
#include "KeyTapCore/EventTag.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "Platform/Base/Paths.h"
#include "Platform/Linux/Clipboard/LinuxPasteboard.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"
#include "Platform/Linux/Desktop/LinuxWindowActivation.h"
#include "support/Eventually.h"
#include "support/FileText.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::clip {
namespace {

using namespace std::chrono_literals;
using Event = ClipCoreEvent;
namespace t = morvelt::testing;

class ClipboardEndToEnd : public ::testing::Test {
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

    // The database key and device identifier come from the unlocked keyring.
    SystemKeychain keychain;
    folder = paths::applicationSupport();
    const auto credentials = fetchStorageCredentials(keychain, KeyedFiles(folder));
    database = std::make_shared<ClipDatabase>(folder / "clip.db", credentials.hexKey, "test",
                                              ClipDatabase::Schema::clip());
    auto blobs = BlobStore::open(folder / "Blobs", *crypto::SymmetricKey::fromHex(credentials.hexKey));
    ASSERT_TRUE(blobs.ok());
    store = std::make_shared<ClipStore>(database, blobs.value(), credentials.deviceID, "Test desktop",
                                        ClipboardMonitor::currentMilliseconds());

    native =
        std::make_unique<linux_desktop::LinuxDesktop>(linux_desktop::LinuxDesktop::Options{desktop->display(), {}});
    linux_clipboard::LinuxPasteboard::Options boardOptions;
    boardOptions.display = desktop->display();
    board = linux_clipboard::LinuxPasteboard::open(boardOptions);
    ASSERT_NE(board, nullptr);
    windows = linux_desktop::LinuxWindowActivation::open(desktop->display());
    ASSERT_NE(windows, nullptr);

    attributor = std::make_unique<SourceAttributor>("com.morvelt.app", ClipboardMonitor::monotonicSeconds,
                                                    native->front());
    // The front application is known once the window manager reports the window.
    t::eventually([&] { return native->front().frontmostPID() == target->pid(); }, 10s, 20ms);
    ASSERT_EQ(native->front().frontmostPID(), target->pid());
    attributor->start();
    monitor = std::make_unique<ClipboardMonitor>(
        *board, *store, RepresentationSelector(decoder), CaptureGate(),
        SecretFilter(DetectorSet::bundled(), allDetectorIDSet()), CapturePolicy(),
        [this](double start, double end) { return attributor->attribution(start, end); });
    monitor->start();
  }

  void TearDown() override {
    if (monitor) monitor->stop();
    for (auto& helper : helpers) t::terminate(helper);
    monitor.reset();
    if (attributor) attributor->stop();
    board.reset();
    store.reset();
    if (database) database->close();
    target.reset();
  }

  // Another application copies the values and keeps serving them.
  void copyElsewhere(const std::vector<std::string>& values) {
    t::SpawnOptions spawn;
    spawn.arguments = {MORVELT_CLIPBOARD_HELPER};
    spawn.arguments.insert(spawn.arguments.end(), values.begin(), values.end());
    spawn.environment = t::environmentWith(desktop->environment());
    spawn.captureOutput = true;
    std::string failure;
    auto helper = t::spawn(spawn, &failure);
    ASSERT_TRUE(helper) << failure;
    helpers.push_back(helper->record);
    ASSERT_EQ(t::readLine(helper->outputFd, 15s), "ready");
  }

  // The next event that is not about an emptied clipboard, within the time.
  std::optional<Event> nextEvent(std::chrono::milliseconds timeout = 10s) { return monitor->events().next(timeout); }

  std::int64_t scalar(const std::string& sql) {
    return database->withConnection([&](ClipDatabase::Session& s) {
      auto v = s.scalar(sql);
      return v ? v->intValue().value_or(-1) : -1;
    });
  }

  std::unique_ptr<t::TestDesktop> desktop;
  std::unique_ptr<t::TestWindowProcess> target;
  std::filesystem::path folder;
  std::shared_ptr<ClipDatabase> database;
  std::shared_ptr<ClipStore> store;
  std::unique_ptr<linux_desktop::LinuxDesktop> native;
  std::unique_ptr<linux_clipboard::LinuxPasteboard> board;
  std::unique_ptr<linux_desktop::LinuxWindowActivation> windows;
  std::unique_ptr<SourceAttributor> attributor;
  RichTextExtractor decoder;
  std::unique_ptr<ClipboardMonitor> monitor;
  std::vector<t::ProcessRecord> helpers;
};

TEST_F(ClipboardEndToEnd, CapturesFiltersAndPastesBack) {
  const std::string text = "Meeting notes for Friday: the release goes out after review";

  // A plain copy in another application: captured once, stored encrypted, found by search.
  copyElsewhere({"text/plain=" + text});
  auto event = nextEvent();
  ASSERT_TRUE(event);
  ASSERT_EQ(event->kind, Event::Case::captured) << describe(*event);
  const std::string id = event->itemID;
  EXPECT_EQ(nextEvent(1500ms), std::nullopt);  // later polls find nothing new
  const ClipSearch search(std::make_shared<IdentityQueryExpander>(), ClipSearch::maxVariants, ClipSearch::maxTerms);
  const auto found = store->search("meeting frid", search, 10);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, id);
  EXPECT_EQ(store->sources(id).at(0).bundleID, native->front().frontmost()->bundleID.value_or("?"));
  database->withConnection([](ClipDatabase::Session& s) { s.execute("PRAGMA wal_checkpoint(TRUNCATE);"); });
  EXPECT_TRUE(ClipDatabase::fileLooksEncrypted(folder / "clip.db"));
  EXPECT_EQ(t::fileText(folder / "clip.db").find("Meeting notes"), std::string::npos);
  EXPECT_EQ(t::fileText(folder / "clip.db-wal").find("Meeting notes"), std::string::npos);

  // A password manager's copy is never stored.
  copyElsewhere({"text/plain=correct horse battery staple", "x-kde-passwordManagerHint=secret"});
  event = nextEvent();
  ASSERT_TRUE(event);
  EXPECT_EQ(*event, Event::rejected(GateVerdict::abortMarker("org.nspasteboard.ConcealedType")));
  EXPECT_TRUE(store->search("horse", search, 10).empty());

  // A private key becomes a redacted placeholder with nothing of the key in it.
  copyElsewhere(
      {"text/plain=-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n"
       "-----END OPENSSH PRIVATE KEY-----"});
  event = nextEvent();
  ASSERT_TRUE(event);
  EXPECT_EQ(*event, Event::blocked(DetectorID::pem, true));
  EXPECT_EQ(scalar("SELECT count(*) FROM item WHERE redaction = 1 AND redaction_reason = 'pem'"), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM item WHERE preview_text LIKE '%PRIVATE%' OR search_text LIKE '%private%'"), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM item"), 2);

  // Pasting the stored item back into the window: its text arrives there, and the monitor
  // raises the item instead of capturing it again.
  const auto uses = scalar("SELECT use_count FROM item WHERE id = '" + id + "'");
  EventSourceKeyPoster poster(native->poster(),
                              keytap::InjectionTag{keytap::InjectionSubsystem::clipboardPaste, 0}.raw());
  WorkspaceActivator activator(native->front(), *windows);
  const auto us = xkb::decodeInputSource("com.apple.keylayout.US");
  ASSERT_TRUE(us);
  auto resolver = std::make_shared<PasteKeyResolver>(
      std::make_shared<ApplicationPasteTable>(), PasteKeyResolver::keyCodeIn([&] { return std::vector{us.value()}; }));
  PasteBackService service(
      *store, *monitor, *board, poster, activator, attributor.get(), resolver, "com.morvelt.app",
      PasteBackService::Facilities::system(native->permissions(), native->secureInput(), native->poster()));
  const auto pasteTarget = service.captureTarget();
  ASSERT_TRUE(pasteTarget);
  EXPECT_EQ(pasteTarget->pid, target->pid());
  EXPECT_EQ(service.paste(id, pasteTarget, false), PasteOutcome::pastedOutcome());
  EXPECT_TRUE(target->waitForText("plain", text, 10s)) << target->text("plain");
  event = nextEvent();
  ASSERT_TRUE(event);
  EXPECT_EQ(*event, Event::touchedOwnWrite(id));
  EXPECT_EQ(nextEvent(1000ms), std::nullopt);
  EXPECT_EQ(scalar("SELECT count(*) FROM item"), 2);
  EXPECT_EQ(scalar("SELECT use_count FROM item WHERE id = '" + id + "'"), uses + 1);
  EXPECT_EQ(monitor->acceptedItemID(), id);
}

}  // namespace
}  // namespace morvelt::clip
