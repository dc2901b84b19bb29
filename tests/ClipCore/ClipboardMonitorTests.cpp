#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "ClipCore/ClipboardMonitor.h"
#include "ClipStoreFixture.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"
#include "support/Eventually.h"

namespace morvelt::clip {
namespace {

using morvelt::testing::ClipStoreTest;
using Event = ClipCoreEvent;

const std::string plain = "public.utf8-plain-text";
const std::string marker = "com.morvelt.fromMorvelt";

PasteboardWriteItem textItem(std::string_view text) { return {{plain, Bytes(text.begin(), text.end())}}; }

class Monitor : public ClipStoreTest {
 protected:
  void SetUp() override {
    ClipStoreTest::SetUp();
    board.declare({textItem("on the clipboard before the monitor")});
    makeMonitor();
  }
  void TearDown() override {
    monitor.reset();
    ClipStoreTest::TearDown();
  }
  void makeMonitor(SecretFilter filter = SecretFilter(DetectorSet::bundled(), allDetectorIDSet())) {
    monitor.reset();
    monitor = std::make_unique<ClipboardMonitor>(
        board, *store, RepresentationSelector(decoder), CaptureGate(), std::move(filter), CapturePolicy(),
        [this](double, double) {
          if (attributing) attributing();
          return source;
        },
        [this] { return clockStill ? nowMs : ++nowMs; }, [this] { return clock += 0.3; });
    monitor->setLog([this](const ClipLogRecord& r) {
      std::lock_guard lock(loggedMutex);
      logged.push_back(r.rendered());
    });
  }
  std::vector<Event> drain() {
    std::vector<Event> out;
    while (auto e = monitor->events().tryNext()) out.push_back(*e);
    return out;
  }
  std::int64_t copy(std::string_view text) { return board.declare({textItem(text)}); }
  // Holds the monitor's first data read until `releaseFirstRead()`; `awaitFirstRead()` returns
  // once it waits there.
  void holdFirstRead() {
    board.setReadHook([this, proceeding = firstReadProceed.get_future().share()](std::size_t, std::string_view) {
      if (!firstRead.exchange(false)) return;
      firstReadStarted.set_value();
      proceeding.wait();
    });
  }
  void awaitFirstRead() { firstReadStarted.get_future().wait(); }
  void releaseFirstRead() { firstReadProceed.set_value(); }
  // The copies the log counts as gone ("clipboard.ownerGone missed=N"); with `held`, every such
  // line also tells how long the longest of them held the clipboard.
  std::int64_t loggedMissed(bool held = false) {
    std::lock_guard lock(loggedMutex);
    std::int64_t missed = 0;
    for (const auto& line : logged) {
      const std::string prefix = "clipboard.ownerGone missed=";
      if (line.rfind(prefix, 0) != 0) continue;
      missed += std::stoll(line.substr(prefix.size()));
      if (held) {
        EXPECT_NE(line.find(" heldMs="), std::string::npos) << line;
      }
    }
    return missed;
  }
  std::int64_t liveItems() { return count("SELECT count(*) FROM item WHERE deleted = 0"); }

  static SourceAttribution from(std::optional<std::string> primary, std::optional<std::string> secondary = {}) {
    SourceAttribution a;
    if (primary) a.primary = RunningAppRef{primary, primary, 10};
    if (secondary) a.secondary = RunningAppRef{secondary, secondary, 11};
    a.ambiguous = secondary.has_value();
    return a;
  }

  InMemoryPasteboard board;
  RichTextExtractor decoder;
  SourceAttribution source = from("org.gnome.TextEditor");
  std::function<void()> attributing;  // runs whenever the monitor asks who copied
  std::int64_t nowMs = morvelt::testing::kT0;
  bool clockStill = false;  // the wall clock gives the same millisecond every time
  double clock = 100;
  std::mutex loggedMutex;  // the monitor logs from its own threads once started
  std::vector<std::string> logged;
  std::atomic<bool> firstRead{true};
  std::promise<void> firstReadStarted;
  std::promise<void> firstReadProceed;
  std::unique_ptr<ClipboardMonitor> monitor;
};

TEST_F(Monitor, CapturesEachCopyOnceAndDedupesRepeats) {
  EXPECT_EQ(monitor->tick(false), CaptureDecision::idle());  // what was there before is never captured
  copy("the first copied text");
  EXPECT_EQ(monitor->tick(false), CaptureDecision::capture());
  auto events = drain();
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].kind, Event::Case::captured);
  const std::string id = events[0].itemID;
  EXPECT_EQ(events[0], Event::captured(id, ClipKind::text, 21));
  EXPECT_EQ(monitor->tick(false), CaptureDecision::idle());
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(monitor->acceptedItemID(), id);
  EXPECT_EQ(store->item(id)->previewText, "the first copied text");

