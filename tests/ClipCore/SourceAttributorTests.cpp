#include <gtest/gtest.h>

#include "ClipCore/SourceAttributor.h"
#include "Platform/Session/InMemoryFrontApplication.h"

namespace morvelt::clip {
namespace {

RunningAppRef app(const char* id, std::int32_t pid) { return {std::string(id), std::string(id), pid}; }

const RunningAppRef A = app("a", 1), B = app("b", 2), C = app("c", 3), D = app("d", 4);

struct WindowCase {
  const char* name;
  std::vector<std::pair<RunningAppRef, double>> activations;
  double from, to;
  std::optional<RunningAppRef> primary, secondary;
};

TEST(ActivationRing, AttributesTheWindow) {
  const WindowCase cases[] = {
      {"empty ring", {}, 0, 100, {}, {}},
      {"a switch inside the window", {{A, 10}, {B, 20}}, 15, 25, A, B},
      {"an activation at the window start counts as before it", {{A, 10}, {B, 20}}, 20, 30, B, {}},
      {"the newest inside the window is the second candidate", {{B, 20}, {C, 22}, {D, 24}}, 20, 30, B, D},
      {"the window end is inside, later is neither", {{A, 10}, {B, 30}, {C, 31}}, 20, 30, A, B},
      {"only activations after the start", {{C, 22}, {D, 24}}, 20, 30, {}, D},
      // Nothing in front since the application closed: nobody made the copies after it.
      {"no application in front at the window start", {{A, 10}, {RunningAppRef{}, 15}}, 20, 30, {}, {}},
      {"no application in front inside the window", {{A, 10}, {B, 22}, {RunningAppRef{}, 24}}, 20, 30, A, B},
      {"an application after nothing in front", {{A, 10}, {RunningAppRef{}, 12}, {B, 25}}, 20, 30, {}, B},
  };
  for (const auto& c : cases) {
    ActivationRing ring;
    for (const auto& [a, at] : c.activations) ring.record(a, at);
    const auto attribution = ring.attribution(c.from, c.to, "hint");
    EXPECT_EQ(attribution.primary, c.primary) << c.name;
    EXPECT_EQ(attribution.secondary, c.secondary) << c.name;
    EXPECT_EQ(attribution.ambiguous, c.secondary.has_value()) << c.name;
    EXPECT_EQ(attribution.hintURL, "hint") << c.name;
  }
}

TEST(ActivationRing, KeepsTheNewestSixteen) {
  ActivationRing ring;
  for (int i = 1; i <= 17; ++i) ring.record(app("x", i), i);
  ASSERT_EQ(ring.activations().size(), 16u);
  EXPECT_EQ(ring.activations().front().app.pid, 2);
  EXPECT_EQ(ring.activations().back().app.pid, 17);
}

TEST(ActivationRing, LastNonSelf) {
  ActivationRing ring;
  EXPECT_EQ(ring.lastNonSelf("me"), std::nullopt);
  ring.record(app("me", 1), 1);
  EXPECT_EQ(ring.lastNonSelf("me"), std::nullopt);
  ring.record(A, 2);
  ring.record(app("me", 1), 3);
  EXPECT_EQ(ring.lastNonSelf("me"), A);
  const RunningAppRef anonymous{std::nullopt, std::string("xterm"), 9};
  ring.record(anonymous, 4);
  ring.record(app("me", 1), 5);
  EXPECT_EQ(ring.lastNonSelf("me"), anonymous);
  // No application in front is no application to paste into.
  ring.record(RunningAppRef{}, 6);
  EXPECT_EQ(ring.lastNonSelf("me"), anonymous);
}

TEST(SourceAttributor, RecordsTheFrontApplicationAndItsActivations) {
  InMemoryFrontApplication front;
  front.activate(RunningApplication{"org.gnome.gedit", 10, "Text Editor"});
  double now = 100;
  SourceAttributor attributor(
      "com.morvelt.app", [&] { return now; }, front);
  attributor.start();
  attributor.start();  // a second start registers nothing more
  ASSERT_EQ(attributor.activations().size(), 1u);
  EXPECT_EQ(attributor.activations()[0].app, (RunningAppRef{"org.gnome.gedit", "Text Editor", 10}));

  now = 105;
  front.activate(RunningApplication{"org.keepassxc.KeePassXC", 11, "KeePassXC"});
  EXPECT_EQ(attributor.attribution(100, 110).secondary->bundleID, "org.keepassxc.KeePassXC");
  // Its window closed and nothing took its place: the copies after it are not its own.
  now = 107;
  front.activate(std::nullopt);
  ASSERT_EQ(attributor.activations().size(), 3u);
  EXPECT_EQ(attributor.attribution(108, 130).primary, std::nullopt);
  EXPECT_EQ(attributor.attribution(108, 130).secondary, std::nullopt);
  EXPECT_EQ(attributor.attribution(106, 130).primary->bundleID, "org.keepassxc.KeePassXC");
  now = 110;
  front.activate(RunningApplication{"kitty", 13, "kitty"});

  attributor.stop();
  front.activate(RunningApplication{"org.kde.konsole", 12, "Konsole"});
  EXPECT_EQ(attributor.activations().size(), 4u);
  attributor.record(RunningAppRef{"com.morvelt.app", "Morvelt", 1}, 120);
  EXPECT_EQ(attributor.lastNonSelfFrontmost()->bundleID, "kitty");
}

}  // namespace
}  // namespace morvelt::clip
