#pragma once
// A private connection to the user's D-Bus session bus (internal to the Linux desktop
// classes). The address comes from DBUS_SESSION_BUS_ADDRESS or the runtime folder's "bus"
// socket; a missing or "disabled:" address means no bus, and no bus daemon is ever launched.
// Connecting is bounded in time: a bus that takes the connection and then says nothing (a
// stopped daemon) gives no connection instead of holding the caller.

#include <memory>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace morvelt::atspi {

// The session bus address, or nothing when there is none to use.
std::optional<std::string> sessionBusAddress();

// A new connection (the caller's reference) to the message bus at `address`; null when it
// cannot be reached or has not finished the handshake within `timeoutMs`.
GDBusConnection* connectToBus(const std::string& address, int timeoutMs);

// Closes and releases a connection from connectToBus; null is ignored.
void closeBusConnection(GDBusConnection* connection) noexcept;

class DBusSession {
 public:
  static std::unique_ptr<DBusSession> open(int timeoutMs = 1000);
  ~DBusSession();
  DBusSession(const DBusSession&) = delete;
  DBusSession& operator=(const DBusSession&) = delete;
  [[nodiscard]] GDBusConnection* connection() const noexcept { return connection_; }

 private:
  DBusSession() = default;
  GDBusConnection* connection_ = nullptr;
};

}  // namespace morvelt::atspi