  copy("the first copied text");
  EXPECT_EQ(monitor->tick(false), CaptureDecision::capture());
  EXPECT_EQ(drain(), std::vector<Event>{Event::deduped(id)});
  EXPECT_EQ(liveItems(), 1);

  // Any further change, or the item's deletion, ends the acceptance.
  EXPECT_EQ(monitor->acceptedItemID(), id);
  store->softDelete({id}, nowMs);
  EXPECT_EQ(monitor->acceptedItemID(), std::nullopt);
}

TEST_F(Monitor, Vetoes) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"denied front application",
       [&] { source = from("com.bitwarden.desktop"); },
       {Event::rejected(GateVerdict::abortDeniedApp("com.bitwarden.desktop"))}},
      {"denied application that came to the front inside the window",
       [&] { source = from("org.gnome.TextEditor", "org.keepassxc.KeePassXC"); },
       {Event::rejected(GateVerdict::abortDeniedApp("org.keepassxc.KeePassXC"))}},
      {"concealed copy",
       [&] {
         board.declare({{{plain, Bytes{'x'}}, {"org.nspasteboard.ConcealedType", Bytes{}}}});
       },
       {Event::rejected(GateVerdict::abortMarker("org.nspasteboard.ConcealedType"))}},
      {"access denied, reported once per change",
       [&] { board.setAccessBehavior(PasteboardAccess::alwaysDeny); },
       {Event::pausedByAccessBehavior(PasteboardAccess::alwaysDeny)}},
  };
  for (const auto& c : cases) {
    board.setAccessBehavior(PasteboardAccess::default_);
    source = from("org.gnome.TextEditor");
    copy(std::string("text for ") + c.name);
    c.arrange();
    monitor->tick(false);
    monitor->tick(false);
    EXPECT_EQ(drain(), c.events) << c.name;
    EXPECT_EQ(monitor->lastSeenChangeCount(), board.changeCount()) << c.name;
  }
  EXPECT_EQ(liveItems(), 0);
}

TEST_F(Monitor, ApplicationsTheUserDenies) {
  monitor->setDeniedApplications({"org.gnome.TextEditor"});
  copy("from the editor");
  monitor->tick(false);
  EXPECT_EQ(drain(), std::vector<Event>{Event::rejected(GateVerdict::abortDeniedApp("org.gnome.TextEditor"))});
  monitor->setDeniedApplications({});
  copy("from the editor again");
  monitor->tick(false);
  ASSERT_EQ(drain().at(0).kind, Event::Case::captured);
}

TEST_F(Monitor, ADeniedApplicationVetoesOnlyWhileItStandsBehindTheClipboard) {
  // A password manager vetoes while it owns the clipboard or is in front, never once it is
  // neither: it was in front inside the window, or when it opened, and is gone since.
  // `from` names the primary with pid 10 and the secondary with pid 11.
  struct Case {
    const char* name;
    SourceAttribution attribution;
    std::set<std::int32_t> present;  // the processes that own the clipboard or are in front
    bool vetoed;
  };
  const Case cases[] = {
      {"its own copy, in front", from("org.keepassxc.KeePassXC"), {10}, true},
      {"its own copy, another in front since", from("org.keepassxc.KeePassXC", "org.gnome.TextEditor"), {10, 11}, true},
      {"a copy after it closed", from("org.keepassxc.KeePassXC"), {}, false},
      {"another's copy, it came and went inside the window",
       from("org.gnome.TextEditor", "org.keepassxc.KeePassXC"),
       {10},
       false},
      {"another's copy while it is in front", from("org.gnome.TextEditor", "org.keepassxc.KeePassXC"), {10, 11}, true},
  };
  std::vector<RunningAppRef> asked;
  std::set<std::int32_t> present;
  monitor->setSourcePresence([&](const RunningAppRef& app) {
    asked.push_back(app);
    return present.contains(app.pid);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    source = c.attribution;
    present = c.present;
    asked.clear();
    copy(std::string("text for ") + c.name);
    monitor->tick(false);
    const auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.vetoed ? Event::Case::rejected : Event::Case::captured);
    // Only the denied application is asked after.
    for (const auto& app : asked) EXPECT_EQ(app.bundleID, "org.keepassxc.KeePassXC");
  }
  EXPECT_EQ(liveItems(), 2);
}

