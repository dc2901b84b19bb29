// The X11 clipboard as a pasteboard, against a real X server (Xvfb) and xclip as the other
// client.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "Platform/Linux/Clipboard/LinuxPasteboard.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

using namespace morvelt;
using morvelt::testing::TestDesktop;

namespace {

using Clock = std::chrono::steady_clock;

std::string text(const std::optional<PasteboardBytes>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}
PasteboardBytes bytes(std::string_view s) { return {s.begin(), s.end()}; }

class LinuxPasteboardX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = TestDesktop::start({});
    ASSERT_TRUE(started) << started.error();
    desktop = std::move(started.value()).release();
  }
  static void TearDownTestSuite() {
    delete desktop;
    desktop = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(desktop, nullptr);
    linux_clipboard::LinuxPasteboard::Options options;
    options.display = desktop->display();
    board = linux_clipboard::LinuxPasteboard::open(options);
    ASSERT_NE(board, nullptr);
  }
  void TearDown() override {
    for (auto& owner : owners) morvelt::testing::terminate(owner);
    owners.clear();
    board.reset();
  }

  // xclip owns the clipboard with one target until it is ended.
  void xclipCopy(const std::string& target, const std::string& data) {
    morvelt::testing::SpawnOptions spawn;
    spawn.arguments = {"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i"};
    spawn.environment = morvelt::testing::environmentWith(desktop->environment());
    spawn.standardInput = data;
    std::string failure;
    auto started = morvelt::testing::spawn(spawn, &failure);
    ASSERT_TRUE(started) << failure;
    owners.push_back(started->record);
  }

  std::string xclipPaste(const std::string& target) {
    const auto run = morvelt::testing::runProgram("/usr/bin/xclip", {"-o", "-selection", "clipboard", "-t", target},
                                                  desktop->environment(), std::chrono::seconds(10));
    return run.output;
  }

  // Waits until the change count passes `than`.
  bool countMovesPast(std::int64_t than, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return morvelt::testing::eventually([&] { return board->changeCount() > than; }, limit,
                                        std::chrono::milliseconds(5));
  }

  // The board's items once it lists any (xclip may still be starting to serve), for about a
  // second at most.
  PasteboardItemList listedItems() {
    PasteboardItemList items;
    (void)morvelt::testing::eventually([&] { return !(items = board->items()).empty(); }, std::chrono::seconds(1),
                                       std::chrono::milliseconds(20));
    return items;
  }

  static TestDesktop* desktop;
  std::unique_ptr<linux_clipboard::LinuxPasteboard> board;
  std::vector<morvelt::testing::ProcessRecord> owners;
};

TestDesktop* LinuxPasteboardX11::desktop = nullptr;

TEST_F(LinuxPasteboardX11, ReadsAnotherClientsCopyByType) {
  struct Case {
    std::string target;
    std::string data;
    std::string type;
    std::string read;
  };
  const Case cases[] = {
      {"UTF8_STRING", "привіт", "public.utf8-plain-text", "привіт"},
      {"text/plain;charset=utf-8", "hello", "public.utf8-plain-text", "hello"},
      {"STRING", "caf\xe9", "public.plain-text", "café"},
      {"text/html", "<b>x</b>", "public.html", "<b>x</b>"},
      {"x-kde-passwordManagerHint", "secret", "org.nspasteboard.ConcealedType", "secret"},
      {"application/x-morvelt-item", "0190c0de", "com.morvelt.fromMorvelt", "0190c0de"},
  };
  for (const auto& c : cases) {
    const auto before = board->changeCount();
    xclipCopy(c.target, c.data);
    ASSERT_TRUE(countMovesPast(before)) << c.target;
    const PasteboardItemList items = listedItems();
    ASSERT_EQ(items.size(), 1u) << c.target;
    EXPECT_EQ(items[0]->types(), std::vector<std::string>{c.type}) << c.target;
    EXPECT_EQ(text(items[0]->data(c.type)), c.read) << c.target;
    EXPECT_EQ(items[0]->availableType({"public.png", c.type}), c.type) << c.target;
    EXPECT_FALSE(board->ownsSelection());
    for (auto& owner : owners) morvelt::testing::terminate(owner);
    owners.clear();
  }
}

