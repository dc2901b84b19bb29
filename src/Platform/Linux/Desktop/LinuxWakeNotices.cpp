#include "Platform/Linux/Desktop/LinuxWakeNotices.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Linux/Atspi/DBusSession.h"
#include "Platform/Linux/Atspi/GLibLoopThread.h"

namespace morvelt::linux_desktop {
namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr int kConnectTimeoutMs = 1000;

}  // namespace

// The observers, on the main thread; the listening thread reaches them only through posts that
// hold the state weakly.
struct LinuxWakeNotices::State {
  MainLoop& mainLoop;
  std::map<std::size_t, std::function<void()>> observers;
  std::size_t nextID = 0;

  explicit State(MainLoop& loop) : mainLoop(loop) {}

  void woke() {
    std::vector<std::function<void()>> calls;
    for (const auto& [id, call] : observers) calls.push_back(call);
    for (const auto& call : calls) call();
  }
};

struct LinuxWakeNotices::Listener {
  std::weak_ptr<State> state;
  MainLoop* mainLoop = nullptr;
  GDBusConnection* connection = nullptr;
  guint subscription = 0;

  mutable std::mutex mutex;
  mutable std::condition_variable settled;
  bool connected = false;
  bool done = false;
  std::unique_ptr<atspi::GLibLoopThread> thread;

  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
    auto* self = static_cast<Listener*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    if (sleeping) return;
    self->mainLoop->post([weak = self->state] {
      if (auto state = weak.lock()) state->woke();
    });
  }

  void setUp(const std::string& address) {
    connection = atspi::connectToBus(address, kConnectTimeoutMs);
    if (connection != nullptr) {
      subscription = g_dbus_connection_signal_subscribe(connection, kLogindName, kManagerInterface, "PrepareForSleep",
                                                        kManagerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this,
                                                        nullptr);
      // The match rule reaches the bus before anything else this connection sends: a round
      // trip makes sure it is in force when `listening()` answers.
      GError* error = nullptr;
      GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                    G_DBUS_CALL_FLAGS_NONE, kConnectTimeoutMs, nullptr, &error);
      if (reply != nullptr) g_variant_unref(reply);
      g_clear_error(&error);
    }
    std::lock_guard lock(mutex);
    connected = connection != nullptr && subscription != 0;
    done = true;
    settled.notify_all();
  }

  void tearDown() {
    if (connection == nullptr) return;
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(connection, subscription);
    atspi::closeBusConnection(connection);
    connection = nullptr;
  }
};

std::optional<std::string> LinuxWakeNotices::systemBusAddress() {
  if (const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"); env != nullptr) {
    const std::string_view address(env);
    if (address.empty() || address.rfind("disabled:", 0) == 0) return std::nullopt;
    return std::string(address);
  }
  const char* socket = "/run/dbus/system_bus_socket";
  struct stat st {};
  if (::stat(socket, &st) == 0 && S_ISSOCK(st.st_mode)) return std::string("unix:path=") + socket;
  return std::nullopt;
}

LinuxWakeNotices::LinuxWakeNotices(MainLoop& mainLoop, std::optional<std::string> busAddress)
    : state_(std::make_shared<State>(mainLoop)), listener_(std::make_unique<Listener>()) {
  listener_->state = state_;
  listener_->mainLoop = &mainLoop;
  atspi::startListening(*listener_, std::move(busAddress));
}

LinuxWakeNotices::~LinuxWakeNotices() {
  // The thread ends (and unsubscribes) before the listener it points to goes.
  listener_->thread.reset();
}

Registration LinuxWakeNotices::observe(std::function<void()> onWake) {
  const auto id = state_->nextID++;
  state_->observers[id] = std::move(onWake);
  std::weak_ptr<State> weak = state_;
  return Registration([weak, id] {
    if (auto state = weak.lock()) state->observers.erase(id);
  });
}

bool LinuxWakeNotices::listening() const {
  std::unique_lock lock(listener_->mutex);
  listener_->settled.wait(lock, [&] { return listener_->done; });
  return listener_->connected;
}

}  // namespace morvelt::linux_desktop
