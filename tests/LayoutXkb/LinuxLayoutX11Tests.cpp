// The Linux layout source and layout notifications against a real X server (Xvfb).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>

#include "LayoutCore/KeyLayoutDecoder.h"
#include "LayoutCore/LayoutChangeObserver.h"
#include "LayoutXkb/LinuxLayoutSource.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "LayoutXkb/XkbLayoutNotificationCenter.h"
#include "Platform/Linux/X11/XcbKeyboard.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

using namespace morvelt;
using namespace morvelt::keyboard;
using namespace morvelt::xkb;
using morvelt::testing::TestDesktop;

namespace {

constexpr const char* kUS = "com.apple.keylayout.US";
constexpr const char* kUkrainianPC = "com.apple.keylayout.Ukrainian-PC";
constexpr const char* kRussianWin = "com.apple.keylayout.RussianWin";

// Gives null when the desktop does not start, so each test asserts the pointer before using it.
// The tests also make it their first local, which means it is destroyed after the sources and
// connections that talk to its server.
std::unique_ptr<TestDesktop> desktopWithUsUaRu() {
  auto started = TestDesktop::start(morvelt::testing::TestDesktopOptions::threeLanguageKeyboard());
  EXPECT_TRUE(started) << started.error();
  return started ? std::move(started.value()) : nullptr;
}

// The assertion leaves this helper only, not the test that called it. After a failed setxkbmap the
// test goes on to its next wait, which may then run to its time limit.
void setLayouts(const TestDesktop& desktop, const std::vector<std::string>& arguments) {
  const auto run = morvelt::testing::runProgram("/usr/bin/setxkbmap", arguments, desktop.environment());
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
}

// Waits for a reported snapshot that satisfies a condition.
struct Reports {
  // Guards seen, which the callback appends to while the test is waiting or reading.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<layout::LayoutSnapshot> seen;

  // The lambda holds a bare pointer to this object, so the object must outlive the observer's
  // calls. The test declares it before the observer for that reason.
  layout::LayoutChangeObserver::OnChange callback() {
    return [this](const layout::LayoutSnapshot& s) {
      std::lock_guard lock(mutex);
      seen.push_back(s);
      changed.notify_all();
    };
  }
  // Looks through all snapshots since the start, so one reported before the call is not missed.
  // The price is that a condition must rule out earlier states too, or an old snapshot satisfies
  // it at once. After ten seconds without a match the result is empty.
  std::optional<layout::LayoutSnapshot> waitFor(const std::function<bool(const layout::LayoutSnapshot&)>& wanted) {
    std::unique_lock lock(mutex);
    std::optional<layout::LayoutSnapshot> found;
    changed.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const auto& s : seen) {
        // There is no break, so a later match replaces an earlier one and the newest fitting
        // snapshot is returned.
        if (wanted(s)) found = s;
      }
      return found.has_value();
    });
    return found;
  }
};

// Writes the root window's rules names, as the X server does when a keyboard is added.
void writeRulesNames(x11::XcbKeyboard& keyboard, std::string_view value) {
  // Format 8 makes the length a count of bytes, and a string_view passes the NUL separators
  // through.
  const auto cookie = xcb_change_property_checked(keyboard.connection(), XCB_PROP_MODE_REPLACE, keyboard.root(),
                                                  keyboard.rulesNamesAtom(), XCB_ATOM_STRING, 8,
                                                  static_cast<std::uint32_t>(value.size()), value.data());
  // Checking the request waits until the server has dealt with it, so the new value is in place
  // when the helper returns. Null means success; an error is a malloc'ed block, which the owning
  // pointer takes.
  EXPECT_FALSE(makeUniqueCPtr(xcb_request_check(keyboard.connection(), cookie)));
}

// Key 50 with Shift tells apart two variants that share one identifier: "~" in ua(winkeys), U+02BC
// in plain ua. A snapshot without the Ukrainian table gives an empty string.
std::string shiftedBackquote(const layout::LayoutSnapshot& s) {
  const layout::LayoutTable* ua = s.table(kUkrainianPC);
  return ua ? std::string(ua->character({50, 2}).value_or("")) : "";
}

}  // namespace

TEST(LinuxLayoutSourceX11, ServerGroupsAreTheInstalledLayouts) {
  const auto desktop = desktopWithUsUaRu();
  ASSERT_TRUE(desktop);
  // The keyboard file does not exist, so these three layouts can come only from the server.
  LinuxLayoutSource source({.display = desktop->display(), .keyboardConfiguration = "/nonexistent"});
  ASSERT_TRUE(source.readsDisplay());

  const auto layouts = source.installedKeyboardLayouts();
  ASSERT_EQ(layouts.size(), 3u);
  const char* ids[] = {kUS, kUkrainianPC, kRussianWin};
  const char* layoutTexts[] = {"us", "ua(winkeys)", "ru"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(layouts[i].sourceID, ids[i]);
    EXPECT_TRUE(layouts[i].isEnabled);
    const auto table = layout::KeyLayoutDecoder::decode(layouts[i].keyLayoutData, ids[i], isoKeyboardType);
    ASSERT_TRUE(table.ok());
    // Called without a model, decodeLayout builds a table for the ISO keyboard type, which is why
    // the bytes are decoded with that type above.
    EXPECT_EQ(*table, *decodeLayout(*XkbLayoutName::parse(layoutTexts[i]), ids[i])) << ids[i];
  }
  EXPECT_EQ(layouts[1].localizedName, "Ukrainian (Windows)");
  EXPECT_EQ(source.currentKeyboardType(), isoKeyboardType);

  // The current group is the current input source.
  const auto keyboard = x11::XcbKeyboard::connect(desktop->display());
  ASSERT_TRUE(keyboard);
  EXPECT_EQ(source.currentKeyboardLayoutSourceID(), kUS);
  // Groups count from zero. Starting at 1 makes the first step a real change from us, and ending
  // at 0 checks the way back as well.
  for (std::uint32_t group : {1u, 2u, 0u}) {
    ASSERT_TRUE(keyboard->lockGroup(group));
    EXPECT_EQ(source.currentKeyboardLayoutSourceID(), ids[group]) << group;
  }
}