TEST_F(LinuxPasteboardX11, AFileListIsOneItemPerAddress) {
  const auto before = board->changeCount();
  xclipCopy("text/uri-list", "# comment\r\nfile:///tmp/a%20b.txt\r\nfile:///etc/hosts\r\nhttps://example.org/\r\n");
  ASSERT_TRUE(countMovesPast(before));
  const PasteboardItemList items = listedItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->types(), std::vector<std::string>{"public.file-url"});
  EXPECT_EQ(items[2]->types(), std::vector<std::string>{"public.url"});
  EXPECT_EQ(text(items[1]->data("public.file-url")), "file:///etc/hosts");
  EXPECT_EQ(text(items[2]->data("public.url")), "https://example.org/");
}

TEST_F(LinuxPasteboardX11, OwnWritesAreServedToOtherClients) {
  const auto before = board->changeCount();
  std::string large(3'000'000, 'x');
  for (std::size_t i = 0; i < large.size(); i += 7) large[i] = static_cast<char>('a' + i % 26);
  const auto count = board->write(
      {{{"public.utf8-plain-text", bytes("привіт світ")}, {"public.html", bytes("<p>hi</p>")}},
       {{"public.png", bytes(large)}}},
      "item-1");
  EXPECT_EQ(count, before + 1);
  EXPECT_TRUE(board->ownsSelection());

  EXPECT_EQ(xclipPaste("UTF8_STRING"), "привіт світ");
  EXPECT_EQ(xclipPaste("text/html"), "<p>hi</p>");
  EXPECT_EQ(xclipPaste("application/x-morvelt-item"), "item-1");
  EXPECT_EQ(xclipPaste("image/png"), large);  // several incremental chunks
  const std::string targets = xclipPaste("TARGETS");
  for (const char* target :
       {"TARGETS", "UTF8_STRING", "text/plain", "text/html", "image/png", "application/x-morvelt-item"}) {
    EXPECT_NE(targets.find(target), std::string::npos) << target;
  }

  // The owner's own notification does not move the count again; reading its own contents
  // gives the items as written, marker included.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(board->changeCount(), count);
  const auto items = board->items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->types(),
            (std::vector<std::string>{"public.utf8-plain-text", "public.html", "com.morvelt.fromMorvelt"}));
  EXPECT_EQ(text(items[1]->data("com.morvelt.fromMorvelt")), "item-1");

  // Another client takes the clipboard: the count moves, ownership is gone.
  xclipCopy("UTF8_STRING", "theirs");
  ASSERT_TRUE(countMovesPast(count));
  EXPECT_FALSE(board->ownsSelection());
}

TEST_F(LinuxPasteboardX11, AnotherPasteboardReadsLargeDataIncrementally) {
  linux_clipboard::LinuxPasteboard::Options options;
  options.display = desktop->display();
  auto other = linux_clipboard::LinuxPasteboard::open(options);
  ASSERT_NE(other, nullptr);
  std::string large(2'000'000, 'q');
  large[1'234'567] = 'Z';
  const auto before = board->changeCount();
  other->write({{{"public.tiff", bytes(large)}}}, "m");
  ASSERT_TRUE(countMovesPast(before));
  const auto items = board->items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->types(), (std::vector<std::string>{"public.tiff", "com.morvelt.fromMorvelt"}));
  EXPECT_EQ(text(items[0]->data("public.tiff")), large);
}

// A client that takes the clipboard and answers nothing until `serve` is called; then it
// offers one UTF-8 text, or, trickling, an incremental transfer that announces `announced`
// bytes and sends a chunk of 100 every 200 ms, ending after `chunks` of them (never by default).
class RawOwner {
 public:
  explicit RawOwner(const std::string& display) : connection_(x11::X11Connection::open(display)) {}
  ~RawOwner() { disconnect(); }
  RawOwner(const RawOwner&) = delete;
  RawOwner& operator=(const RawOwner&) = delete;

  [[nodiscard]] bool broken() const { return !connection_ || connection_->broken(); }

  void takeClipboard() {
    window_ = connection_->createInputWindow(0);
    clipboard_ = connection_->atom("CLIPBOARD");
    targets_ = connection_->atom("TARGETS");
    utf8_ = connection_->atom("UTF8_STRING");
    xcb_set_selection_owner(connection_->get(), window_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(connection_->get());
  }

  // Answers the requests queued so far and every later one, from a thread of its own.
  void serve(std::string text, bool trickling = false, int chunks = -1, std::uint32_t announced = 1'000'000) {
    text_ = std::move(text);
    trickling_ = trickling;
    chunkLimit_ = chunks;
    announced_ = announced;
    thread_ = std::thread([this] {
      while (!stop_) {
        if (nextChunk_ && Clock::now() >= *nextChunk_) sendChunk();
        const auto ev = makeUniqueCPtr(xcb_poll_for_event(connection_->get()));
        if (!ev) {
          if (broken()) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        const std::uint8_t type = ev->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) {
          answer(*reinterpret_cast<xcb_selection_request_event_t*>(ev.get()));
        } else if (type == XCB_PROPERTY_NOTIFY) {
          // The reader took the last chunk: the next one comes a while later.
          auto* property = reinterpret_cast<xcb_property_notify_event_t*>(ev.get());
          if (property->window == requestor_ && property->atom == property_ && property->state == XCB_PROPERTY_DELETE) {
            nextChunk_ = Clock::now() + std::chrono::milliseconds(200);
          }
        }
      }
    });
  }

  // Chunks of the trickling transfer sent so far.
  [[nodiscard]] int chunksSent() const { return chunks_.load(); }

  void disconnect() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    connection_.reset();
  }

