// The clipboard service's life cycle, its handling of copies, pasting and editing, over the
// in-memory desktop.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <chrono>
#include <thread>

#include "MorveltApp/Core/Clipboard/PasteChord.h"
#include "Platform/Base/ThreadLedger.h"
#include "Platform/Keyboard/KeyEvents.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include "ClipCore/PastePreflight.h"
#include "MorveltApp/Core/Clipboard/ClipboardServiceFixture.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "Platform/Secrets/KeyStore.h"

namespace morvelt::app::test {
namespace {

using State = ClipboardService::State;

TEST_F(ClipboardServiceTest, StartsOnceCapturesCopiesAndStops) {
  EXPECT_EQ(service->state(), State::off());
  start();
  EXPECT_EQ(service->state(), State::running());
  EXPECT_TRUE(service->recent().empty());
  EXPECT_GT(changes, 0);

  // Another application copies: the row is the newest, the status names kind and size, and the
  // paste queue hears of it.
  const std::string id = copyText("Meeting notes for Friday");
  EXPECT_EQ(service->lastEvent(), "saved text, 24 B");
  ASSERT_FALSE(service->recent().empty());
  EXPECT_EQ(service->recent().front().id, id);
  EXPECT_EQ(service->recent().front().previewText, "Meeting notes for Friday");

  // The same text again is raised, not stored twice, and still recorded.
  board.declareText(kPlainText, "Meeting notes for Friday");
  ASSERT_TRUE(runUntil([&] { return copied.size() == 2; }));
  EXPECT_EQ(copied, (std::vector<std::string>{id, id}));
  EXPECT_EQ(service->lastEvent(), "already there — moved to the top");
  EXPECT_EQ(service->recent().size(), 1u);

  // A password manager's copy is refused and never listed.
  board.declare({{{std::string(kPlainText), {'s', 'e', 'c'}}, {"org.nspasteboard.ConcealedType", {}}}});
  ASSERT_TRUE(runUntil([&] { return service->lastEvent() != "already there — moved to the top"; }));
  EXPECT_EQ(service->lastEvent(), "the source marked it private (org.nspasteboard.ConcealedType)");
  EXPECT_EQ(service->recent().size(), 1u);
  EXPECT_EQ(copied.size(), 2u);

  // A second start changes nothing.
  finish([&](auto done) { service->start(done); });
  EXPECT_EQ(service->state(), State::running());

  stop();
  EXPECT_EQ(service->state(), State::off());
  EXPECT_TRUE(service->recent().empty());
  EXPECT_TRUE(service->neverCapture().empty());
  EXPECT_EQ(service->lastEvent(), "the source marked it private (org.nspasteboard.ConcealedType)");

  // Stopped, it answers every operation emptily and its status stays.
  const int changesBefore = changes;
  EXPECT_EQ(answer<std::optional<clip::PasteOutcome>>([&](auto reply) { service->paste(id, false, reply); }),
            std::nullopt);
  EXPECT_FALSE(answer<bool>([&](auto reply) { service->deleteItem(id, reply); }));
  EXPECT_TRUE(answer<std::vector<clip::ClipItemRow>>([&](auto reply) {
                service->rows("", PanelTypeFilter::all, std::nullopt, reply);
              }).empty());
  EXPECT_EQ(changes, changesBefore);
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(logged().find("error"), std::string::npos) << logged();

  // And it starts again over the same history.
  start();
  EXPECT_EQ(ids(service->recent()), std::vector<std::string>{id});
}

TEST_F(ClipboardServiceTest, StopWaitsForQueuedWorkAndNothingReachesTheClosedDatabase) {
  start();
  const std::string id = copyText("kept");
  // Work queued just before the stop runs to its end; what comes after finds no store.
  std::optional<std::vector<clip::ClipItemRow>> before;
  service->rows("", PanelTypeFilter::all, std::nullopt, [&](auto rows) { before = std::move(rows); });
  bool swept = false;
  service->sweep([&] { swept = true; });
  bool stopped = false;
  service->stop([&] { stopped = true; });
  std::optional<bool> pinned;
  service->togglePin(id, [&](bool ok) { pinned = ok; });
  ASSERT_TRUE(runUntil([&] { return stopped && swept && before && pinned; }));
  EXPECT_EQ(ids(*before), std::vector<std::string>{id});
  EXPECT_FALSE(*pinned);
  // A retention change after the stop is dropped: there is no sweeper left.
  finish([&](auto done) { service->applyRetention(clip::RetentionPolicy{1, 1, 1'000'000, 1, 1}, done); });
  EXPECT_EQ(logged().find("closed"), std::string::npos) << logged();
  EXPECT_EQ(logged().find("error"), std::string::npos) << logged();
}

// A copy whose owner sends without end is being read while a paste waits for its target to take
// the item: the stop cuts the read short at once, not only after the paste, whose target still
// takes the item; the copy is dropped and logged so.
TEST_F(ClipboardServiceTest, StopCutsAReadShortWhileAQueuedPasteEnds) {
  start();
  const std::string id = copyText("paste me");
  board.serveRequest();  // the clipboard tells who asks for its contents
  board.setStalledReads(true);
  board.declareText(kPlainText, "sent in parts without end");
  ASSERT_TRUE(runUntil([&] { return board.readStalled(); }));
  std::optional<std::optional<clip::PasteOutcome>> pasted;
  service->paste(id, false, [&](auto outcome) { pasted = outcome; });
  ASSERT_TRUE(runUntil([&] { return keyboard.posted().size() == 2; }));  // waits for the target now
  bool stopped = false;
  service->stop([&] { stopped = true; });
  EXPECT_TRUE(runUntil([&] { return !board.readStalled(); }));
  board.serveRequest();  // the target takes the item
  board.setStalledReads(false);
  ASSERT_TRUE(runUntil([&] { return stopped && pasted; }));
  EXPECT_EQ(*pasted, clip::PasteOutcome::pastedOutcome());
  EXPECT_NE(logged().find("clipboard.dropped reason=stopped"), std::string::npos) << logged();
}

struct StartFailureCase {
  const char* name;
  std::function<void(ClipboardServiceTest&)> arrange;
  std::string text;    // the state's sentence: what went wrong and what to do, no library's words
  std::string logged;  // the failure's case in the log, with what kept the file and its code
};

// A keyring that does not answer holds up the history's start, never the service's end: the
// program quits at once, and what the read brings later is dropped.
TEST_F(ClipboardServiceTest, TheServiceEndsAtOnceWhileTheKeyringDoesNotAnswer) {
  keychain->holdReads(true);
  service->start();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the read is under way
  std::thread answer([this] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    keychain->holdReads(false);
  });
  const auto began = std::chrono::steady_clock::now();
  service.reset();
  const auto took = std::chrono::steady_clock::now() - began;
  answer.join();
  EXPECT_LT(took, std::chrono::seconds(2));
  // The read let go of finishes on its own: not under this test's teardown and exit's, as the
  // program ends only once no such work runs (ThreadLedger::endProcess).
  EXPECT_TRUE(ThreadLedger::settle(std::chrono::seconds(10)));
  loop.runPending();  // the read's outcome, dropped
}

TEST_F(ClipboardServiceTest, EachStartFailureLeavesTheServiceFailedWithItsSentence) {
  const std::vector<StartFailureCase> cases{
      {"the keyring refuses", [](ClipboardServiceTest& t) { t.keychain->failReads(-25293); },
       "the keyring refused — see: journalctl -t morvelt", "keychainDenied code=-25293"},
      {"no keyring runs", [](ClipboardServiceTest& t) { t.keychain->failReads(-25291); },
       "no keyring answers — start your desktop’s keyring", "keyringAbsent code=-25291"},
      {"the keyring does not answer in time", [](ClipboardServiceTest& t) { t.keychain->failReads(-1001); },
       "the keyring did not answer in time — try again", "keyringNotAnswering code=-1001"},
      {"the keyring holds no key",
       [](ClipboardServiceTest& t) {
         t.keychain->write(clip::Bytes{'n', 'o'}, clip::SystemKeychain::service, clip::DatabaseKey::account);
       },
       clip::DatabaseKey::Failure::storedKeyIsMalformed().describe(), "storedKeyIsMalformed"},
      {"the history is plain SQLite",
       [](ClipboardServiceTest& t) {
         std::filesystem::create_directories(t.folder());
         std::ofstream plain(t.folder() / "clip.db", std::ios::binary);
         plain << std::string("SQLite format 3\0", 16) << std::string(4080, '\0');
       },
       "the keyring’s key does not open it, or its file is damaged", "sql fault=wrongKey code=26"},
      {"the blob folder is a file",
       [](ClipboardServiceTest& t) {
         std::filesystem::create_directories(t.folder());
         std::ofstream(t.folder() / "Blobs") << "not a folder";
       },
       "the folder of large items could not be made: an unexpected error — see: journalctl -t morvelt", "blobFolder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.reset();
    std::filesystem::remove_all(folder());
    std::ofstream(logFile(), std::ios::trunc).close();
    keychain = std::make_shared<clip::InMemoryKeychain>();
    keychain->write(clip::Bytes(kKey.begin(), kKey.end()), clip::SystemKeychain::service, clip::DatabaseKey::account);
    c.arrange(*this);
    service = makeService();
    start();
    ASSERT_EQ(service->state().kind, State::Case::failed);
    EXPECT_EQ(service->state().reason, c.text);
    EXPECT_EQ(logged(), "clipboard error clipboard.failedToStart error=" + c.logged + "\n");
    // A failed service starts again only after a stop, and reports no usage.
    finish([&](auto done) { service->start(done); });
    EXPECT_EQ(service->state().kind, State::Case::failed);
    EXPECT_FALSE(answer<std::optional<ClipboardService::Usage>>([&](auto reply) { service->usage(reply); }));
    stop();
    EXPECT_EQ(service->state(), State::off());
  }
}

TEST_F(ClipboardServiceTest, AHistoryWithoutItsKeyStaysAsItIsAndALockedKeyringIsTriedAgain) {
  seed([](clip::ClipStore& store) { store.insert(text("kept before"), from(kEditor), kNow - kDayMS); });
  const auto history = morvelt::testing::fileText(folder() / "clip.db");
  const int writes = keychain->writeCount();

  // The keyring lost the key: the service says so, writes no key and leaves the history.
  keychain->remove(clip::SystemKeychain::service, clip::DatabaseKey::account);
  start();
  EXPECT_EQ(service->state(), State::failed("the key of the clipboard history is not in the keyring"));
  EXPECT_EQ(service->failureCase(), ClipboardFailure::Case::keyIsMissing);
  EXPECT_EQ(logged(), "clipboard error clipboard.failedToStart error=keyIsMissing\n");
  EXPECT_FALSE(keychain->peek(clip::SystemKeychain::service, clip::DatabaseKey::account));
  EXPECT_EQ(keychain->writeCount(), writes);
  EXPECT_EQ(morvelt::testing::fileText(folder() / "clip.db"), history);

  // The key back, but the keyring locked (its unlock dismissed): locked, not missing.
  keychain->write(clip::Bytes(kKey.begin(), kKey.end()), clip::SystemKeychain::service, clip::DatabaseKey::account);
  keychain->failReads(morvelt::keystatus::userCanceled);
  const int changesBefore = changes;
  finish([&](auto done) { service->retry(done); });
  EXPECT_EQ(service->state(), State::failed(clip::DatabaseKey::Failure::keyringIsLocked().describe()));
  EXPECT_EQ(service->failureCase(), ClipboardFailure::Case::keyringLocked);
  EXPECT_GT(changes, changesBefore);

  // Unlocked, the next try opens the history as it was.
  keychain->failReads(std::nullopt);
  finish([&](auto done) { service->retry(done); });
  EXPECT_EQ(service->state(), State::running());
  EXPECT_EQ(service->failureCase(), std::nullopt);
  ASSERT_EQ(service->recent().size(), 1u);
  EXPECT_EQ(service->recent().front().previewText, "kept before");
  // A running service is not started again.
  finish([&](auto done) { service->retry(done); });
  EXPECT_EQ(service->state(), State::running());
  EXPECT_NE(logged().find("error=keyringLocked"), std::string::npos) << logged();
}

TEST_F(ClipboardServiceTest, EveryCopyNotKeptIsLoggedWithWhatBecameOfIt) {
  start();
  const auto loggedLine = [&](const std::string& line) {
    return runUntil([&] { return logged().find(line) != std::string::npos; }, 5s);
  };

  // Replaced while it was read: gone, with how long it held the clipboard.
  std::atomic<bool> replaced{false};
  board.setReadHook([&](std::size_t, std::string_view) {
    if (!replaced.exchange(true)) board.declareText(kPlainText, "the copy that replaced it");
  });
  board.declareText(kPlainText, "gone while it was read");
  ASSERT_TRUE(runUntil([&] { return !copied.empty(); }));
  EXPECT_TRUE(loggedLine("clipboard info clipboard.ownerGone missed=1 heldMs=")) << logged();

  // Refused by a rule: the rule, and the denied application by its id, never the content.
  board.declare({{{std::string(kPlainText), {'s', 'e', 'c'}}, {"org.nspasteboard.ConcealedType", {}}}});
  EXPECT_TRUE(loggedLine("clipboard info clipboard.refused reason=abortMarker\n")) << logged();
  front.activate(RunningApplication{"org.keepassxc.KeePassXC", 99, "KeePassXC"});
  board.declareText(kPlainText, "from the password manager");
  EXPECT_TRUE(loggedLine("clipboard info clipboard.refused reason=abortDeniedApp app=pid:99\n")) << logged();
  front.activate(kEditor);

  // A secret: its detector; and a copy with nothing worth keeping.
  board.declareText(kPlainText, "ghp_0123456789abcdefghijABCDEFGHIJ012345");
  EXPECT_TRUE(loggedLine("clipboard info clipboard.blocked detector=github stored=true\n")) << logged();
  board.declare({{{"dyn.ah62d4rv4gu8y", {'x'}}}});
  EXPECT_TRUE(loggedLine("clipboard info clipboard.refused reason=nothingWorthStoring\n")) << logged();
  EXPECT_EQ(logged().find("from the password manager"), std::string::npos);
  EXPECT_EQ(logged().find("ghp_"), std::string::npos);
  EXPECT_EQ(logged().find("captureFailed"), std::string::npos) << logged();
}

// The history's folder on a small file system of its own, unmounted again when it goes.
struct SmallDisk {
  explicit SmallDisk(std::filesystem::path at) : folder(std::move(at)) {
    std::filesystem::create_directories(folder);
    mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0700") == 0;
  }
  ~SmallDisk() {
    if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
  }
  // Fills the disk up to `room` bytes (rounded to whole blocks).
  void leave(std::int64_t room) const {
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(folder.c_str(), &disk), 0);
    const auto block = static_cast<std::int64_t>(disk.f_frsize);
    const std::int64_t free = static_cast<std::int64_t>(disk.f_bavail) * block;
    const std::int64_t keep = (room + block - 1) / block * block;
    std::ofstream(folder / "filler", std::ios::binary) << std::string(static_cast<std::size_t>(free - keep), 'f');
  }
  std::filesystem::path folder;
  bool mounted = false;
};

TEST_F(ClipboardServiceTest, AFullDiskIsNamedAndLeavesNoFileBehind) {
  const SmallDisk disk(folder());
  if (!disk.mounted) GTEST_SKIP() << "no file system can be mounted here";
  start();
  std::string text;
  for (int i = 0; text.size() < 100'000; ++i) text += "word" + std::to_string(i) + " ";
  // Room for the copy's file, but not for its rows.
  disk.leave(static_cast<std::int64_t>(text.size()) + 8'192);
  board.declareText(kPlainText, text);
  ASSERT_TRUE(runUntil([&] { return service->lastEvent().has_value(); }));
  EXPECT_EQ(service->lastEvent(), "the copy could not be saved in the history: the disk is full");
  EXPECT_NE(logged().find("clipboard error clipboard.captureFailed operation=insert kind=text error=diskFull"),
            std::string::npos)
      << logged();
  EXPECT_EQ(clip::folderByteSize(folder() / "Blobs"), 0);
  EXPECT_TRUE(copied.empty());

  // Room again: the same copy is kept.
  std::filesystem::remove(folder() / "filler");
  board.declareText(kPlainText, text);
  ASSERT_TRUE(runUntil([&] { return !copied.empty(); }));
  EXPECT_GT(clip::folderByteSize(folder() / "Blobs"), 100'000);
  stop();
}

TEST_F(ClipboardServiceTest, PastesIntoTheApplicationInFrontAndNamesTheKeyWhenItCannot) {
  start();
  const std::string id = copyText("paste me");
  const auto outcome = answer<std::optional<clip::PasteOutcome>>([&](auto reply) { service->paste(id, false, reply); });
  EXPECT_EQ(outcome, clip::PasteOutcome::pastedOutcome());
  EXPECT_EQ(service->lastEvent(), std::nullopt);
  ASSERT_EQ(keyboard.posted().size(), 2u);  // the paste key down and up
  EXPECT_EQ(board.writes().size(), 1u);

  // Our own write is no copy: no status, not recorded.
  ASSERT_TRUE(runUntil([&] { return service->recent().front().useCount == 1; }));
  EXPECT_EQ(copied.size(), 1u);

  // A password field in front: the item stays on the clipboard, and the text and the outcome
  // name the key paste-back uses, Ctrl+V, or Ctrl+Shift+V in a terminal.
  secure.set(true);
  auto degraded = answer<std::optional<clip::PasteOutcome>>([&](auto reply) { service->paste(id, false, reply); });
  ASSERT_TRUE(degraded && degraded->key);
  EXPECT_EQ(degraded->reason, clip::PasteDegradeReason::secureInput);
  EXPECT_EQ(PasteChord::display(*degraded->key), "Ctrl+V");
  EXPECT_EQ(service->lastEvent(), "A password field is active — copied, press Ctrl+V");
  front.activate(kTerminal);
  degraded = answer<std::optional<clip::PasteOutcome>>([&](auto reply) { service->paste(id, false, reply); });
  ASSERT_TRUE(degraded && degraded->key);
  EXPECT_EQ(PasteChord::display(*degraded->key), "Ctrl+Shift+V");
  EXPECT_EQ(service->lastEvent(), "A password field is active — copied, press Ctrl+Shift+V");
  EXPECT_NE(logged().find("clipboard info clipboard.pasteDegraded reason=secureInput"), std::string::npos);

  // An arbitrary text goes the same way and reports where it went.
  secure.set(false);
  const auto report = answer<std::optional<ClipboardService::PasteReport>>(
      [&](auto reply) { service->pasteReportingTarget("x", reply); });
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, clip::PasteOutcome::pastedOutcome());
  ASSERT_TRUE(report->target);
  EXPECT_EQ(report->target->pid, kTerminal.pid);
}

// A paste that stops after its key was looked up names that key: the target's focused element
// is not asked for again for the message (on a slow accessibility bus, each question waits).
TEST_F(ClipboardServiceTest, APasteThatStopsNamesTheKeyItLookedUpWithoutAskingAgain) {
  std::atomic<int> asked{0};
  focusedRole = [&](std::int32_t) -> std::optional<std::string> {
    ++asked;
    return "terminal";
  };
  service = makeService();
  start();
  const std::string id = copyText("paste me");
  secure.set(true);
  const auto degraded =
      answer<std::optional<clip::PasteOutcome>>([&](auto reply) { service->paste(id, false, reply); });
  ASSERT_TRUE(degraded && degraded->key);
  EXPECT_EQ(service->lastEvent(), "A password field is active — copied, press Ctrl+Shift+V");
  EXPECT_EQ(asked.load(), 1);
}

TEST_F(ClipboardServiceTest, CopyOnlySaysCopiedOnlyWhenTheClipboardTookIt) {
  start();
  const std::string id = copyText("copy me");
  EXPECT_TRUE(answer<bool>([&](auto reply) { service->copyOnly(id, false, reply); }));
  EXPECT_EQ(service->lastEvent(), "copied — press Ctrl+V");
  front.activate(kTerminal);
  EXPECT_TRUE(answer<bool>([&](auto reply) { service->copyOnly(id, true, reply); }));
  EXPECT_EQ(service->lastEvent(), "copied — press Ctrl+Shift+V");
  EXPECT_EQ(PasteChord::display(
                {clip::PasteKeyResolver::insertKey, EventFlags::shift, clip::PasteKey::Source::hostMenu, true}),
            "Shift+Insert");

  // A clipboard that does not change, or an item with nothing to put there: the write failed.
  board.setSwallowWrites(true);
  EXPECT_FALSE(answer<bool>([&](auto reply) { service->copyOnly(id, false, reply); }));
  EXPECT_EQ(service->lastEvent(), "Could not put it on the clipboard");
  board.setSwallowWrites(false);
  EXPECT_FALSE(answer<bool>([&](auto reply) { service->copyOnly("no-such-item", false, reply); }));
  EXPECT_EQ(service->lastEvent(), "Could not put it on the clipboard");
}

TEST_F(ClipboardServiceTest, EditsReportWhetherTheStoreTookThem) {
  start();
  const std::string first = copyText("first");
  const std::string second = copyText("second");

  EXPECT_TRUE(answer<bool>([&](auto reply) { service->togglePin(first, reply); }));
  ASSERT_TRUE(service->recent().back().pinned);
  EXPECT_TRUE(answer<bool>([&](auto reply) { service->deleteItem(second, reply); }));
  EXPECT_EQ(deleted, std::vector<std::string>{second});
  EXPECT_EQ(ids(service->recent()), std::vector<std::string>{first});
  // An identifier the store does not know is deleted as well as it can be.
  EXPECT_TRUE(answer<bool>([&](auto reply) { service->deleteItem("unknown", reply); }));
  EXPECT_EQ(deleted.back(), "unknown");

  // The store refuses every change: no success callback, the status says so, the rows stay.
  const std::string third = copyText("third");
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON item BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const std::size_t deletions = deleted.size();
  EXPECT_FALSE(answer<bool>([&](auto reply) { service->deleteItem(third, reply); }));
  EXPECT_EQ(deleted.size(), deletions);
  EXPECT_TRUE(service->lastEvent()->starts_with("could not delete the item: ")) << *service->lastEvent();
  EXPECT_FALSE(answer<bool>([&](auto reply) { service->togglePin(third, reply); }));
  EXPECT_TRUE(service->lastEvent()->starts_with("could not pin the item: "));
  EXPECT_EQ(answer<std::optional<std::int64_t>>([&](auto reply) { service->clearAll(reply); }), std::nullopt);
  EXPECT_TRUE(service->lastEvent()->starts_with("could not clear the history: "));
  EXPECT_EQ(ids(service->recent()), (std::vector<std::string>{third, first}));
  EXPECT_NE(logged().find("clipboard.editFailed operation=delete error=sql"), std::string::npos) << logged();

  // Clearing keeps the pinned item.
  sql("DROP TRIGGER refuse;");
  EXPECT_EQ(answer<std::optional<std::int64_t>>([&](auto reply) { service->clearableCount(reply); }), 1);
  EXPECT_EQ(answer<std::optional<std::int64_t>>([&](auto reply) { service->clearAll(reply); }), 1);
  EXPECT_EQ(ids(service->recent()), std::vector<std::string>{first});
}

TEST_F(ClipboardServiceTest, TextsOfTheItemAndOfTheAcceptedCopy) {
  start();
  const std::string id = copyText("the accepted text");
  EXPECT_EQ(answer<std::optional<std::string>>([&](auto reply) { service->acceptedClipboardText(reply); }),
            "the accepted text");
  EXPECT_EQ(answer<std::optional<std::string>>([&](auto reply) { service->text(id, reply); }), "the accepted text");
  EXPECT_EQ(answer<std::optional<std::string>>([&](auto reply) { service->excerpt(id, reply); }), "the accepted text");
  EXPECT_EQ(answer<std::optional<bool>>([&](auto reply) { service->exists(id, reply); }), true);

  // Another application takes the clipboard with something that is not text.
  board.declare({{{"public.png", {1, 2, 3}}}});
  ASSERT_TRUE(runUntil([&] { return copied.size() == 2; }));
  EXPECT_EQ(answer<std::optional<std::string>>([&](auto reply) { service->acceptedClipboardText(reply); }),
            std::nullopt);

  // A deleted item has no excerpt and no longer exists.
  ASSERT_TRUE(answer<bool>([&](auto reply) { service->deleteItem(id, reply); }));
  EXPECT_EQ(answer<std::optional<std::string>>([&](auto reply) { service->excerpt(id, reply); }), std::nullopt);
  EXPECT_EQ(answer<std::optional<bool>>([&](auto reply) { service->exists(id, reply); }), false);
  stop();
  EXPECT_EQ(answer<std::optional<bool>>([&](auto reply) { service->exists(id, reply); }), std::nullopt);
}

TEST_F(ClipboardServiceTest, StatusTextsAreUkrainianUnderTheUkrainianCatalog) {
  const morvelt::test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  EXPECT_EQ(ClipboardService::statusText(clip::ClipCoreEvent::captured("a", clip::ClipKind::image, 2048)),
            "збережено зображення, 2048 Б");
  EXPECT_EQ(ClipboardService::degradedText(clip::PasteDegradeReason::modifiersHeld, "Ctrl+V"),
            "Клавіші ще натиснуті — скопійовано, натисніть Ctrl+V");
}

}  // namespace
}  // namespace morvelt::app::test
