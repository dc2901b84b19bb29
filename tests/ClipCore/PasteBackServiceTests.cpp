#include <gtest/gtest.h>
#include <unistd.h>

#include "ClipCore/PasteBackService.h"
#include "ClipStoreFixture.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/Uuid.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Keyboard/KeyEvents.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"

namespace morvelt::clip {
namespace {

using morvelt::testing::ClipStoreTest;
using Reason = PasteDegradeReason;

const std::string plain = "public.utf8-plain-text";
const RunningAppRef editor{"org.gnome.TextEditor", "Text Editor", 42};

std::vector<std::string> typesOf(const PasteboardWriteItem& item) {
  std::vector<std::string> types;
  for (const auto& [type, data] : item) types.push_back(type);
  return types;
}

class PasteBack : public ClipStoreTest {
 protected:
  void SetUp() override {
    ClipStoreTest::SetUp();
    monitor = std::make_unique<ClipboardMonitor>(board, *store, RepresentationSelector(decoder), CaptureGate(),
                                                 SecretFilter(DetectorSet::bundled(), allDetectorIDSet()),
                                                 CapturePolicy(), [](double, double) { return SourceAttribution{}; });
    facilities.accessibility = [this](bool) { return axTrusted; };
    facilities.canPostEvents = [this] { return canPost; };
    facilities.secureInput = [this] { return secure; };
    facilities.modifiers = [this] { return flags; };
    facilities.sleep = [this](std::chrono::milliseconds d) { slept += d; };
    resolver = std::make_shared<PasteKeyResolver>(nullptr, [](std::string_view c) -> std::optional<std::uint16_t> {
      if (c == "v") return 9;
      return std::nullopt;
    });
    service = std::make_unique<PasteBackService>(*store, *monitor, board, poster, activator, &attributor, resolver,
                                                 "com.morvelt.app", facilities);
    service->modifiersHeldAtLimit = [this](const ModifierWait::Result& r) { heldReports.push_back(r); };
    itemID = store
                 ->insert(CapturedContent(ClipKind::rtf,
                                          {{plain, 0, morvelt::testing::bytesOf("note")},
                                           {"public.rtf", 0, morvelt::testing::bytesOf(R"({\rtf1 note})")}},
                                          "note"),
                          morvelt::testing::fromApp("org.gnome.TextEditor"), morvelt::testing::kT0)
                 .id();
  }
  void TearDown() override {
    service.reset();
    monitor.reset();
    ClipStoreTest::TearDown();
  }

  InMemoryPasteboard board;
  RichTextExtractor decoder;
  std::unique_ptr<ClipboardMonitor> monitor;
  InMemoryKeyPosting poster;
  InMemoryAppActivator activator{editor};
  InMemoryFrontApplication front;
  SourceAttributor attributor{"com.morvelt.app", [] { return 1.0; }, front};
  PasteBackService::Facilities facilities;
  std::shared_ptr<PasteKeyResolver> resolver;
  std::unique_ptr<PasteBackService> service;
  bool axTrusted = true, canPost = true, secure = false;
  std::uint64_t flags = 0;
  std::chrono::milliseconds slept{0};
  std::vector<ModifierWait::Result> heldReports;
  std::string itemID;
};

TEST_F(PasteBack, PastesIntoTheTargetAndTheMonitorRaisesTheItem) {
  EXPECT_EQ(service->paste(itemID, editor, false), PasteOutcome::pastedOutcome());
  const auto writes = board.writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].marker, itemID);
  ASSERT_EQ(writes[0].items.size(), 1u);
  EXPECT_EQ(typesOf(writes[0].items[0]), (std::vector<std::string>{"public.rtf", plain, "com.morvelt.fromMorvelt"}));
  EXPECT_TRUE(activator.requests().empty());  // already in front
  EXPECT_EQ(poster.posted(), (std::vector<std::vector<SyntheticKey>>{{{9, true, 0x100008}, {9, false, 0x100008}}}));
  EXPECT_EQ(slept, std::chrono::milliseconds(0));

  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(itemID));
  EXPECT_EQ(monitor->events().tryNext(), ClipCoreEvent::touchedOwnWrite(itemID));
  EXPECT_EQ(count("SELECT count(*) FROM item"), 1);

  // Plain text only keeps the plain text.
  EXPECT_TRUE(service->paste(itemID, editor, true).isPasted());
  EXPECT_EQ(typesOf(board.contents()[0]), (std::vector<std::string>{plain, "com.morvelt.fromMorvelt"}));
}

