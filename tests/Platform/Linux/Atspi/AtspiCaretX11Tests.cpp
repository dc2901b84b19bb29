// The caret over AT-SPI on a headless desktop with a Qt window: the reader finds the caret's
// rectangle in a focused line edit and never reads a password field; the events of the window
// arrive by name and stop when the watch goes; a frozen window holds a reader up once.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Linux/Atspi/AtspiCaretEvents.h"
#include "Platform/Linux/Atspi/AtspiCaretReader.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "support/Eventually.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::atspi {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::TestDesktop;
using testing::TestDesktopOptions;
using testing::TestWindowProcess;

// Shared edges count as inside, so a rectangle lies inside itself.
bool inside(const AXRect& inner, const AXRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Gives each test its own desktop, a window with a plain and a password field, and a bus
// connection. A fatal failure in SetUp skips the test's body but TearDown still runs, so the
// members may be null there.
class AtspiCaretX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    TestDesktopOptions options;
    options.layouts = {"us"};
    options.windowManager = true;
    options.accessibility = true;
    options.exportEnvironment = true;
    auto started = TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
    auto window = TestWindowProcess::start(desktop_->environment(), {"plain", "secret=password"});
    ASSERT_TRUE(window) << window.error();
    window_ = std::move(window.value());
    bus_ = AtspiBus::connect();
    ASSERT_TRUE(bus_);
  }
  void TearDown() override {
    // A test that stops early can leave the window frozen, and a stopped process does not act on
    // an ordinary request to end until it is continued. For a running process the signal changes
    // nothing.
    if (window_) kill(window_->pid(), SIGCONT);
    // The window and the bus go before the desktop they run on, which is released with the
    // fixture.
    window_.reset();
    bus_.reset();
  }

  std::unique_ptr<TestDesktop> desktop_;
  std::unique_ptr<TestWindowProcess> window_;
  std::shared_ptr<AtspiBus> bus_;
};

TEST_F(AtspiCaretX11, FindsTheCaretOfAFocusedLineEditAndNeverReadsAPasswordField) {
  auto watcher = AtspiFocusWatcher::start(bus_);
  ASSERT_TRUE(watcher);
  AtspiCaretReader reader({bus_, watcher, {}});
  const std::int32_t pid = window_->pid();
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "5", "hello"}).exitStatus, 0);
  // The exit status of xdotool tells that the keys were sent, not that they arrived, so the
  // window's own report is awaited.
  ASSERT_TRUE(window_->waitForText("plain", "hello", 10s));

  // Accessibility data can lag behind the window, hence the polling. After the five letters of
  // "hello" the caret stands at 5 with nothing selected.
  ASSERT_TRUE(eventually([&] {
    auto r = reader.selectedRange(pid);
    return r && r.value() == CaretRange{5, 0};
  }));
  auto field = reader.focusedElementFrame(pid);
  ASSERT_TRUE(field) << static_cast<int>(field.error());
  auto window = reader.focusedWindowFrame(pid);
  ASSERT_TRUE(window) << static_cast<int>(window.error());
  EXPECT_TRUE(inside(field.value(), window.value()));

  // The characters before the caret lie in the field, each to the right of the one before.
  auto first = reader.boundsForRange(pid, 0, 1);
  // Characters 0 and 4 are the "h" and the "o" of "hello", so their left edges must differ in that
  // order.
  auto last = reader.boundsForRange(pid, 4, 1);
  ASSERT_TRUE(first) << static_cast<int>(first.error());
  ASSERT_TRUE(last) << static_cast<int>(last.error());
  ASSERT_FALSE(last.value().isEmpty());
  EXPECT_TRUE(inside(last.value(), field.value()));
  EXPECT_GT(last.value().x, first.value().x);
  auto line = reader.lineBounds(pid);
  ASSERT_TRUE(line) << static_cast<int>(line.error());
  EXPECT_TRUE(inside(last.value(), line.value()));
  // After the last character there is no character: the locator then measures the one before.
  auto end = reader.boundsForRange(pid, 5, 1);
  // Toolkits may answer with an error or with an empty rectangle; either tells the caller that
  // there is nothing to measure.
  EXPECT_TRUE(!end || end.value().isEmpty());

  // Moving the caret moves the rectangle.
  ASSERT_EQ(desktop_->xdotool({"key", "Home"}).exitStatus, 0);
  ASSERT_TRUE(eventually([&] {
    auto r = reader.selectedRange(pid);
    return r && r.value() == CaretRange{0, 0};
  }));
  auto atStart = reader.boundsForRange(pid, 0, 1);
  ASSERT_TRUE(atStart);
  // Character 0 has not moved, so its rectangle must equal the one measured before. What changed
  // is the caret's range, now 0.
  EXPECT_EQ(atStart.value(), first.value());

  // The password field: its element's frame, but nothing of its text, not even the caret.
  ASSERT_EQ(desktop_->xdotool({"key", "Tab"}).exitStatus, 0);
  ASSERT_TRUE(window_->waitForFocus("secret", 10s));
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "5", "hunter2"}).exitStatus, 0);
  // The comma runs poll first, so that text is compared after the window's latest report has been
  // taken in.
  ASSERT_TRUE(eventually([&] { return window_->poll(), window_->text("secret") == "hunter2"; }));
  // Waits until the reader sees the new field. Without this the refusals below could be asked of
  // the plain field, whose text is readable.
  ASSERT_TRUE(eventually([&] {
    auto f = reader.focusedElementFrame(pid);
    return f && f.value() != field.value();
  }));
  // The element was reached, as its frame shows, so the error is attributeUnsupported and not the
  // cannotComplete of a process that gives no answer.
  EXPECT_EQ(reader.selectedRange(pid).error(), AXError::attributeUnsupported);
  EXPECT_EQ(reader.boundsForRange(pid, 0, 1).error(), AXError::attributeUnsupported);
  // Offset 6 is the last of the seven characters typed, the one just before the caret.
  EXPECT_EQ(reader.boundsForRange(pid, 6, 1).error(), AXError::attributeUnsupported);
  EXPECT_EQ(reader.lineBounds(pid).error(), AXError::attributeUnsupported);
}

