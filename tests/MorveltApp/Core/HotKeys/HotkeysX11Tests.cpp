// The hot-key centre over the desktop's key grabs: a chord another X client holds before we
// ask is refused as already taken, the action keeps its chord, and the recorded chord is not
// stored; the conflict scanner's probe reports the holder.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <memory>
#include <vector>

#include "MorveltApp/Core/HotKeys/HotkeyAssignment.h"
#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"
#include "MorveltApp/Core/HotKeys/HotkeyConflictScanner.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Keyboard/InMemorySystemShortcutSource.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/Desktop/LinuxHotkeyRegistrar.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "support/TestDesktop.h"

namespace morvelt::app {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kControlOption = HotkeyBinding::control | HotkeyBinding::option;
const HotkeyBinding kCtrlAltJ{38, kControlOption};

TEST(HotkeysOnTheDesktop, AChordHeldElsewhereIsRefusedAndTheOldChordStays) {
  auto started = testing::TestDesktop::start(testing::TestDesktopOptions::threeLanguageKeyboard());
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();

  // Another X client grabs Ctrl+Alt+J before the program starts.
  auto other = x11::X11Connection::open(desktop.display());
  ASSERT_TRUE(other);
  const auto j = static_cast<xcb_keycode_t>(keyboard::rawValue(*keyboard::xKeycode(kCtrlAltJ.keyCode)));
  ASSERT_FALSE(makeUniqueCPtr(xcb_request_check(
      other->get(), xcb_grab_key_checked(other->get(), 1, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, j,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))));

  InMemoryMainLoop loop;
  linux_desktop::LinuxHotkeyRegistrar registrar({desktop.display(), [&loop](auto task) { loop.post(task); }});
  std::vector<HotkeyID> fired;
  HotkeyCenter center(registrar, [&fired](HotkeyID id) { fired.push_back(id); });
  Settings settings(std::make_shared<InMemorySettings>(), layout::AggressivenessLevel::balanced(),
                    Settings::standardRetentionCeiling());

  // Start-up: the user had given convert the chord the other client holds.
  settings.setBinding(kCtrlAltJ, HotkeyID::convertAll);
  const auto failures = center.registerDefaults(settings.hotkeyOverrides(), {HotkeyID::correct, HotkeyID::convertAll});
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures.at(HotkeyID::convertAll), HotkeyCenter::Failure::carbon(-9878));
  EXPECT_EQ(failures.at(HotkeyID::convertAll).message(), "The system refused to register it (-9878)");

  // Recording the held chord for correct: refused, not stored, and Ctrl+Alt+K still corrects.
  EXPECT_EQ(HotkeyAssignment::assign(center, settings, HotkeyID::correct, kCtrlAltJ),
            HotkeyCenter::Failure::carbon(CarbonFailure::alreadyInUse));
  EXPECT_EQ(settings.binding(HotkeyID::correct), HotkeyID::correct.defaultBinding());
  EXPECT_EQ(center.binding(HotkeyID::correct), HotkeyID::correct.defaultBinding());
  ASSERT_EQ(desktop.xdotool({"key", "ctrl+alt+k"}).exitStatus, 0);
  EXPECT_TRUE(loop.runUntil([&] { return !fired.empty(); }, 3s));
  EXPECT_EQ(fired, std::vector<HotkeyID>{HotkeyID::correct});

  // The settings window's scan says who has it.
  InMemoryClock clock;
  InMemorySystemShortcutSource shortcuts;
  SymbolicHotkeyCache cache(shortcuts, clock);
  const auto probe = HotkeyConflictScanner::exclusiveProbe(registrar);
  EXPECT_EQ(HotkeyConflictScanner::scan(kCtrlAltJ, center.bindings(), HotkeyID::correct, cache, probe),
            std::vector{HotkeyConflict::carbonExclusiveHolder()});
  // Our own live chord scanned for its own action: no probe, no conflict.
  EXPECT_TRUE(HotkeyConflictScanner::scan(HotkeyID::correct.defaultBinding(), center.bindings(), HotkeyID::correct,
                                          cache, probe)
                  .empty());
}

}  // namespace
}  // namespace morvelt::app