// An application that pastes only the primary selection (xterm) finds the item's text there
// and gets Shift+Insert; without a primary selection the item waits on the clipboard.
TEST_F(PasteBack, AnApplicationOfThePrimarySelectionGetsItThereAndShiftInsert) {
  class Xterm final : public HostPasteMenuReading {
   public:
    std::optional<PasteEquivalent> pasteEquivalent(std::int32_t, std::chrono::duration<double>) const override {
      return PasteEquivalent{"", 0x9, true};
    }
  };
  auto xtermResolver = std::make_shared<PasteKeyResolver>(std::make_shared<Xterm>(), nullptr);
  PasteBackService xterm(*store, *monitor, board, poster, activator, &attributor, xtermResolver, "com.morvelt.app",
                         facilities);
  EXPECT_EQ(xterm.paste(itemID, editor, false).reason, Reason::pasteboardWriteNotObserved);
  EXPECT_TRUE(poster.posted().empty());
  EXPECT_EQ(board.writes().size(), 1u) << "the item is on the clipboard for a paste by hand";

  InMemoryPasteboard primary;
  xterm.setPrimarySelection(&primary);
  EXPECT_TRUE(xterm.paste(itemID, editor, false).isPasted());
  ASSERT_EQ(primary.writes().size(), 1u);
  EXPECT_EQ(typesOf(primary.contents()[0]), (std::vector<std::string>{plain, "com.morvelt.fromMorvelt"}));
  EXPECT_EQ(poster.posted(),
            (std::vector<std::vector<SyntheticKey>>{{{PasteKeyResolver::insertKey, true, EventFlags::shift},
                                                     {PasteKeyResolver::insertKey, false, EventFlags::shift}}}));
  // A transformation's text goes the same way.
  EXPECT_TRUE(xterm.paste(std::string_view("ls -l"), editor).isPasted());
  EXPECT_EQ(primary.writes().size(), 2u);
  // A paste stopped by held keys, and a copy for a paste by hand, leave it where Shift+Insert
  // finds it.
  flags = 0x20000;
  const PasteOutcome held = xterm.paste(itemID, editor, false);
  EXPECT_EQ(held.reason, Reason::modifiersHeld);
  // The outcome names the key a paste by hand takes there.
  EXPECT_EQ(held.key, (PasteKey{PasteKeyResolver::insertKey, EventFlags::shift, PasteKey::Source::hostMenu, true}));
  EXPECT_EQ(primary.writes().size(), 3u);
  flags = 0;
  EXPECT_TRUE(xterm.copyOnly(itemID, false, editor));
  EXPECT_EQ(primary.writes().size(), 4u);
  EXPECT_TRUE(service->copyOnly(itemID, false, editor));
  EXPECT_EQ(primary.writes().size(), 4u) << "an editor pastes the clipboard";
}

// Where the clipboard tells who asked for it, a paste is done once the target took the item after
// its key: a key that pastes nothing there (Ctrl+V in a terminal no name or role tells) is no
// paste, and the item waits on the clipboard. Another copy that replaced the item meanwhile leaves
// it unknown whether the target took it: the key went, as where nothing tells.
TEST_F(PasteBack, APasteIsDoneOnlyOnceTheTargetTookTheItem) {
  board.serveRequest();  // the clipboard tells from now on
  poster.setOnPost([&](const std::vector<SyntheticKey>&) { board.serveRequest(); });
  EXPECT_TRUE(service->paste(itemID, editor, false).isPasted());
  EXPECT_EQ(slept, std::chrono::milliseconds(0));

  poster.setOnPost({});
  const PasteOutcome notTaken = service->paste(itemID, editor, false);
  EXPECT_EQ(notTaken, PasteOutcome::copiedOnly(Reason::notTaken, PasteKey{9, 0x100008, PasteKey::Source::fallback}));
  EXPECT_GE(slept, PasteBackService::takeTimeout);
  EXPECT_EQ(poster.posted().size(), 2u);
  EXPECT_EQ(board.writes().size(), 2u) << "the item is on the clipboard for a paste by hand";

  poster.setOnPost([&](const std::vector<SyntheticKey>&) { board.declareText(plain, "copied meanwhile"); });
  EXPECT_TRUE(service->paste(itemID, editor, false).isPasted());
}

