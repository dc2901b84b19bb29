// The application behind the CLIPBOARD's owner window on a headless desktop with a window
// manager: a shown window's class, a toolkit's hidden clipboard window by its client's listed
// window, and a program without a window by its name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "Platform/Linux/Desktop/LinuxClipboardOwner.h"
#include "support/ClipboardClient.h"
#include "support/Eventually.h"
#include "support/TestDesktop.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;
namespace t = morvelt::testing;

TEST(LinuxClipboardOwnerX11, DescribesTheApplicationBehindTheOwnerWindow) {
  t::TestDesktopOptions options;
  options.windowManager = true;
  auto started = t::TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  auto owner = LinuxClipboardOwner::open(desktop.display());
  ASSERT_TRUE(owner);

  struct Case {
    const char* name;
    std::optional<std::pair<std::string, std::string>> windowClass;
    bool ownerShown;
    std::string expected;
  };
  const Case cases[] = {
      {"its shown window owns the clipboard", std::pair{"keepassxc", "KeePassXC"}, true, "KeePassXC"},
      {"a hidden window of the client owns it", std::pair{"gedit", "Gedit"}, false, "Gedit"},
  };
  // Each client stays to the end: a new one would be given the ids of one gone a moment before,
  // and a window manager that has not yet seen the old window go leaves the new one unmanaged.
  std::vector<std::unique_ptr<t::ClipboardClient>> clients;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& client =
        clients.emplace_back(t::ClipboardClient::copy({desktop.display(), "text", c.windowClass, c.ownerShown}));
    ASSERT_TRUE(client);
    // Whether the window manager has taken the shown window in yet or not.
    const auto described = owner->describe(client->ownerWindow());
    ASSERT_TRUE(described);
    EXPECT_EQ(described->applicationID, c.expected);
    EXPECT_EQ(described->name, c.expected);
    EXPECT_EQ(described->pid, ::getpid());
    EXPECT_EQ(owner->ownerPID(), ::getpid());
  }

  // A client without a window that anything names (xclip): the name of its program.
  auto windowless = t::ClipboardClient::copy({desktop.display(), "text", std::nullopt, true});
  ASSERT_TRUE(windowless);
  const auto described = owner->describe(windowless->ownerWindow());
  ASSERT_TRUE(described);
  EXPECT_EQ(described->applicationID, "platform_desktop_x11_tests");
  EXPECT_EQ(described->pid, ::getpid());
  // A window that is gone tells nothing.
  const auto gone = windowless->ownerWindow();
  windowless.reset();
  EXPECT_TRUE(t::eventually([&] { return !owner->describe(gone); }, 5s));
}

}  // namespace
}  // namespace morvelt::linux_desktop