TEST_F(Monitor, EmptyAndWorthlessChanges) {
  copy("something first");
  monitor->tick(false);
  drain();
  // An empty clipboard is looked at on four ticks in a row, then counts as seen.
  const auto empty = board.declare({});
  for (int i = 0; i < 3; ++i) {
    monitor->tick(false);
    EXPECT_NE(monitor->lastSeenChangeCount(), empty) << i;
  }
  monitor->tick(false);
  EXPECT_EQ(monitor->lastSeenChangeCount(), empty);
  // Items with nothing worth storing count as seen at once.
  const auto worthless = board.declare({{{"dyn.ah62d4rv4gu8y", Bytes{'x'}}}});
  monitor->tick(false);
  EXPECT_EQ(monitor->lastSeenChangeCount(), worthless);
  EXPECT_TRUE(drain().empty());
}

// Every change that ends without a stored item is said in the log: an empty listing whose
// retries a newer copy cut short is a change gone unread, and an owner that offered text but
// gave none of it (too large, or not in time) is a refusal the user is told of too.
TEST_F(Monitor, EveryChangeNotKeptIsLogged) {
  copy("something first");
  monitor->tick(false);
  drain();
  logged.clear();
  // Nothing listed (an owner that has not answered yet), then a newer copy before any retry
  // found the contents.
  board.declare({});
  monitor->tick(false);
  copy("the next copy");
  monitor->tick(false);
  ASSERT_EQ(drain().at(0).kind, Event::Case::captured);
  EXPECT_EQ(logged, std::vector<std::string>{"clipboard.ownerGone missed=1"});
  EXPECT_EQ(monitor->counts().missed, 1);

  logged.clear();
  board.setUnreadable(PasteboardReadFailure::tooLarge);
  copy("larger than the clipboard reads");
  monitor->tick(false);
  board.setUnreadable(PasteboardReadFailure::notInTime);
  copy("its owner never answered");
  monitor->tick(false);
  EXPECT_EQ(drain(), (std::vector<Event>{Event::notRead(true), Event::notRead(false)}));
  EXPECT_EQ(logged,
            (std::vector<std::string>{"clipboard.refused reason=tooLarge", "clipboard.refused reason=nothingRead"}));
  EXPECT_EQ(liveItems(), 2);
}