// Where the clipboard tells which process asked, only the target's read is a paste: another
// clipboard tool reading the item after the key is none. A request that does not tell its process
// may be the target's.
TEST_F(PasteBack, OnlyTheTargetsReadTakesThePaste) {
  const struct {
    const char* name;
    std::vector<std::optional<std::int32_t>> readers;
    bool pasted;
  } rows[] = {
      {"the target reads it", {editor.pid}, true},
      {"another clipboard tool reads it", {editor.pid + 1}, false},
      {"another tool, then the target", {editor.pid + 1, editor.pid}, true},
      {"a reader the clipboard does not tell", {std::nullopt}, true},
  };
  board.serveRequest(editor.pid);  // the clipboard tells from now on
  for (const auto& row : rows) {
    poster.setOnPost([&](const std::vector<SyntheticKey>&) {
      for (const auto& reader : row.readers) board.serveRequest(reader);
    });
    EXPECT_EQ(service->paste(itemID, editor, false).isPasted(), row.pasted) << row.name;
  }
}

TEST_F(PasteBack, TheTarget) {
  EXPECT_EQ(service->captureTarget(), editor);
  activator.setFront(RunningAppRef{"com.morvelt.app", "Morvelt", 7});
  EXPECT_EQ(service->captureTarget(), std::nullopt);
  attributor.record(editor, 1);
  attributor.record(RunningAppRef{"com.morvelt.app", "Morvelt", 7}, 2);
  EXPECT_EQ(service->captureTarget(), editor);
  // The desktop may name this program's windows by their class: this process is never the
  // target, whatever its windows are called.
  const RunningAppRef ownWindow{"Morvelt", "Morvelt", static_cast<std::int32_t>(::getpid())};
  activator.setFront(ownWindow);
  attributor.record(ownWindow, 3);
  EXPECT_EQ(service->captureTarget(), editor);
  activator.setFront(std::nullopt);
  EXPECT_EQ(service->captureTarget(), std::nullopt);

  // A target behind another application is brought back; one with process id 0 is not.
  activator.setFront(RunningAppRef{"org.kde.konsole", "Konsole", 50});
  EXPECT_TRUE(service->paste(itemID, editor, false).isPasted());
  EXPECT_EQ(activator.requests(), std::vector<std::int32_t>{42});
  EXPECT_TRUE(service->paste(itemID, RunningAppRef{"x", "x", 0}, false).isPasted());
  EXPECT_EQ(activator.requests().size(), 1u);
  // No target but something in front: the key goes there.
  EXPECT_TRUE(service->paste(itemID, std::nullopt, false).isPasted());
}

TEST_F(PasteBack, EveryObstacleIsACopyWithOneReason) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<RunningAppRef> target;
    Reason reason;
    bool written;
  };
  const Case cases[] = {
      {"the access setting asks", [&] { board.setAccessBehavior(PasteboardAccess::ask); }, editor,
       Reason::pasteboardDenied, false},
      {"the item is gone", [&] { store->softDelete({itemID}, 1); }, editor, Reason::pasteboardWriteNotObserved, false},
      {"the clipboard swallows the write", [&] { board.setSwallowWrites(true); }, editor,
       Reason::pasteboardWriteNotObserved, false},
      {"nothing to paste into", [&] { activator.setFront(std::nullopt); }, std::nullopt, Reason::noHostApp, true},
      {"secure input with keys held",
       [&] {
         secure = true;
         flags = 0x100000;
       },
       editor, Reason::secureInput, true},
      {"no accessibility", [&] { axTrusted = false; }, editor, Reason::noAccessibility, true},
      {"no posting", [&] { canPost = false; }, editor, Reason::noPostEventAccess, true},
      {"the poster fails", [&] { poster.failWith(KeyPostingFailure::noEventSource()); }, editor,
       Reason::noPostEventAccess, true},
  };
  for (const auto& c : cases) {
    board.setAccessBehavior(PasteboardAccess::default_);
    board.setSwallowWrites(false);
    board.clearRecords();
    activator.setFront(editor);
    axTrusted = canPost = true;
    secure = false;
    flags = 0;
    poster.failWith(std::nullopt);
    itemID = store
                 ->insert(morvelt::testing::textCapture(std::string("note for ") + c.name),
                          morvelt::testing::fromApp("org.gnome.TextEditor"), morvelt::testing::kT0)
                 .id();
    board.declareText(plain, "the user's own copy");
    c.arrange();
    const PasteOutcome outcome = service->paste(itemID, c.target, false);
    EXPECT_FALSE(outcome.pasted) << c.name;
    EXPECT_EQ(outcome.reason, c.reason) << c.name;
    // From the write onwards the item stays on the clipboard, and the outcome names the key that
    // pastes it by hand; before it, the user's copy does.
    const bool replaced = board.contents().at(0).at(0).second != morvelt::testing::bytesOf("the user's own copy");
    EXPECT_EQ(replaced, c.written) << c.name;
    EXPECT_EQ(outcome.key.has_value(), c.written) << c.name;
    EXPECT_TRUE(heldReports.empty()) << c.name;
  }
}

