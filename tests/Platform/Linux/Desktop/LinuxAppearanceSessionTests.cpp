// The desktop's appearance settings: how the portal's and GNOME's answers combine, and GNOME's
// interface settings followed through dconf on a private session bus (with a throw-away HOME).

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>

#include "Platform/Accessibility/InMemoryScreenReaderStatus.h"
#include "Platform/Linux/Desktop/LinuxAppearanceSource.h"
#include "support/Eventually.h"
#include "support/TestDesktop.h"

namespace morvelt::linux_desktop {
namespace {

using Settings = LinuxAppearanceSource::Settings;

TEST(LinuxAppearanceSource, ThePortalsAnswerComesFirstThenGnomes) {
  struct Row {
    const char* name;
    Settings settings;
    std::optional<bool> dark;
    std::optional<bool> highContrast;
    std::optional<bool> reduceMotion;
  };
  const Row rows[] = {
      {"nothing known", {}, std::nullopt, std::nullopt, std::nullopt},
      {"portal dark", {1u, 0u, "prefer-light", {}, {}, {}}, true, false, std::nullopt},
      {"portal light over GNOME dark", {2u, {}, "prefer-dark", {}, {}, {}}, false, std::nullopt, std::nullopt},
      {"portal without preference: GNOME's", {0u, 1u, "prefer-dark", {}, {}, false}, true, true, std::nullopt},
      {"GNOME default with a dark theme", {{}, {}, "default", "Adwaita-dark", true, true}, true, true, false},
      {"GNOME default with a light theme", {{}, {}, "default", "Adwaita", false, false}, false, false, true},
      {"GNOME default alone", {{}, {}, "default", {}, {}, {}}, false, std::nullopt, std::nullopt},
      {"a light theme alone", {{}, {}, {}, "Adwaita", {}, {}}, false, std::nullopt, std::nullopt},
      {"a theme variant named after a colon", {{}, {}, {}, "Yaru:Dark", {}, {}}, true, std::nullopt, std::nullopt},
  };
  for (const auto& r : rows) {
    const auto a = LinuxAppearanceSource::combine(r.settings, true);
    EXPECT_EQ(a.dark, r.dark) << r.name;
    EXPECT_EQ(a.highContrast, r.highContrast) << r.name;
    EXPECT_EQ(a.reduceMotion, r.reduceMotion) << r.name;
    EXPECT_EQ(a.reduceTransparency, std::nullopt) << r.name;
    EXPECT_TRUE(a.screenReader) << r.name;
  }
}

TEST(LinuxAppearanceSession, FollowsGnomesInterfaceSettingsAndTheScreenReader) {
  testing::TestDesktopOptions options;
  options.display = false;
  options.sessionBus = true;
  options.exportEnvironment = true;
  auto desktop = testing::TestDesktop::start(options);
  ASSERT_TRUE(desktop) << desktop.error();
  // GSettings reaches dconf over the process's shared session connection, which by default
  // ends the process when its bus goes: here the bus goes with the test desktop.
  GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(shared, nullptr);
  g_dbus_connection_set_exit_on_close(shared, FALSE);
  auto screenReader = std::make_shared<InMemoryScreenReaderStatus>();
  auto source = LinuxAppearanceSource::start(screenReader);
  ASSERT_TRUE(source);
  // A fresh profile: GNOME's defaults (the default, light scheme; animations on).
  EXPECT_EQ(source->read().dark, false);
  EXPECT_EQ(source->read().reduceMotion, false);
  EXPECT_EQ(source->read().highContrast, false);
  std::atomic<int> notices{0};
  auto watch = source->observe([&] { ++notices; });

  GSettings* interface = g_settings_new("org.gnome.desktop.interface");
  GSettings* a11y = g_settings_new("org.gnome.desktop.a11y.interface");
  g_settings_set_string(interface, "color-scheme", "prefer-dark");
  g_settings_set_boolean(interface, "enable-animations", FALSE);
  g_settings_set_boolean(a11y, "high-contrast", TRUE);
  g_settings_sync();
  EXPECT_TRUE(testing::eventually([&] {
    const auto a = source->read();
    return a.dark == true && a.reduceMotion == true && a.highContrast == true;
  }));
  EXPECT_GE(notices.load(), 1);

  // Back to GNOME's default scheme: light again, not "whatever was last".
  g_settings_set_string(interface, "color-scheme", "default");
  g_settings_sync();
  EXPECT_TRUE(testing::eventually([&] { return source->read().dark == false; }));

  const int before = notices.load();
  screenReader->set(true);
  EXPECT_TRUE(source->read().screenReader);
  EXPECT_GT(notices.load(), before);
  g_object_unref(interface);
  g_object_unref(a11y);
  g_object_unref(shared);
}

}  // namespace
}  // namespace morvelt::linux_desktop