// Where the pasteboard tells who owns the contents, the owner is the copy's source, and a denied
// application that owns them refuses the copy though another one is in front.
TEST_F(Monitor, TheOwnerIsTheSourceAndADeniedOwnerRefusesTheCopyOutOfFront) {
  source = from("org.gnome.TextEditor");
  monitor->setSourcePresence([](const RunningAppRef&) { return true; });
  monitor->setSourceNames([](SourceAttribution& found) {
    if (found.primary && found.primary->bundleID == "xclip") found.primary->name = "xclip (named)";
  });
  struct Case {
    const char* name;
    PasteboardOwner owner;
    bool refused;
  };
  const Case cases[] = {
      {"KeePassXC's window", {77, "KeePassXC", "KeePassXC"}, true},
      {"Bitwarden's window", {78, "Bitwarden", "Bitwarden"}, true},
      {"KeePassXC's window with a class in a case of its own", {80, "Keepassxc", "Keepassxc"}, true},
      {"xclip", {79, "xclip", "xclip"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logged.clear();
    board.setOwner(c.owner);
    copy(std::string("copied by ") + c.name);
    monitor->tick(false);
    const auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    if (c.refused) {
      EXPECT_EQ(events[0], Event::rejected(GateVerdict::abortDeniedApp(*c.owner.applicationID)));
      EXPECT_EQ(logged,
                std::vector<std::string>{"clipboard.refused reason=abortDeniedApp pid=" + std::to_string(c.owner.pid)});
    } else {
      ASSERT_EQ(events[0].kind, Event::Case::captured);
      const auto sources = store->sources(events[0].itemID);
      ASSERT_EQ(sources.size(), 1u);
      EXPECT_EQ(sources[0].bundleID, "xclip");
      EXPECT_EQ(sources[0].appName, "xclip (named)");
    }
  }
  EXPECT_EQ(liveItems(), 1);
}

// A copy whose owner is not told yet (a busy desktop describes a new owner late) waits for it:
// nothing is stored or logged until it is told, and then a denied owner refuses it.
TEST_F(Monitor, ACopyWhoseOwnerIsNotYetKnownWaitsForIt) {
  const PasteboardOwner manager{77, "KeePassXC", "KeePassXC"};
  board.setOwner(std::nullopt, /*pending=*/true);
  copy("a password, its owner not told yet");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(monitor->tick(false).kind, CaptureDecision::Case::idle);
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(logged.empty());
  board.setOwner(manager);
  EXPECT_EQ(monitor->tick(false).kind, CaptureDecision::Case::vetoed);
  EXPECT_EQ(drain(), std::vector<Event>{Event::rejected(GateVerdict::abortDeniedApp("KeePassXC"))});
  EXPECT_EQ(logged, std::vector<std::string>{"clipboard.refused reason=abortDeniedApp pid=77"});
  EXPECT_EQ(liveItems(), 0);
}

// Stopping cuts short a read that would not end (an owner sending its copy without end): the
// copy is dropped and logged so, and a later start reads it again.
TEST_F(Monitor, StoppingEndsAReadThatWouldNotEndAndDropsTheCopy) {
  board.setStalledReads(true);
  copy("sent in parts without end");
  monitor->start();
  ASSERT_TRUE(morvelt::testing::eventually([&] { return board.readStalled(); }, std::chrono::seconds(5)));
  auto stopped = std::async(std::launch::async, [&] { monitor->stop(); });
  const bool ended = stopped.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  board.setStalledReads(false);  // lets a stop that waits for the owner end, so the test does
  stopped.wait();
  EXPECT_TRUE(ended);
  {
    std::lock_guard lock(loggedMutex);
    EXPECT_EQ(logged, std::vector<std::string>{"clipboard.dropped reason=stopped"});
  }
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(liveItems(), 0);
  monitor->start();
  auto event = monitor->events().next(std::chrono::seconds(5));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Event::Case::captured);
  monitor->stop();
}

TEST_F(Monitor, AChangeWhileReadingIsLeftForTheNextTick) {
  const auto first = copy("the text being read");
  bool changed = false;
  board.setReadHook([&](std::size_t, std::string_view) {
    if (!changed) {
      changed = true;
      copy("the newer text");
    }
  });
  monitor->tick(false);
  EXPECT_TRUE(drain().empty());
  EXPECT_NE(monitor->lastSeenChangeCount(), first);
  monitor->tick(false);
  auto events = drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(store->item(events[0].itemID)->previewText, "the newer text");

  // An owner gone before its data could be read leaves nothing to read: that change is gone
  // (counted), not an empty clipboard to look at again.
  board.setReadHook({});
  attributing = [&] {
    attributing = nullptr;
    board.declare({{{"public.file-url", morvelt::testing::bytesOf("file:///tmp/newer.txt")}}});
  };
  const auto before = monitor->counts().missed;
  copy("never read");
  monitor->tick(false);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(monitor->counts().missed, before + 1);
  monitor->tick(false);
  events = drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].clipKind, ClipKind::fileURL);
}

TEST_F(Monitor, Secrets) {
  copy("ghp_0123456789abcdefghijABCDEFGHIJ012345");
  monitor->tick(false);
  EXPECT_EQ(drain(), std::vector<Event>{Event::blocked(DetectorID::github, true)});
  EXPECT_EQ(count("SELECT count(*) FROM item WHERE redaction = 1 AND redaction_reason = 'github'"), 1);
  EXPECT_EQ(monitor->acceptedItemID(), std::nullopt);

  source = from(std::nullopt);
  copy("-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----");
  monitor->tick(false);
  EXPECT_EQ(drain(), std::vector<Event>{Event::blocked(DetectorID::pem, false)});
  EXPECT_EQ(liveItems(), 1);

  copy("ghp_012");  // seven characters are never a secret
  monitor->tick(false);
  EXPECT_EQ(drain().at(0).kind, Event::Case::captured);
}