 private:
  void answer(const xcb_selection_request_event_t& request) {
    xcb_connection_t* c = connection_->get();
    xcb_atom_t property = request.property;
    if (request.target == targets_) {
      const xcb_atom_t offered[] = {targets_, utf8_};
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
    } else if (request.target == utf8_ && trickling_) {
      requestor_ = request.requestor;
      property_ = property;
      const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(c, requestor_, XCB_CW_EVENT_MASK, &mask);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor_, property_, connection_->atom("INCR"), 32, 1,
                          &announced_);
    } else if (request.target == utf8_) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8_, 8,
                          static_cast<std::uint32_t>(text_.size()), text_.data());
    } else {
      property = XCB_ATOM_NONE;
    }
    connection_->answerSelectionRequest(request, property);
  }

  void sendChunk() {
    nextChunk_.reset();
    const std::string chunk(chunkLimit_ >= 0 && chunks_ >= chunkLimit_ ? 0 : 100, 'x');
    xcb_change_property(connection_->get(), XCB_PROP_MODE_REPLACE, requestor_, property_, utf8_, 8,
                        static_cast<std::uint32_t>(chunk.size()), chunk.data());
    xcb_flush(connection_->get());
    ++chunks_;
  }

  std::unique_ptr<x11::X11Connection> connection_;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0;
  std::string text_;
  bool trickling_ = false;
  int chunkLimit_ = -1;
  std::uint32_t announced_ = 1'000'000;
  xcb_window_t requestor_ = 0;
  xcb_atom_t property_ = 0;
  std::optional<Clock::time_point> nextChunk_;
  std::atomic<int> chunks_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(LinuxPasteboardX11, AHangingOwnerDoesNotHangTheReader) {
  RawOwner owner(desktop->display());
  ASSERT_FALSE(owner.broken());
  const auto before = board->changeCount();
  owner.takeClipboard();
  ASSERT_TRUE(countMovesPast(before));

  // The listing gives up on the silent owner instead of hanging.
  const auto started = Clock::now();
  EXPECT_TRUE(board->items().empty());
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));

  // The owner going away is a change of its own.
  const auto count = board->changeCount();
  owner.disconnect();
  EXPECT_TRUE(countMovesPast(count));
}

// A copy in parts is read for as long as each part comes within the reply time, however long
// the whole takes (here longer than the ten seconds a transfer once had in all).
TEST_F(LinuxPasteboardX11, ACopyInPartsIsReadAsLongAsEachPartComesInTime) {
  RawOwner owner(desktop->display());
  ASSERT_FALSE(owner.broken());
  const auto before = board->changeCount();
  owner.takeClipboard();
  ASSERT_TRUE(countMovesPast(before));
  owner.serve("", true, 60);
  const auto items = listedItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(text(items[0]->data("public.utf8-plain-text")), std::string(6000, 'x'));
  EXPECT_EQ(board->lastReadFailure(), PasteboardReadFailure::none);
}

// A copy larger than the pasteboard reads gives nothing and says why: sent whole, or announced
// as a transfer in parts (which is then not read at all).
TEST_F(LinuxPasteboardX11, ACopyLargerThanThePasteboardReadsGivesNothingAndSaysWhy) {
  linux_clipboard::LinuxPasteboard::Options options;
  options.display = desktop->display();
  options.maxBytes = 1000;
  auto small = linux_clipboard::LinuxPasteboard::open(options);
  ASSERT_NE(small, nullptr);
  auto before = small->changeCount();
  xclipCopy("UTF8_STRING", std::string(5000, 'w'));
  ASSERT_TRUE(morvelt::testing::eventually([&] { return small->changeCount() > before; }));
  PasteboardItemList items;
  ASSERT_TRUE(morvelt::testing::eventually([&] { return !(items = small->items()).empty(); }));
  EXPECT_FALSE(items[0]->data("public.utf8-plain-text"));
  EXPECT_EQ(small->lastReadFailure(), PasteboardReadFailure::tooLarge);

  RawOwner owner(desktop->display());
  before = small->changeCount();
  owner.takeClipboard();
  ASSERT_TRUE(morvelt::testing::eventually([&] { return small->changeCount() > before; }));
  owner.serve("", true, -1, 1'000'000);
  ASSERT_TRUE(morvelt::testing::eventually([&] { return !(items = small->items()).empty(); }));
  const auto started = Clock::now();
  EXPECT_FALSE(items[0]->data("public.utf8-plain-text"));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(small->lastReadFailure(), PasteboardReadFailure::tooLarge);
}