TEST(LinuxLayoutSourceX11, TheKeymapOutweighsRewrittenRulesNames) {
  using namespace std::string_view_literals;
  const auto desktop = desktopWithUsUaRu();
  ASSERT_TRUE(desktop);
  LinuxLayoutSource source({.display = desktop->display(), .keyboardConfiguration = "/nonexistent"});
  const auto keyboard = x11::XcbKeyboard::connect(desktop->display());
  ASSERT_TRUE(keyboard);
  const std::vector<std::string> ids{kUS, kUkrainianPC, kRussianWin};
  // Asks the source afresh on each call, so the check after the write cannot pass on an old list.
  const auto installedIDs = [&] {
    std::vector<std::string> found;
    for (const auto& layout : source.installedKeyboardLayouts()) found.push_back(layout.sourceID);
    return found;
  };
  ASSERT_EQ(installedIDs(), ids);

  // The keymap keeps its three groups.
  writeRulesNames(*keyboard, "evdev\0pc105\0us\0\0\0"sv);
  // Shows that the write arrived: the configuration now names one layout while the keymap still
  // has three groups.
  ASSERT_EQ(source.configuration().layouts.size(), 1u);
  // Group 2 lies past the end of the rewritten one-entry list, so its identifier has to come from
  // the keymap.
  ASSERT_TRUE(keyboard->lockGroup(2));
  EXPECT_EQ(source.currentKeyboardLayoutSourceID(), kRussianWin);
  EXPECT_EQ(installedIDs(), ids);
  ASSERT_TRUE(keyboard->lockGroup(1));
  EXPECT_EQ(source.currentKeyboardLayoutSourceID(), kUkrainianPC);
}

TEST(LinuxLayoutChangesX11, ObserverFollowsGroupAndKeymapChanges) {
  const auto desktop = desktopWithUsUaRu();
  ASSERT_TRUE(desktop);
  auto source = std::make_shared<LinuxLayoutSource>(LinuxLayoutSource::Options{desktop->display(), "/nonexistent"});
  auto catalog = std::make_shared<layout::LayoutCatalog>(source);
  // Built before the observer starts, as the baseline for the reports that follow.
  const layout::LayoutSnapshot first = catalog->rebuild();
  ASSERT_EQ(first.candidates.size(), 3u);
  auto center = std::make_shared<XkbLayoutNotificationCenter>(desktop->display());
  ASSERT_TRUE(center->watching());
  Reports reports;
  auto observer = layout::LayoutChangeObserver::create(catalog, center, layout::LayoutChangeObserver::Names::carbon(),
                                                       reports.callback());
  observer->start();

  // A layout switch: the active layout only.
  const auto keyboard = x11::XcbKeyboard::connect(desktop->display());
  ASSERT_TRUE(keyboard && keyboard->lockGroup(1));
  const auto switched = reports.waitFor([](const auto& s) { return s.activeID == kUkrainianPC; });
  ASSERT_TRUE(switched);
  // Switching the group moves activeID alone; the tables must equal those of the first snapshot.
  EXPECT_EQ(switched->tables, first.tables);

  // A new configuration: Russian gone, Ukrainian without the Windows variant.
  setLayouts(*desktop, {"-layout", "us,ua", "-variant", ","});
  // Until now each keymap had Russian in it, so its absence singles out the new configuration. The
  // "," passed as variant means two empty ones, which clears winkeys.
  const auto reconfigured = reports.waitFor([](const auto& s) { return !s.table(kRussianWin); });
  ASSERT_TRUE(reconfigured);
  EXPECT_EQ(reconfigured->tables.size(), 2u);
  EXPECT_EQ(shiftedBackquote(*reconfigured), "\u02BC");

  // The same identifiers with another key map: still a change the correctors must see.
  setLayouts(*desktop, {"-layout", "us,ua", "-variant", ",winkeys"});
  // The tilde alone would not do: the first keymap was ua(winkeys) too, so an old snapshot would
  // match. Requiring Russian to be gone leaves only the state after the second setxkbmap.
  const auto edited =
      reports.waitFor([](const auto& s) { return !s.table(kRussianWin) && shiftedBackquote(s) == "~"; });
  ASSERT_TRUE(edited);
  EXPECT_GT(edited->generation, reconfigured->generation);

  // A keymap loaded by hand (xkbcomp) leaves the rules names as they were: the keymap counts.
  const auto loaded = morvelt::testing::runProgram(
      "/bin/sh", {"-c", "setxkbmap -layout us,ru -print | xkbcomp -w 0 - \"$DISPLAY\""}, desktop->environment());
  // With -print, setxkbmap writes a description and leaves the server alone; xkbcomp does the
  // loading. It is last in the pipe, so the shell's exit status is its own.
  ASSERT_EQ(loaded.exitStatus, 0) << loaded.errors;
  EXPECT_TRUE(reports.waitFor([](const auto& s) { return s.table(kRussianWin) && !s.table(kUkrainianPC); }));
  observer->stop();

  // The generation must rise strictly from one report to the next, so that a reader can tell a
  // newer snapshot from an older one even when the identifiers are equal.
  std::lock_guard lock(reports.mutex);
  for (std::size_t i = 1; i < reports.seen.size(); ++i) {
    EXPECT_GT(reports.seen[i].generation, reports.seen[i - 1].generation);
  }
}
