// Global chords as key grabs on a headless desktop: pressed with xdotool and XTest, in every
// combination of modifiers, under the Ukrainian group, against another client's grab, across a
// keymap reload, with the server slow to let go; and the modifier state the chord release waits
// on.

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/Desktop/LinuxHotkeyRegistrar.h"
#include "Platform/Linux/Desktop/LinuxModifierState.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbKeyboard.h"
#include "support/Eventually.h"
#include "support/HoldingXRelay.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;
using testing::TestDesktop;
using testing::TestDesktopOptions;

constexpr std::uint32_t kCommand = 0x100;
constexpr std::uint32_t kShift = 0x200;
constexpr std::uint32_t kOption = 0x800;
constexpr std::uint32_t kControl = 0x1000;

constexpr std::uint16_t kK = 40;
constexpr std::uint16_t kV = 9;
constexpr std::uint16_t kT = 17;
constexpr std::uint16_t kL = 37;
constexpr std::uint16_t kSpace = 49;

// X keycodes of the keys the tests press themselves.
constexpr xcb_keycode_t kControlL = 37;
constexpr xcb_keycode_t kAltL = 64;
constexpr xcb_keycode_t kKeyK = 45;

class HotkeysX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = TestDesktop::start(TestDesktopOptions::threeLanguageKeyboard());
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value()).release();
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(desktop_, nullptr);
    registrar_ = std::make_unique<LinuxHotkeyRegistrar>(
        LinuxHotkeyRegistrar::Options{desktop_->display(), [this](std::function<void()> task) { loop_.post(task); }});
    ASSERT_TRUE(registrar_->connected());
    registrar_->setPressHandler([this](std::uint32_t id) { fired_.push_back(id); });
  }

  // Runs the main loop until `count` presses have arrived (or a while has passed).
  bool firedCount(std::size_t count, std::chrono::milliseconds timeout = 3s) {
    return loop_.runUntil([&] { return fired_.size() >= count; }, timeout);
  }
  // Runs the main loop for a moment, so that a press that should not fire has had its chance.
  void settle() {
    (void)loop_.runUntil([] { return false; }, 300ms);
  }

  static testing::ProgramRun xdotool(std::initializer_list<std::string> arguments) {
    return desktop_->xdotool(std::vector<std::string>(arguments));
  }

  static TestDesktop* desktop_;
  InMemoryMainLoop loop_;
  std::unique_ptr<LinuxHotkeyRegistrar> registrar_;
  std::vector<std::uint32_t> fired_;
};

TestDesktop* HotkeysX11::desktop_ = nullptr;

TEST_F(HotkeysX11, EveryModifierCombinationFiresAsLinuxNamesIt) {
  struct Row {
    std::uint16_t keyCode;
    std::uint32_t modifiers;
    const char* pressed;  // as xdotool names it
  };
  const Row rows[] = {
      {kK, kControl | kOption, "ctrl+alt+k"},  {kV, kShift | kCommand, "shift+super+v"},
      {kT, kControl | kShift, "ctrl+shift+t"}, {kL, kOption | kCommand, "alt+super+l"},
      {kSpace, kCommand, "super+space"},       {kK, kControl | kOption | kShift | kCommand, "ctrl+alt+shift+super+k"},
  };
  std::uint32_t id = 1;
  for (const Row& row : rows) {
    auto token = registrar_->registerHotkey(row.keyCode, row.modifiers, id);
    ASSERT_TRUE(token) << row.pressed << " status " << token.error().status;
    fired_.clear();
    ASSERT_EQ(xdotool({"key", row.pressed}).exitStatus, 0);
    ASSERT_TRUE(firedCount(1)) << row.pressed;
    EXPECT_EQ(fired_, std::vector<std::uint32_t>{id}) << row.pressed;
    // Another combination of the same key is another chord.
    fired_.clear();
    ASSERT_EQ(xdotool({"key", "ctrl+k"}).exitStatus, 0);
    settle();
    EXPECT_TRUE(fired_.empty()) << row.pressed;
    registrar_->unregister(token.value());
    ++id;
  }
}

TEST_F(HotkeysX11, CapsLockAndNumLockDoNotStopAChord) {
  auto token = registrar_->registerHotkey(kK, kControl | kOption, 1);
  ASSERT_TRUE(token);
  for (const char* lock : {"Caps_Lock", "Num_Lock", "Caps_Lock"}) {  // Caps, Caps+Num, Num
    ASSERT_EQ(xdotool({"key", lock}).exitStatus, 0);
    fired_.clear();
    ASSERT_EQ(xdotool({"key", "ctrl+alt+k"}).exitStatus, 0);
    EXPECT_TRUE(firedCount(1)) << "after " << lock;
  }
  ASSERT_EQ(xdotool({"key", "Num_Lock"}).exitStatus, 0);
  registrar_->unregister(token.value());
}