// The owner of each change is described as soon as its notice names its window, and the owner
// of the contents that stood when the pasteboard opened (no notice named it) when it is asked
// for; the program's own contents have no other owner.
TEST_F(LinuxPasteboardX11, EachChangesOwnerIsDescribedFromTheWindowItsNoticeNames) {
  std::mutex mutex;
  std::vector<std::uint32_t> windows;
  linux_clipboard::LinuxPasteboard::Options options;
  options.display = desktop->display();
  options.describeOwner = [&](std::uint32_t window) -> std::optional<PasteboardOwner> {
    std::lock_guard lock(mutex);
    windows.push_back(window);
    return PasteboardOwner{4242, "org.example.Copier", "Copier " + std::to_string(windows.size())};
  };
  const auto early = board->changeCount();
  xclipCopy("UTF8_STRING", "there before the pasteboard opened");
  ASSERT_TRUE(countMovesPast(early));
  auto described = linux_clipboard::LinuxPasteboard::open(options);
  ASSERT_NE(described, nullptr);
  ASSERT_TRUE(morvelt::testing::eventually([&] { return !described->items().empty(); }));
  EXPECT_EQ(described->owner(), (PasteboardOwner{4242, "org.example.Copier", "Copier 1"}));
  for (const char* copied : {"first", "second"}) {
    const auto before = described->changeCount();
    xclipCopy("UTF8_STRING", copied);
    ASSERT_TRUE(morvelt::testing::eventually([&] { return described->changeCount() > before; }));
    ASSERT_TRUE(morvelt::testing::eventually([&] { return !described->items().empty(); }));
    const auto owner = described->owner();
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->applicationID, "org.example.Copier");
    std::lock_guard lock(mutex);
    EXPECT_EQ(owner->name, "Copier " + std::to_string(windows.size()));
    EXPECT_NE(windows.back(), 0u);
  }
  described->write({{{"public.utf8-plain-text", bytes("ours")}}}, "item-1");
  (void)described->items();
  EXPECT_EQ(described->owner(), std::nullopt);
}

TEST_F(LinuxPasteboardX11, AnOwnerThatAnswersLateIsListedOnALaterRead) {
  RawOwner owner(desktop->display());
  ASSERT_FALSE(owner.broken());
  const auto before = board->changeCount();
  owner.takeClipboard();
  ASSERT_TRUE(countMovesPast(before));
  const auto count = board->changeCount();
  ASSERT_TRUE(board->items().empty());  // busy: its TARGETS reply does not come in time

  // Still the same change, but the owner answers now: the copy is not lost.
  owner.serve("late but here");
  const auto items = board->items();
  EXPECT_EQ(board->changeCount(), count);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->types(), std::vector<std::string>{"public.utf8-plain-text"});
  EXPECT_EQ(text(items[0]->data("public.utf8-plain-text")), "late but here");
}

// A reader of the clipboard hears of every new owner at once, its own writes included, and of
// an owner that went and left the clipboard empty, until it stops listening.
TEST_F(LinuxPasteboardX11, ObserversHearOfEveryNewOwner) {
  EXPECT_TRUE(board->givesNotices());
  std::mutex mutex;
  std::vector<PasteboardChange> heard;
  auto heardOf = [&](std::int64_t count, bool empty = false) {
    std::lock_guard lock(mutex);
    return std::find(heard.begin(), heard.end(), PasteboardChange{count, empty}) != heard.end();
  };
  auto listening = board->observeChanges([&](const PasteboardChange& change) {
    std::lock_guard lock(mutex);
    heard.push_back(change);
  });
  ASSERT_TRUE(listening.active());

  auto before = board->changeCount();
  xclipCopy("UTF8_STRING", "another client's copy");
  ASSERT_TRUE(countMovesPast(before));
  const auto theirs = board->changeCount();
  EXPECT_TRUE(morvelt::testing::eventually([&] { return heardOf(theirs); }));
  // Its owner goes: the clipboard is empty, and the notice says so.
  morvelt::testing::terminate(owners.back());
  owners.pop_back();
  ASSERT_TRUE(countMovesPast(theirs));
  const auto left = board->changeCount();
  EXPECT_TRUE(morvelt::testing::eventually([&] { return heardOf(left, true); }));
  const auto ours = board->write({{{"public.utf8-plain-text", bytes("ours")}}}, "item-2");
  EXPECT_TRUE(heardOf(ours));

  listening.reset();
  before = board->changeCount();
  xclipCopy("UTF8_STRING", "not heard of");
  ASSERT_TRUE(countMovesPast(before));
  EXPECT_FALSE(heardOf(board->changeCount()));
}