TEST_F(AtspiCaretX11, AProcessWithoutAnAccessibleFocusHasNoCaret) {
  // The reader also works with no focus watcher: the test with the frozen window gets its first
  // range that way.
  AtspiCaretReader reader({bus_, nullptr, {}});
  const std::int32_t nobody = 999999;
  EXPECT_EQ(reader.selectedRange(nobody).error(), AXError::cannotComplete);
  EXPECT_EQ(reader.focusedElementFrame(nobody).error(), AXError::cannotComplete);
  EXPECT_FALSE(reader.focusedWindowFrame(nobody));
}

TEST_F(AtspiCaretX11, AFrozenWindowHoldsTheReaderUpOnceForAtMostItsTimeOut) {
  AtspiCaretReader reader({bus_, nullptr, {}});
  const std::int32_t pid = window_->pid();
  // A successful read first shows that the later failure comes from the freeze and not from a
  // window that was still starting.
  ASSERT_TRUE(eventually([&] { return reader.selectedRange(pid).ok(); }));
  // A process cannot catch or ignore SIGSTOP. It stays connected to the bus but answers nothing,
  // so a call to it can end only by its time-out.
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  auto start = std::chrono::steady_clock::now();
  const auto frozen = reader.selectedRange(pid);
  const auto first = std::chrono::steady_clock::now() - start;
  start = std::chrono::steady_clock::now();
  // A different question on purpose: the pause after a time-out has to cover the other reads too,
  // not just the one that timed out.
  const auto again = reader.focusedElementFrame(pid);
  const auto second = std::chrono::steady_clock::now() - start;
  // The window is continued before the first assertion that could end the test.
  kill(pid, SIGCONT);
  ASSERT_FALSE(frozen);
  EXPECT_EQ(frozen.error(), AXError::cannotComplete);
  EXPECT_LT(first, 400ms);
  ASSERT_FALSE(again);
  EXPECT_LT(second, 20ms) << "left alone after its time-out";
  // After the pause it is asked again.
  std::this_thread::sleep_for(AtspiCaretReader::unresponsivePause);
  EXPECT_TRUE(eventually([&] { return reader.selectedRange(pid).ok(); }));
}