TEST_F(Monitor, AUserPatternThatRunsOutOfTimeIsLoggedOnceAndCaptureGoesOn) {
  auto filter = SecretFilter::withUserPatterns(DetectorSet::bundled(), {"()+?ab", "card-[0-9]{4}"}, allDetectorIDSet());
  ASSERT_TRUE(filter.ok());
  makeMonitor(*filter);
  copy("aaaaaaaaaa");
  monitor->tick(false);
  EXPECT_EQ(drain().at(0).kind, Event::Case::captured);
  copy("aaaaaaaaaa card-1234");
  monitor->tick(false);
  EXPECT_EQ(drain(), std::vector<Event>{Event::blocked(DetectorID::userPattern, true)});
  EXPECT_EQ(logged, (std::vector<std::string>{"clipboard.patternTimedOut pattern=0",
                                              "clipboard.blocked detector=userPattern stored=true"}));
  EXPECT_EQ(filter->timedOutPatterns(), std::set<std::size_t>{0});
}

TEST_F(Monitor, OwnWritesRaiseTheItemInsteadOfCapturingIt) {
  copy("pasted back later");
  monitor->tick(false);
  const std::string id = drain().at(0).itemID;

  const auto uses = count("SELECT use_count FROM item WHERE id = ?", {id});
  const auto count1 = board.write({textItem("pasted back later")}, id);
  monitor->expectSelfWrite(count1, id);
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(id));
  EXPECT_EQ(drain(), std::vector<Event>{Event::touchedOwnWrite(id)});
  EXPECT_EQ(count("SELECT use_count FROM item WHERE id = ?", {id}), uses + 1);
  EXPECT_EQ(monitor->acceptedItemID(), id);

  // Without an expectation the marker names the item.
  board.write({textItem("pasted back later")}, id);
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(id));
  EXPECT_EQ(drain(), std::vector<Event>{Event::touchedOwnWrite(id)});

  // The change notice can beat the writer's word of its write: a tick reads the write first (by
  // its marker), and the late expectation is not taken for the next own write.
  copy("another item");
  monitor->tick(false);
  const std::string other = drain().at(0).itemID;
  const auto count2 = board.write({textItem("pasted back later")}, id);
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(id));
  monitor->expectSelfWrite(count2, id);
  board.write({textItem("another item")}, other);
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(other));
  EXPECT_EQ(drain(), (std::vector<Event>{Event::touchedOwnWrite(id), Event::touchedOwnWrite(other)}));
  EXPECT_EQ(monitor->acceptedItemID(), other);
  // The writer's word can also come while that tick reads: it is done with when the tick is, and
  // the next own write still raises its own item.
  const auto count3 = board.write({textItem("pasted back later")}, id);
  attributing = [&] { monitor->expectSelfWrite(count3, id); };
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(id));
  attributing = nullptr;
  board.write({textItem("another item")}, other);
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(other));
  EXPECT_EQ(drain(), (std::vector<Event>{Event::touchedOwnWrite(id), Event::touchedOwnWrite(other)}));

  // A marker that names nothing readable finishes the change silently.
  const auto unreadable = board.declare({{{plain, Bytes{'x'}}, {marker, Bytes{0xff, 0xfe}}}});
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(std::nullopt));
  EXPECT_EQ(monitor->lastSeenChangeCount(), unreadable);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(liveItems(), 2);

  // A marker that cannot be read back (a busy desktop's read timing out): the writer's word,
  // come while the tick read or after it, raises its item all the same.
  const Bytes garbled{0xff, 0xfe};
  const auto whileRead = board.declare({{{plain, Bytes{'x'}}, {marker, garbled}}});
  attributing = [&] { monitor->expectSelfWrite(whileRead, id); };
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(id));
  attributing = nullptr;
  const auto after = board.declare({{{plain, Bytes{'x'}}, {marker, garbled}}});
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(std::nullopt));
  monitor->expectSelfWrite(after, other);
  monitor->expectSelfWrite(after, other);  // once only
  EXPECT_EQ(monitor->tick(false), CaptureDecision::idle());
  EXPECT_EQ(drain(), (std::vector<Event>{Event::touchedOwnWrite(id), Event::touchedOwnWrite(other)}));
  EXPECT_EQ(monitor->acceptedItemID(), other);
}

