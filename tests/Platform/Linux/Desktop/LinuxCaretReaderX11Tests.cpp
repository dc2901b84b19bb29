// The caret reader of the desktop against real editors under mutter, GNOME's window manager: the
// character before the caret and the focused field stand on the screen inside the editor's window,
// whether GTK 3 or GTK 4 drew it. GTK 4 (GNOME Text Editor) tells its text only in its window's
// coordinates and its field's frame in them too, and the transform menu opened in the screen's
// bottom left corner.
//
// And the selection read back a key at a time there: GTK counts characters, not UTF-16 units, and
// a read converts its offsets from a point a full read counted, past characters beyond the BMP.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Platform/Keyboard/KeyEvents.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TypingTarget.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;
namespace t = morvelt::testing;

std::string describe(const AXRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

bool inside(const AXRect& inner, const AXRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// The editor under mutter, with the accessibility bus.
class LinuxCaretReaderX11 : public ::testing::TestWithParam<t::TypingApplication> {
 protected:
  void SetUp() override {
    t::TestDesktopOptions options;
    options.layouts = {"us"};
    options.useWindowManager(t::WindowManagerKind::mutter);
    options.assistiveTechnologies = true;
    options.exportEnvironment = true;
    auto started = t::TestDesktop::start(options);
    if (!started) GTEST_SKIP() << "no desktop: " << started.error();
    desktop_ = std::move(started.value());
    auto editor = t::TypingTarget::start(GetParam(), *desktop_);
    ASSERT_TRUE(editor) << editor.error();
    target_ = std::move(editor.value());
  }

  std::unique_ptr<t::TestDesktop> desktop_;
  std::unique_ptr<t::TypingTarget> target_;
};

TEST_P(LinuxCaretReaderX11, TheCaretAndTheFieldStandInsideTheWindowOnTheScreen) {
  // Away from the screen's top left, where window and screen coordinates would agree.
  ASSERT_EQ(desktop_->xdotool({"windowmove", target_->window(), "300", "200"}).exitStatus, 0);
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "40", "hello"}).exitStatus, 0);
  ASSERT_TRUE(target_->waitForText("hello", 10s)) << target_->text();

  LinuxDesktop native(LinuxDesktop::Options{desktop_->display(), {}});
  CaretReading& reader = native.caretReader();
  const auto pid = static_cast<std::int32_t>(target_->pid());
  ASSERT_TRUE(t::eventually(
      [&] {
        const auto r = reader.selectedRange(pid);
        return r && r.value() == CaretRange{5, 0};
      },
      10s));
  std::optional<AXRect> window;
  ASSERT_TRUE(t::eventually(
      [&] {
        const auto frame = reader.focusedWindowFrame(pid);
        if (frame && frame.value().x >= 150) window = frame.value();
        return window.has_value();
      },
      10s))
      << "the window did not move";

  const auto letter = reader.boundsForRange(pid, 4, 1);
  ASSERT_TRUE(letter) << "error " << static_cast<int>(letter.error());
  EXPECT_FALSE(letter.value().isEmpty());
  EXPECT_TRUE(inside(letter.value(), *window)) << describe(letter.value()) << " not in " << describe(*window);
  const auto field = reader.focusedElementFrame(pid);
  ASSERT_TRUE(field) << "error " << static_cast<int>(field.error());
  EXPECT_TRUE(inside(field.value(), *window)) << describe(field.value()) << " not in " << describe(*window);
  EXPECT_TRUE(inside(letter.value(), field.value())) << describe(letter.value()) << " not in "
                                                     << describe(field.value());
}

TEST_P(LinuxCaretReaderX11, TheSelectionReadAgainCountsUTF16UnitsPastCharactersBeyondTheBMP) {
  LinuxDesktop native(LinuxDesktop::Options{desktop_->display(), {}});
  // An emoji far before the caret (before the point reads count from), and one near it.
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string text = emoji + std::string(300, 'a') + " b" + emoji + "c";
  auto source = native.poster().createSource(0);
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, 0, 0, text, 0}, EventTapLocation::hid));
  ASSERT_TRUE(target_->waitForText(text, 20s)) << target_->text();
  const std::int64_t length = 2 + 300 + 2 + 2 + 1;

  atspi::LinuxAccessibilityReader& reader = native.accessibility();
  AXResult<AXElement> element = fail(AXError::noValue);
  ASSERT_TRUE(t::eventually(
      [&] {
        element = reader.focusedElement(static_cast<std::int32_t>(target_->pid()), 5.0f);
        if (!element) return false;
        const auto r = reader.selectedRange(element.value(), 5.0f);
        return r && r.value() == AXRange{length, 0};
      },
      10s));
  using Read = std::pair<AXRange, std::string>;
  const auto readAgain = [&]() -> Read {
    const auto r = reader.selectedRangeAndText(element.value(), 5.0f);
    if (!r) return {AXRange{-1, -1}, "error " + std::to_string(static_cast<int>(r.error()))};
    return r.value();
  };
  EXPECT_EQ(readAgain(), (Read{AXRange{length, 0}, ""}));
  ASSERT_EQ(desktop_->xdotool({"key", "shift+Left", "shift+Left"}).exitStatus, 0);
  ASSERT_TRUE(t::eventually([&] { return readAgain().first.length == 3; }, 10s)) << readAgain().second;
  EXPECT_EQ(readAgain(), (Read{AXRange{length - 3, 3}, emoji + "c"}));
  ASSERT_EQ(desktop_->xdotool({"key", "shift+Left", "shift+Left", "shift+Left"}).exitStatus, 0);
  ASSERT_TRUE(t::eventually([&] { return readAgain().first.length == 6; }, 10s)) << readAgain().second;
  EXPECT_EQ(readAgain(), (Read{AXRange{length - 6, 6}, "a b" + emoji + "c"}));
  // Back past the point counted from: read from the start of the text.
  ASSERT_EQ(desktop_->xdotool({"key", "ctrl+shift+Home"}).exitStatus, 0);
  ASSERT_TRUE(t::eventually([&] { return readAgain().first.location == 0; }, 10s)) << readAgain().second;
  EXPECT_EQ(readAgain(), (Read{AXRange{0, length}, text}));
}

INSTANTIATE_TEST_SUITE_P(Editors, LinuxCaretReaderX11,
                         ::testing::Values(t::TypingApplication::gnomeTextEditor, t::TypingApplication::mousepad),
                         [](const auto& param) {
                           std::string name = t::typingApplicationName(param.param);
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace morvelt::linux_desktop
