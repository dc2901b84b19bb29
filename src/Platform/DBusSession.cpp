#include "Platform/DBusSession.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include <gio/gio.h>

namespace morvelt::x11 {

std::optional<std::string> sessionBusAddress() {
  if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env != nullptr) {
    const std::string_view address(env);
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

std::unique_ptr<DBusSession> DBusSession::open() {
  const auto address = sessionBusAddress();
  if (!address) return nullptr;
  GError* error = nullptr;
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (c == nullptr) {
    g_clear_error(&error);
    return nullptr;
  }
  g_dbus_connection_set_exit_on_close(c, FALSE);
  std::unique_ptr<DBusSession> session(new DBusSession());
  session->connection_ = c;
  return session;
}

DBusSession::~DBusSession() {
  if (connection_ != nullptr) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
}

}  // namespace morvelt::x11