TEST_F(AtspiCaretX11, EventsOfTheWatchedWindowArriveByNameUntilTheWatchGoes) {
  auto events = AtspiCaretEvents::start(bus_);
  ASSERT_TRUE(events);
  // The callback may run on another thread than the test's, so each access to the list takes this
  // lock.
  std::mutex mutex;
  std::vector<std::string> seen;
  auto has = [&](const std::string& name) {
    std::lock_guard lock(mutex);
    return std::find(seen.begin(), seen.end(), name) != seen.end();
  };
  // The watch lasts as long as the returned handle is kept, so it is held in a variable and reset
  // further down.
  auto watch = events->watch(window_->pid(), [&](std::string_view name, std::int32_t) {
    std::lock_guard lock(mutex);
    seen.emplace_back(name);
  });
  // The toolkit learns of the new interest from the registry; type until events come.
  ASSERT_TRUE(eventually(
      [&] {
        // Letters typed before the toolkit starts to send events bring none, so each attempt types
        // another one. How many end up in the field is therefore unknown.
        desktop_->xdotool({"type", "--delay", "5", "a"});
        return has("object:text-caret-moved");
      },
      15s, 200ms));
  EXPECT_TRUE(has("object:text-changed:insert"));
  ASSERT_EQ(desktop_->xdotool({"key", "Tab"}).exitStatus, 0);
  EXPECT_TRUE(eventually([&] { return has("object:state-changed:focused"); }));

  // The watch ends before the list is cleared. The other way round, an event arriving in between
  // would be counted as one that came after the end.
  watch.reset();
  {
    std::lock_guard lock(mutex);
    seen.clear();
  }
  ASSERT_EQ(desktop_->xdotool({"key", "shift+Tab"}).exitStatus, 0);
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "5", "bcd"}).exitStatus, 0);
  ASSERT_TRUE(eventually([&] {
    window_->poll();
    const auto text = window_->text("plain");
    // Just the tail is compared, because the number of earlier letters varies. The size check
    // comes first since size() - 3 would wrap round for a shorter text and make substr throw.
    return text.size() >= 3 && text.substr(text.size() - 3) == "bcd";
  }));
  // The text being in the window does not prove that its events have been delivered, so late ones
  // get time to show up.
  std::this_thread::sleep_for(300ms);
  std::lock_guard lock(mutex);
  EXPECT_TRUE(seen.empty()) << seen.front();
}

TEST(AtspiCaretEvents, NamesTheEventsItHandsOn) {
  // Needs no desktop, as the name follows from the signal's parts alone. An empty name marks an
  // event that is not handed on: gaining focus (detail 1) has a name, losing it (0) has none. A
  // suffix after the kind of change is dropped, so "delete:system" becomes "delete".
  const std::tuple<std::string_view, std::string_view, std::string_view, int, std::string_view> rows[] = {
      {"org.a11y.atspi.Event.Object", "TextCaretMoved", "", 3, "object:text-caret-moved"},
      {"org.a11y.atspi.Event.Object", "TextSelectionChanged", "", 0, "object:text-selection-changed"},
      {"org.a11y.atspi.Event.Object", "TextChanged", "insert", 0, "object:text-changed:insert"},
      {"org.a11y.atspi.Event.Object", "TextChanged", "delete:system", 0, "object:text-changed:delete"},
      {"org.a11y.atspi.Event.Object", "StateChanged", "focused", 1, "object:state-changed:focused"},
      {"org.a11y.atspi.Event.Object", "StateChanged", "focused", 0, ""},
      {"org.a11y.atspi.Event.Object", "StateChanged", "showing", 1, ""},
      {"org.a11y.atspi.Event.Object", "BoundsChanged", "", 0, "object:bounds-changed"},
      {"org.a11y.atspi.Event.Object", "PropertyChange", "accessible-name", 0, ""},
      {"org.a11y.atspi.Event.Window", "Activate", "", 0, "window:activate"},
      {"org.a11y.atspi.Event.Window", "Deactivate", "", 0, "window:deactivate"},
      {"org.a11y.atspi.Event.Window", "Minimize", "", 0, ""},
  };
  for (const auto& [interface, member, detail, detail1, name] : rows) {
    EXPECT_EQ(AtspiCaretEvents::eventName(interface, member, detail, detail1), name) << member << " " << detail;
  }
}

}  // namespace
}  // namespace morvelt::atspi
