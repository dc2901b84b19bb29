/*
 * Runs wake notices against a real bus started for the test, with a fake client that takes
 * logind's name and broadcasts its sleep signal. The signal travels over the bus to the listener,
 * which calls its observers while the main loop is being run, so a count changes only once the
 * test runs the loop. Further tests cover a missing or unreachable bus, and the in-memory notices,
 * which call observers directly from wake().
 */
#include "Platform/Linux/Desktop/LinuxWakeNotices.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Linux/Atspi/DBusSession.h"
#include "Platform/Session/InMemoryWakeNotices.h"
#include "support/TestDesktop.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;
using testing::TestDesktop;
using testing::TestDesktopOptions;

// A bus client that can take logind's name and send its signal.
class FakeLogind {
 public:
  explicit FakeLogind(const std::string& address) : connection_(atspi::connectToBus(address, 2000)) {}
  ~FakeLogind() { atspi::closeBusConnection(connection_); }
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  [[nodiscard]] bool connected() const { return connection_ != nullptr; }

  // Flag 4 asks the bus not to queue the request, so if the name is already owned the call answers
  // at once with a code other than 1 and this returns false. A failed call gives no reply and also
  // returns false.
  bool takeName() {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.login1", 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_clear_error(&error);
    if (reply == nullptr) return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == 1;  // primary owner
  }

  // With no destination the signal is a broadcast, so the bus delivers it by match rule. The flush
  // sends it out before this returns, which keeps signals from successive calls in order on the
  // connection.
  void prepareForSleep(bool sleeping) {
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", g_variant_new("(b)", sleeping ? TRUE : FALSE), nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }

 private:
  GDBusConnection* connection_;
};

TEST(LinuxWakeNoticesTest, OnlyLogindsWakeSignalReachesTheObserversOnTheMainLoop) {
  TestDesktopOptions options;
  options.display = false;
  options.sessionBus = true;
  auto desktop = TestDesktop::start(options);
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  const std::string address = desktop.value()->busAddress();

  InMemoryMainLoop loop;
  LinuxWakeNotices notices(loop, address);
  ASSERT_TRUE(notices.listening());
  int wakes = 0;
  auto observation = notices.observe([&] {
    EXPECT_TRUE(loop.isMainThread());
    ++wakes;
  });

  // Someone else sending the same signal is not logind.
  FakeLogind impostor(address);
  ASSERT_TRUE(impostor.connected());
  impostor.prepareForSleep(false);

  FakeLogind logind(address);
  ASSERT_TRUE(logind.connected());
  ASSERT_TRUE(logind.takeName());
  logind.prepareForSleep(true);  // going to sleep: no wake yet
  logind.prepareForSleep(false);
  EXPECT_TRUE(loop.runUntil([&] { return wakes == 1; }, 5s));
  // The condition is never true, so the loop keeps serving for the full 100 ms. A late second
  // wake, from the impostor or from the signal sent with true, would raise the count to 2 here.
  loop.runUntil([] { return false; }, 100ms);
  EXPECT_EQ(wakes, 1);

  // A dropped observation hears nothing more.
  observation.reset();
  logind.prepareForSleep(false);
  loop.runUntil([] { return false; }, 200ms);
  EXPECT_EQ(wakes, 1);
}

TEST(LinuxWakeNoticesTest, WithoutASystemBusNothingListensAndNothingFails) {
  InMemoryMainLoop loop;
  LinuxWakeNotices none(loop, std::nullopt);
  EXPECT_FALSE(none.listening());
  LinuxWakeNotices unreachable(loop, std::string("unix:path=/nonexistent/morvelt-test-bus"));
  EXPECT_FALSE(unreachable.listening());
  auto observation = unreachable.observe([] { ADD_FAILURE() << "no bus, no wake"; });
  loop.runUntil([] { return false; }, 20ms);
}

TEST(InMemoryWakeNoticesTest, WakeCallsTheObserversRegisteredNow) {
  InMemoryWakeNotices notices;
  int first = 0;
  int second = 0;
  auto a = notices.observe([&] { ++first; });
  {
    auto b = notices.observe([&] { ++second; });
    // Both observers are registered for this call, and b's registration ends with the block. The
    // second wake therefore reaches only a, which gives first 2, second 1 and one observer left.
    notices.wake();
  }
  notices.wake();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(notices.observerCount(), 1u);
}

}  // namespace
}  // namespace morvelt::linux_desktop
