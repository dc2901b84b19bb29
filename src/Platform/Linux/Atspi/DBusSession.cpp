/*
 * Finds the address of the user's message bus, connects to it within a time limit and closes the
 * connection again. DBusSession::open runs the first two steps in turn and gives null when either
 * yields nothing. The session object then owns the one reference, which its destructor gives up.
 */
#include "Platform/Linux/Atspi/DBusSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include <gio/gio.h>

namespace morvelt::atspi {

std::optional<std::string> sessionBusAddress() {
  if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env != nullptr) {
    const std::string_view address(env);
    // A variable that is set decides alone: when it is empty or disabled, the runtime folder's
    // socket is not tried.
    if (address.empty() || address.rfind("disabled:", 0) == 0) return std::nullopt;
    return std::string(address);
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
  }
  return std::nullopt;
}

GDBusConnection* connectToBus(const std::string& address, int timeoutMs) {
  // The handshake is cancelled from a watchdog when it takes too long; made synchronously, the
  // connection keeps the caller's main context as its own.
  GCancellable* cancellable = g_cancellable_new();
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  // The watchdog uses this function's locals by reference, so it must be joined before they go.
  // The predicate covers a handshake that ends before the wait has begun, when the notification
  // finds nobody waiting.
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!finished.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 1)), [&] { return done; })) {
      g_cancellable_cancel(cancellable);
    }
  });
  GError* error = nullptr;
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, &error);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  g_object_unref(cancellable);
  g_clear_error(&error);
  // With exit-on-close set, GIO would end the whole process when the bus goes away.
  if (c != nullptr) g_dbus_connection_set_exit_on_close(c, FALSE);
  return c;
}

std::unique_ptr<DBusSession> DBusSession::open(int timeoutMs) {
  const auto address = sessionBusAddress();
  if (!address) return nullptr;
  GDBusConnection* c = connectToBus(*address, timeoutMs);
  if (c == nullptr) return nullptr;
  std::unique_ptr<DBusSession> session(new DBusSession());
  session->connection_ = c;
  return session;
}

void closeBusConnection(GDBusConnection* connection) noexcept {
  if (connection == nullptr) return;
  // Dropping the reference alone would leave the connection open while anything else still holds
  // one. A failed close is ignored.
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
}

DBusSession::~DBusSession() { closeBusConnection(connection_); }

}  // namespace morvelt::atspi