TEST_F(HotkeysX11, AChordFiresByKeyPositionUnderTheUkrainianGroup) {
  auto token = registrar_->registerHotkey(kK, kControl | kOption, 3);
  ASSERT_TRUE(token);
  auto keyboard = x11::XcbKeyboard::connect(desktop_->display());
  ASSERT_TRUE(keyboard);
  ASSERT_TRUE(keyboard->lockGroup(1));
  ASSERT_TRUE(testing::eventually([&] { return keyboard->currentGroup() == 1u; }, 2s));
  // The key that types "л" in this group, pressed by its keycode: xdotool would switch groups.
  xcb_connection_t* c = keyboard->connection();
  for (const auto& [keycode, press] : std::initializer_list<std::pair<xcb_keycode_t, bool>>{
           {kControlL, true}, {kAltL, true}, {kKeyK, true}, {kKeyK, false}, {kAltL, false}, {kControlL, false}}) {
    xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  xcb_flush(c);
  EXPECT_TRUE(firedCount(1));
  EXPECT_EQ(keyboard->currentGroup(), 1u);
  EXPECT_EQ(fired_, std::vector<std::uint32_t>{3});
  ASSERT_TRUE(keyboard->lockGroup(0));
  registrar_->unregister(token.value());
}

TEST_F(HotkeysX11, AChordAnotherClientGrabbedIsAlreadyInUse) {
  // Another X client holds Ctrl+Alt+J before we ask for it.
  auto other = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(other);
  const auto j = keyboard::rawValue(*keyboard::xKeycode(38));
  const auto grab = xcb_grab_key_checked(other->get(), 1, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                         static_cast<xcb_keycode_t>(j), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  ASSERT_FALSE(makeUniqueCPtr(xcb_request_check(other->get(), grab)));

  EXPECT_EQ(registrar_->probe(38, kControl | kOption), CarbonFailure::alreadyInUse);
  auto refused = registrar_->registerHotkey(38, kControl | kOption, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().status, CarbonFailure::alreadyInUse);

  // A free chord probes free and stays free; our own chord probes held.
  EXPECT_EQ(registrar_->probe(kK, kControl | kOption), 0);
  auto ours = registrar_->registerHotkey(kK, kControl | kOption, 1);
  ASSERT_TRUE(ours);
  EXPECT_EQ(registrar_->probe(kK, kControl | kOption), CarbonFailure::alreadyInUse);
  ASSERT_EQ(xdotool({"key", "ctrl+alt+k"}).exitStatus, 0);
  EXPECT_TRUE(firedCount(1));
  registrar_->unregister(ours.value());

  // Once the other client lets go, the chord is ours to take.
  other.reset();
  EXPECT_TRUE(testing::eventually([&] { return registrar_->probe(38, kControl | kOption) == 0; }, 2s));
}

// The settings window probes a chord and registers it at once; a chord let go of (unregistered
// or suspended) probes free at once. The probe and the registrations use two X connections, so
// each step must find the other connection's ungrabs done. A relay that holds every ungrab back
// for a while makes a step that does not wait for them fail every time.
TEST_F(HotkeysX11, AChordLetGoOfIsFreeAtOnceForTheOtherConnection) {
  constexpr std::uint8_t kUngrabKey = 34;
  auto relay = testing::HoldingXRelay::start(desktop_->display(), kUngrabKey, 1500ms);
  ASSERT_TRUE(relay) << relay.error();
  LinuxHotkeyRegistrar registrar({relay.value()->display(), [this](std::function<void()> task) { loop_.post(task); }});
  ASSERT_TRUE(registrar.connected());

  EXPECT_EQ(registrar.probe(kK, kControl | kOption), 0);
  auto token = registrar.registerHotkey(kK, kControl | kOption, 1);
  ASSERT_TRUE(token) << "probed free, then refused: status " << token.error().status;
  EXPECT_GE(relay.value()->held(), 4) << "the probe's ungrabs went through the relay";

  registrar.setSuspended(true);
  EXPECT_EQ(registrar.probe(kK, kControl | kOption), 0) << "suspended";
  registrar.setSuspended(false);
  EXPECT_EQ(registrar.probe(kK, kControl | kOption), CarbonFailure::alreadyInUse) << "held again";

  registrar.unregister(token.value());
  EXPECT_EQ(registrar.probe(kK, kControl | kOption), 0) << "unregistered";
}

TEST_F(HotkeysX11, EachPressFiresOnceAndSuspendingLetsTheKeysThrough) {
  auto token = registrar_->registerHotkey(kT, kControl | kOption, 5);
  ASSERT_TRUE(token);
  ASSERT_EQ(xdotool({"key", "ctrl+alt+t", "ctrl+alt+t"}).exitStatus, 0);
  ASSERT_TRUE(firedCount(2));
  settle();
  EXPECT_EQ(fired_, (std::vector<std::uint32_t>{5, 5}));

  registrar_->setSuspended(true);
  EXPECT_EQ(registrar_->probe(kT, kControl | kOption), 0);  // nobody holds it while suspended
  fired_.clear();
  ASSERT_EQ(xdotool({"key", "ctrl+alt+t"}).exitStatus, 0);
  settle();
  EXPECT_TRUE(fired_.empty());
  registrar_->setSuspended(false);
  ASSERT_EQ(xdotool({"key", "ctrl+alt+t"}).exitStatus, 0);
  EXPECT_TRUE(firedCount(1));
  registrar_->unregister(token.value());
}

// Moves every key of one core modifier to another (Mod2 to Mod3: Num Lock somewhere else).
bool moveModifier(xcb_connection_t* c, int from, int to) {
  const auto reply = makeUniqueCPtr(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
  if (!reply) return false;
  const int perModifier = reply->keycodes_per_modifier;
  std::vector<xcb_keycode_t> keycodes(xcb_get_modifier_mapping_keycodes(reply.get()),
                                      xcb_get_modifier_mapping_keycodes(reply.get()) + 8 * perModifier);
  for (int i = 0; i < perModifier; ++i) std::swap(keycodes[from * perModifier + i], keycodes[to * perModifier + i]);
  const auto set = makeUniqueCPtr(xcb_set_modifier_mapping_reply(
      c, xcb_set_modifier_mapping(c, static_cast<std::uint8_t>(perModifier), keycodes.data()), nullptr));
  return set && set->status == XCB_MAPPING_STATUS_SUCCESS;
}

TEST_F(HotkeysX11, GrabsFollowNumLockToAnotherModifier) {
  auto token = registrar_->registerHotkey(kK, kControl | kOption, 1);
  ASSERT_TRUE(token);
  // A keymap reload that moves nothing keeps the grabs as they are.
  const auto reload = testing::runProgram("/usr/bin/setxkbmap", {"-layout", "us,ua,ru", "-variant", ",winkeys,"},
                                          desktop_->environment(), 10s);
  ASSERT_EQ(reload.exitStatus, 0) << reload.errors;
  settle();
  EXPECT_EQ(registrar_->renewals(), 0);

  auto other = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(other);
  ASSERT_TRUE(moveModifier(other->get(), 4, 5));  // Mod2 and Mod3 change places
  ASSERT_TRUE(loop_.runUntil([&] { return registrar_->renewals() > 0; }, 3s));
  ASSERT_EQ(xdotool({"key", "Num_Lock"}).exitStatus, 0);
  ASSERT_EQ(xdotool({"key", "ctrl+alt+k"}).exitStatus, 0);
  EXPECT_TRUE(firedCount(1));
  ASSERT_EQ(xdotool({"key", "Num_Lock"}).exitStatus, 0);
  ASSERT_TRUE(moveModifier(other->get(), 4, 5));
  registrar_->unregister(token.value());
}

TEST_F(HotkeysX11, AKeyPositionWithoutAKeyIsRefused) {
  const auto refused = registrar_->registerHotkey(0xFFFF, kControl | kOption, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().status, CarbonFailure::invalidChord);
}

TEST_F(HotkeysX11, TheModifierStateShowsTheKeysHeld) {
  LinuxModifierState modifiers(desktop_->display());
  ASSERT_TRUE(modifiers.connected());
  EXPECT_EQ(modifiers.currentFlags() & 0x1E0000, 0u);
  ASSERT_EQ(xdotool({"keydown", "ctrl", "keydown", "super"}).exitStatus, 0);
  EXPECT_EQ(modifiers.currentFlags() & 0x1E0000, ModifierState::control | ModifierState::command);
  ASSERT_EQ(xdotool({"keyup", "super", "keyup", "ctrl"}).exitStatus, 0);
  EXPECT_EQ(modifiers.currentFlags() & 0x1E0000, 0u);
  // Any key by its position.
  EXPECT_FALSE(modifiers.keyHeld(kK));
  ASSERT_EQ(xdotool({"keydown", "k"}).exitStatus, 0);
  EXPECT_TRUE(modifiers.keyHeld(kK));
  EXPECT_FALSE(modifiers.keyHeld(kV));
  ASSERT_EQ(xdotool({"keyup", "k"}).exitStatus, 0);
  EXPECT_FALSE(modifiers.keyHeld(kK));
}

TEST(HotkeysWithoutADisplay, EverythingIsUnavailable) {
  LinuxHotkeyRegistrar registrar({std::string(":9999"), [](std::function<void()> task) { task(); }});
  EXPECT_FALSE(registrar.connected());
  const auto refused = registrar.registerHotkey(kK, kControl | kOption, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().status, CarbonFailure::unavailable);
  EXPECT_EQ(registrar.probe(kK, kControl | kOption), CarbonFailure::unavailable);
  registrar.unregister(HotkeyToken{1});
}

}  // namespace
}  // namespace morvelt::linux_desktop