// Copies read within one millisecond (the change notices read them that fast) are stored in
// their order: a row's time comes after the time of the row stored before it.
TEST_F(Monitor, ChangesStoredInOneMillisecondKeepTheirOrder) {
  clockStill = true;
  copy("the first copy");
  monitor->tick(false);
  const std::string first = drain().at(0).itemID;
  copy("the second copy");
  monitor->tick(false);
  const std::string second = drain().at(0).itemID;
  const auto at = [&](const std::string& id) { return count("SELECT created_at FROM item WHERE id = ?", {id}); };
  EXPECT_EQ(at(first), nowMs);
  EXPECT_EQ(at(second), nowMs + 1);
  monitor->expectSelfWrite(board.write({textItem("the first copy")}, first), first);
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(first));
  EXPECT_EQ(at(first), nowMs + 2);
}

TEST_F(Monitor, StoreFailuresAreReportedNotPassedOffAsCaptures) {
  copy("first");
  monitor->tick(false);
  const std::string id = drain().at(0).itemID;
  database->close();

  copy("this will not be stored");
  monitor->tick(false);
  auto events = drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Event::Case::storeFailed);
  EXPECT_EQ(events[0].operation, StoreOperation::insert);
  EXPECT_EQ(monitor->acceptedItemID(), std::nullopt);

  const auto count1 = board.write({textItem("first")}, id);
  monitor->expectSelfWrite(count1, id);
  monitor->tick(false);
  events = drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Event::Case::storeFailed);
  EXPECT_EQ(events[0].operation, StoreOperation::touch);
  EXPECT_EQ(events[0].itemID, id);

  EXPECT_EQ(logged, (std::vector<std::string>{"clipboard.captureFailed operation=insert kind=text error=closed",
                                              "clipboard.touchFailed operation=touch error=closed"}));
}

TEST_F(Monitor, OverlappingTicksProcessAChangeOnce) {
  std::atomic<int> reads{0};
  board.setReadHook([&](std::size_t, std::string_view) {
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a slow owner
  });
  copy("read slowly");
  std::thread a([&] { monitor->tick(false); });
  std::thread b([&] { monitor->tick(false); });
  a.join();
  b.join();
  const auto events = drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Event::Case::captured);
  EXPECT_EQ(reads.load(), 1);
}

TEST_F(Monitor, SuspensionAndPause) {
  monitor->suspendForLock();
  EXPECT_TRUE(monitor->isSuspended());
  copy("missed one");
  copy("missed two");
  monitor->resumeAfterUnlock();
  EXPECT_FALSE(monitor->isSuspended());
  auto events = drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], Event::missedWhileSuspended(2));
  EXPECT_EQ(events[1].kind, Event::Case::captured);

  monitor->setPaused(true);
  EXPECT_TRUE(monitor->isSuspended());
  copy("while paused");
  EXPECT_EQ(monitor->tick(false), CaptureDecision::paused());
  EXPECT_EQ(monitor->acceptedItemID(), std::nullopt);
  monitor->setPaused(false);
  events = drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], Event::missedWhileSuspended(1));
}

TEST_F(Monitor, TheTimerPollsAtOnceAndStops) {
  board.setGivesNotices(false);  // only the poll sees the copies
  monitor->start();
  monitor->start();
  copy("seen by the timer");
  auto event = monitor->events().next(std::chrono::seconds(5));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Event::Case::captured);
  monitor->stop();
  EXPECT_FALSE(monitor->isRunning());
  copy("not seen");
  EXPECT_EQ(monitor->events().next(std::chrono::milliseconds(700)), std::nullopt);
  monitor->stop();
}

// Every change notice queues a tick; what follows the reading waits for the store on a queue of
// its own, so a copy is read while the one before it still waits, and both land in order.
TEST_F(Monitor, ACopyIsReadWhileTheOneBeforeWaitsForTheStore) {
  monitor->setThrottle(ThrottleTier::thermal);  // the notices, not the poll, start the ticks
  monitor->start();
  std::promise<void> holding;
  std::promise<void> release;
  std::thread busy([&, released = release.get_future()] {
    database->withConnection([&](ClipDatabase::Session&) {
      holding.set_value();
      released.wait();
    });
  });
  holding.get_future().wait();
  const auto first = copy("the first of two quick copies");
  EXPECT_TRUE(morvelt::testing::eventually([&] { return monitor->lastSeenChangeCount() == first; }));
  const auto second = copy("the second of two quick copies");
  EXPECT_TRUE(morvelt::testing::eventually([&] { return monitor->lastSeenChangeCount() == second; }))
      << "the second copy waited for the first one's store";
  release.set_value();
  busy.join();

  std::vector<std::string> stored;
  while (stored.size() < 2) {
    auto event = monitor->events().next(std::chrono::seconds(10));
    ASSERT_TRUE(event);
    ASSERT_EQ(event->kind, Event::Case::captured) << *event;
    stored.push_back(store->item(event->itemID)->previewText.value_or(""));
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"the first of two quick copies", "the second of two quick copies"}));
  monitor->stop();
  EXPECT_EQ(monitor->counts().missed, 0);
}