// The desktop's own facilities: a paste needs the X server, not the accessibility bus; what
// still stops it is what the desktop says of posting and of secure input.
TEST_F(PasteBack, TheDesktopPastesWithoutTheAccessibilityBus) {
  InMemoryInputPermissions permissions;
  permissions.accessibility = false;  // no accessibility bus
  InMemorySecureInput secureInput;
  InMemoryClock clock;
  InMemoryKeyEventPoster keyboard{clock};
  PasteBackService desktop(*store, *monitor, board, poster, activator, &attributor, resolver, "com.morvelt.app",
                           PasteBackService::Facilities::system(permissions, secureInput, keyboard));
  EXPECT_EQ(desktop.paste(itemID, editor, false), PasteOutcome::pastedOutcome());
  ASSERT_EQ(poster.posted().size(), 1u);
  EXPECT_EQ(permissions.accessibilityPrompts, 0);

  secureInput.set(true);  // a password prompt in front
  EXPECT_EQ(desktop.paste(itemID, editor, false).reason, Reason::secureInput);
  secureInput.set(false);
  permissions.post = false;
  EXPECT_EQ(desktop.paste(itemID, editor, false).reason, Reason::noPostEventAccess);
  EXPECT_EQ(poster.posted().size(), 1u);
}

TEST_F(PasteBack, KeysHeldForTheWholeWait) {
  flags = 0x100000;
  EXPECT_EQ(service->paste(itemID, editor, false).reason, Reason::modifiersHeld);
  EXPECT_EQ(slept, std::chrono::milliseconds(2000));
  ASSERT_EQ(heldReports.size(), 1u);
  EXPECT_EQ(heldReports[0], (ModifierWait::Result{false, std::chrono::milliseconds(2000), {HeldModifier::cmd}}));
  EXPECT_TRUE(poster.posted().empty());
}

TEST_F(PasteBack, TextsAndCopies) {
  EXPECT_TRUE(service->paste(std::string_view{}, editor).isPasted());
  const auto write = board.writes().back();
  EXPECT_EQ(write.items,
            (std::vector<PasteboardWriteItem>{
                {{plain, {}}, {"com.morvelt.fromMorvelt", Bytes(write.marker.begin(), write.marker.end())}}}));
  EXPECT_TRUE(write.marker.starts_with("transform:"));
  EXPECT_TRUE(Uuid::parse(write.marker.substr(10)));
  EXPECT_EQ(write.marker, "transform:" + Uuid::parse(write.marker.substr(10))->uppercased());
  EXPECT_EQ(monitor->tick(false), CaptureDecision::ownWrite(write.marker));

  // Copying only writes even when pasting would be refused; a missing item is reported.
  board.setAccessBehavior(PasteboardAccess::alwaysDeny);
  EXPECT_TRUE(service->copyOnly(itemID, false));
  EXPECT_EQ(board.writes().back().marker, itemID);
  const auto missing = service->copyOnly("0190c0de-0000-7000-8000-000000000000", false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), PasteBackService::Failure::nothingToPaste("0190c0de-0000-7000-8000-000000000000"));
  EXPECT_EQ(missing.error().describe(), "nothing to paste for 0190c0de-0000-7000-8000-000000000000");
}

TEST_F(PasteBack, AnImageStaysWholeAsPlainText) {
  const auto image = store
                         ->insert(CapturedContent(ClipKind::image,
                                                  {{"public.png", 0, morvelt::testing::bytesOf("png")}}, std::nullopt),
                                  morvelt::testing::fromApp("org.gnome.Loupe"), morvelt::testing::kT0)
                         .id();
  EXPECT_TRUE(service->paste(image, editor, true).isPasted());
  EXPECT_EQ(typesOf(board.contents()[0]), (std::vector<std::string>{"public.png", "com.morvelt.fromMorvelt"}));
}

}  // namespace
}  // namespace morvelt::clip