// An owner that keeps trickling an incremental transfer does not hold the reader once another
// client has taken the clipboard: the transfer is dropped and the new copy can be read.
TEST_F(LinuxPasteboardX11, ATransferStopsWhenItsOwnerLosesTheClipboard) {
  RawOwner owner(desktop->display());
  ASSERT_FALSE(owner.broken());
  auto before = board->changeCount();
  owner.takeClipboard();
  ASSERT_TRUE(countMovesPast(before));
  owner.serve("", true);
  const auto items = listedItems();
  ASSERT_EQ(items.size(), 1u);
  auto reading = std::async(std::launch::async, [&] { return items[0]->data("public.utf8-plain-text"); });
  ASSERT_TRUE(morvelt::testing::eventually([&] { return owner.chunksSent() >= 2; }));

  before = board->changeCount();
  xclipCopy("UTF8_STRING", "the next copy");
  ASSERT_TRUE(countMovesPast(before));
  // A transfer goes on while its parts come; this one ends as soon as its owner is replaced.
  ASSERT_EQ(reading.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_FALSE(reading.get());
  const auto next = listedItems();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(text(next[0]->data("public.utf8-plain-text")), "the next copy");
}

// Without XFixes (Debian's Xvfb cannot run without it, so the pasteboard is told to do without)
// nothing announces an owner: the pasteboard gives no notices and finds new owners (and the
// same owner's newer copies, by their TIMESTAMP) when the count is read.
TEST_F(LinuxPasteboardX11, WithoutNoticesNewOwnersAreFoundWhenTheCountIsRead) {
  linux_clipboard::LinuxPasteboard::Options options;
  options.display = desktop->display();
  auto other = linux_clipboard::LinuxPasteboard::open(options);
  options.changeNotices = false;
  board = linux_clipboard::LinuxPasteboard::open(options);
  ASSERT_NE(board, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(board->givesNotices());
  EXPECT_FALSE(board->observeChanges([](const PasteboardChange&) {}).active());

  auto readsAs = [&](const std::string& expected) {
    return morvelt::testing::eventually(
        [&] {
          const auto items = board->items();
          return items.size() == 1 && text(items[0]->data("public.utf8-plain-text")) == expected;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(20));
  };

  auto count = board->changeCount();
  xclipCopy("UTF8_STRING", "from xclip");
  ASSERT_TRUE(morvelt::testing::eventually([&] { return board->changeCount() > count; }));
  EXPECT_TRUE(readsAs("from xclip"));

  // Another client copies twice from the same window: its stamps tell the copies apart.
  count = board->changeCount();
  // (An owner slow to tell its stamp, as on a busy machine, is asked again at the next reading.)
  const auto countBecomes = [&](std::int64_t expected) {
    return morvelt::testing::eventually([&] { return board->changeCount() == expected; });
  };
  other->write({{{"public.utf8-plain-text", bytes("first from the same window")}}}, "a");
  EXPECT_TRUE(countBecomes(count + 1)) << board->changeCount();
  EXPECT_TRUE(readsAs("first from the same window"));
  // Two copies in one tick of the server's clock share a stamp, and nothing tells them apart; a
  // server kept busy (the readings above) lets its clock stand still until it is idle a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  other->write({{{"public.utf8-plain-text", bytes("second from the same window")}}}, "b");
  EXPECT_TRUE(countBecomes(count + 2)) << board->changeCount();
  EXPECT_TRUE(readsAs("second from the same window"));
  EXPECT_EQ(board->changeCount(), count + 2);  // reading again finds nothing new

  // Its own writes move the count once.
  const auto own = board->write({{{"public.utf8-plain-text", bytes("ours")}}}, "c");
  EXPECT_EQ(own, count + 3);
  EXPECT_EQ(board->changeCount(), own);
}

}  // namespace