// Changes that come while a tick reads make one more tick, which reads the newest; the changes
// gone before a tick could read them are counted and logged by number and time held.
TEST_F(Monitor, ChangesWhileATickReadsBecomeOneTickOfTheNewest) {
  holdFirstRead();
  monitor->start();
  copy("being read when the others come");
  awaitFirstRead();
  copy("gone before it is read");
  copy("gone as well");
  const auto newest = copy("the newest copy");
  releaseFirstRead();

  auto event = monitor->events().next(std::chrono::seconds(10));
  ASSERT_TRUE(event);
  ASSERT_EQ(event->kind, Event::Case::captured);
  EXPECT_EQ(store->item(event->itemID)->previewText, "the newest copy");
  ASSERT_TRUE(morvelt::testing::eventually([&] { return monitor->lastSeenChangeCount() == newest; }));
  monitor->stop();
  EXPECT_EQ(liveItems(), 1);
  EXPECT_EQ(monitor->counts().missed, 3);
  EXPECT_EQ(loggedMissed(true), 3);
}

// An owner that goes leaves the clipboard empty: that change took no copy with it and is not
// counted as gone, whether no tick read it, a tick read it while the next copy came, or it
// waited for a retry when the next copy came. Only copies never read are.
TEST_F(Monitor, AnEmptyClipboardBetweenCopiesIsNoCopyGone) {
  monitor->setThrottle(ThrottleTier::thermal);  // the notices, not the poll, start the ticks
  holdFirstRead();
  // Armed below: a copy comes while a tick reads an empty clipboard. The attribution is asked
  // on the finishing queue too (for the capture before), beside the reading tick: only the
  // reading tick copies, once.
  std::atomic<bool> replaceEmpty{false};
  attributing = [&] {
    if (ClipboardMonitor::queue().isCurrent() && board.contents().empty() && replaceEmpty.exchange(false)) {
      copy("the copy that replaced an empty clipboard while it was read");
    }
  };
  monitor->start();
  copy("being read when the others come");
  awaitFirstRead();
  board.declare({});
  copy("gone before it is read");
  board.declare({});
  board.declare({});
  const auto newest = copy("the newest copy");
  releaseFirstRead();
  auto event = monitor->events().next(std::chrono::seconds(10));
  ASSERT_TRUE(event);
  ASSERT_EQ(event->kind, Event::Case::captured);
  ASSERT_TRUE(morvelt::testing::eventually([&] { return monitor->lastSeenChangeCount() == newest; }));

  // An empty clipboard read, and waiting for a retry when the next copy comes.
  board.declare({});
  monitor->tick(false);
  const auto after = copy("the copy after an empty clipboard");
  ASSERT_TRUE(morvelt::testing::eventually([&] { return monitor->lastSeenChangeCount() == after; }));
  replaceEmpty = true;
  board.declare({});
  ASSERT_TRUE(morvelt::testing::eventually(
      [&] { return !replaceEmpty && monitor->lastSeenChangeCount() == board.changeCount(); }));
  monitor->stop();
  EXPECT_EQ(liveItems(), 3);
  // The copy being read when the others came, and the one never read.
  EXPECT_EQ(monitor->counts().missed, 2);
  EXPECT_EQ(loggedMissed(), 2);
}

TEST(ClipEventStream, KeepsTheNewestSixtyFour) {
  ClipEventStream stream;
  for (int i = 0; i < 70; ++i) stream.push(Event::missedWhileSuspended(i));
  EXPECT_EQ(stream.dropped(), 6u);
  EXPECT_EQ(stream.tryNext(), Event::missedWhileSuspended(6));
}

}  // namespace
}  // namespace morvelt::clip
