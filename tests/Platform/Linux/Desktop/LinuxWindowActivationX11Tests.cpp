// Bringing an application back to the front through the window manager, against a real X
// server (Xvfb) with openbox and two xterms.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Platform/Linux/Desktop/LinuxWindowActivation.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

using namespace morvelt;
using morvelt::testing::TestDesktop;

namespace {

TEST(LinuxWindowActivationX11, BringsAnApplicationsWindowToTheFront) {
  morvelt::testing::TestDesktopOptions options;
  options.windowManager = true;
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  auto activation = linux_desktop::LinuxWindowActivation::open(desktop.display());
  ASSERT_NE(activation, nullptr);

  std::vector<morvelt::testing::ProcessRecord> terminals;
  for (const char* title : {"first", "second"}) {
    morvelt::testing::SpawnOptions spawn;
    spawn.arguments = {"xterm", "-T", title};
    spawn.environment = morvelt::testing::environmentWith(desktop.environment());
    auto xterm = morvelt::testing::spawn(spawn);
    ASSERT_TRUE(xterm);
    terminals.push_back(xterm->record);
    // The newest window gets the focus once it is mapped.
    morvelt::testing::eventually([&] { return activation->activePID() == xterm->record.pid; }, std::chrono::seconds(10),
                                 std::chrono::milliseconds(20));
    ASSERT_EQ(activation->activePID(), xterm->record.pid);
  }
  EXPECT_TRUE(activation->activate(terminals[0].pid, std::chrono::milliseconds(2000)));
  EXPECT_EQ(activation->activePID(), terminals[0].pid);
  EXPECT_TRUE(activation->activate(terminals[0].pid, std::chrono::milliseconds(250)));  // already in front
  EXPECT_FALSE(activation->activate(999'999, std::chrono::milliseconds(250)));          // no such window
  for (auto& t : terminals) morvelt::testing::terminate(t);
}

}  // namespace
