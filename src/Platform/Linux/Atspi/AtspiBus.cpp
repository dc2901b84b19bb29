/*
 * Performs blocking D-Bus requests to accessible applications and their registry, and turns the
 * replies into plain C++ values. `connect` finds the bus address and opens the connection that the
 * object owns until it is destroyed. Requests about accessible objects go through `call`, which
 * maps a failure to an accessibility error; the typed methods then unpack the reply tuple and
 * unref it. `pid` and `countsUTF16` keep their answers per bus name under one mutex, which is not
 * held while a request is under way, so a slow application does not block threads that need only a
 * cached answer.
 */
#include "Platform/Linux/Atspi/AtspiBus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Atspi/DBusSession.h"

namespace morvelt::atspi {
namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
// An application's own root object has this same path under its own bus name, so `countsUTF16`
// combines it with the name it is given.
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

// Maps a GLib error to an accessibility error and frees it, so the caller must not touch `error`
// afterwards. Null, or an error that no branch recognises, gives `failure`. Errors sent by the
// peer are told apart by their D-Bus name, errors raised in this process by domain and code.
AXError errorOf(GError* error) {
  AXError result = AXError::failure;
  if (error == nullptr) return result;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    result = AXError::cannotComplete;
  } else if (g_dbus_error_is_remote_error(error)) {
    gchar* name = g_dbus_error_get_remote_error(error);
    const std::string_view n = name != nullptr ? name : "";
    // A peer that did not answer in time may do so later, so this is kept apart from an object
    // that is gone (`invalidUIElement`) and from a request the object does not implement
    // (`attributeUnsupported`).
    if (n == "org.freedesktop.DBus.Error.NoReply" || n == "org.freedesktop.DBus.Error.Timeout" ||
        n == "org.freedesktop.DBus.Error.TimedOut") {
      result = AXError::cannotComplete;
    } else if (n == "org.freedesktop.DBus.Error.UnknownMethod" || n == "org.freedesktop.DBus.Error.UnknownInterface" ||
               n == "org.freedesktop.DBus.Error.UnknownProperty") {
      result = AXError::attributeUnsupported;
    } else if (n == "org.freedesktop.DBus.Error.UnknownObject" || n == "org.freedesktop.DBus.Error.ServiceUnknown" ||
               n == "org.freedesktop.DBus.Error.NameHasNoOwner") {
      result = AXError::invalidUIElement;
    }
    g_free(name);
  } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT)) {
    result = AXError::cannotComplete;
  } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    result = AXError::invalidUIElement;
  } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE)) {
    result = AXError::attributeUnsupported;
  } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) {
    result = AXError::apiDisabled;
  }
  g_error_free(error);
  return result;
}

// The `&` formats lend pointers into the array's own data. AtspiObject copies both strings, so the
// result stays valid once the caller unrefs the array.
std::vector<AtspiObject> references(GVariant* array) {
  std::vector<AtspiObject> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  const gchar* bus = nullptr;
  const gchar* path = nullptr;
  while (g_variant_iter_next(&iter, "(&s&o)", &bus, &path)) out.push_back(AtspiObject{bus, path});
  return out;
}

// The objects of a reply of type (a(so)), which goes.
std::vector<AtspiObject> objectsOf(GVariant* reply) {
  GVariant* array = g_variant_get_child_value(reply, 0);
  auto out = references(array);
  g_variant_unref(array);
  g_variant_unref(reply);
  return out;
}

}  // namespace

int timeoutMilliseconds(float seconds) noexcept {
  // Written as a negated comparison so that NaN ends here too, along with zero and negative
  // values.
  if (!(seconds > 0.0f)) return 1;
  // Rounds up, so a short wait does not become 0: 0.0004 s gives 1 ms, 0.25 s gives 250. The
  // ten-minute cap is applied before the conversion to int, which a huge or infinite value would
  // overflow.
  const double ms = std::ceil(static_cast<double>(seconds) * 1000.0);
  return ms > 600000.0 ? 600000 : std::max(1, static_cast<int>(ms));
}

std::optional<int> remainingMilliseconds(std::uint64_t deadlineNS) {
  const std::uint64_t t = SystemClock::shared().uptimeNanoseconds();
  // Must come before the subtraction, which is unsigned and would wrap to an enormous wait once
  // the deadline has passed.
  if (t >= deadlineNS) return std::nullopt;
  // Rounds up to whole milliseconds: 1,500,000 ns left gives 2, and a single nanosecond gives 1,
  // so a returned value is at least 1.
  const std::uint64_t ms = (deadlineNS - t + 999'999) / 1'000'000;
  return static_cast<int>(std::min<std::uint64_t>(ms, 600'000));
}

// Reverses `identity()`, splitting at the first bar: ":1.42|/a/b" gives bus ":1.42" and path
// "/a/b". Nothing is returned when the bar is missing or either side of it is empty.
std::optional<AtspiObject> AtspiObject::fromIdentity(std::string_view identity) {
  const auto bar = identity.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 >= identity.size()) return std::nullopt;
  return AtspiObject{std::string(identity.substr(0, bar)), std::string(identity.substr(bar + 1))};
}

std::shared_ptr<AtspiBus> AtspiBus::connect(int timeoutMs) {
  std::string address;
  // An address in the environment is used as it is, without opening the session bus; an empty
  // variable counts as unset.
  if (const char* env = std::getenv("AT_SPI_BUS_ADDRESS"); env != nullptr && *env != '\0') {
    address = env;
  } else {
    auto session = DBusSession::open(timeoutMs);
    if (!session) return nullptr;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(session->connection(), "org.a11y.Bus", "/org/a11y/bus",
                                                  "org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error);
    if (reply == nullptr) {
      g_clear_error(&error);
      return nullptr;
    }
    const gchar* a = nullptr;
    g_variant_get(reply, "(&s)", &a);
    // `a` points into the reply, so the address has to be copied before the reply is unreffed.
    address = a != nullptr ? a : "";
    g_variant_unref(reply);
  }
  if (address.empty()) return nullptr;
  GDBusConnection* c = connectToBus(address, timeoutMs);
  if (c == nullptr) return nullptr;
  // The constructor is private, which rules out `std::make_shared` here. From the next line on the
  // object owns the connection, and its destructor closes it.
  std::shared_ptr<AtspiBus> bus(new AtspiBus());
  bus->connection_ = c;
  return bus;
}

AtspiBus::~AtspiBus() { closeBusConnection(connection_); }

bool AtspiBus::closed() const { return connection_ == nullptr || g_dbus_connection_is_closed(connection_) != 0; }

// Takes over `parameters` when they are floating, as a fresh `g_variant_new` result is. A reply
// that does not match `replyType` comes back as an error, so callers can unpack a successful one
// without checking its type; a null `replyType` accepts any reply.
AtspiResult<GVariant*> AtspiBus::call(const AtspiObject& object, const char* interface, const char* method,
                                      GVariant* parameters, const GVariantType* replyType, int timeoutMs) {
  if (closed()) {
    // No D-Bus call will consume the floating parameters on this path, so they are sunk and
    // released here; otherwise they would leak.
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return fail(AXError::apiDisabled);
  }
  GError* error = nullptr;
  // Without auto-start, asking an application that has quit yields an error instead of having the
  // bus launch a service under that name.
  GVariant* reply = g_dbus_connection_call_sync(connection_, object.bus.c_str(), object.path.c_str(), interface, method,
                                                parameters, replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs,
                                                nullptr, &error);
  if (reply == nullptr) return fail(errorOf(error));
  return reply;
}

AtspiResult<std::uint32_t> AtspiBus::role(const AtspiObject& object, int timeoutMs) {
  auto reply = call(object, kAccessible, "GetRole", nullptr, G_VARIANT_TYPE("(u)"), timeoutMs);
  if (!reply) return fail(reply.error());
  guint32 role = 0;
  g_variant_get(reply.value(), "(u)", &role);
  g_variant_unref(reply.value());
  return role;
}

// The set arrives as 32-bit words, low word first: state 33 is bit 1 of the second word and lands
// in bit 33 of `bits`.
AtspiResult<AtspiStates> AtspiBus::states(const AtspiObject& object, int timeoutMs) {
  auto reply = call(object, kAccessible, "GetState", nullptr, G_VARIANT_TYPE("(au)"), timeoutMs);
  if (!reply) return fail(reply.error());
  GVariant* list = g_variant_get_child_value(reply.value(), 0);
  AtspiStates states;
  const gsize n = g_variant_n_children(list);
  // Stops after two words, since shifting a 64-bit value by 64 is undefined. Words absent from a
  // short reply leave their states unset.
  for (gsize i = 0; i < n && i < 2; ++i) {
    guint32 word = 0;
    g_variant_get_child(list, i, "u", &word);
    states.bits |= static_cast<std::uint64_t>(word) << (32 * i);
  }
  g_variant_unref(list);
  g_variant_unref(reply.value());
  return states;
}

AtspiResult<std::vector<AtspiObject>> AtspiBus::children(const AtspiObject& object, int timeoutMs) {
  auto reply = call(object, kAccessible, "GetChildren", nullptr, G_VARIANT_TYPE("(a(so))"), timeoutMs);
  if (!reply) return fail(reply.error());
  return objectsOf(reply.value());
}

AtspiResult<std::vector<AtspiObject>> AtspiBus::matching(const AtspiObject& object, AtspiStates states, int timeoutMs) {
  // A match rule: the states (all of them), and no attribute, role or interface asked for.
  constexpr gint32 matchAll = 1;
  constexpr guint32 canonicalOrder = 1;
  // The protocol wants signed 32-bit words, low word first, the same split that `states` reads
  // back. `g_variant_new` below consumes the builder, so it needs no clearing.
  GVariantBuilder stateWords;
  g_variant_builder_init(&stateWords, G_VARIANT_TYPE("ai"));
  g_variant_builder_add(&stateWords, "i", static_cast<gint32>(states.bits & 0xFFFFFFFFU));
  g_variant_builder_add(&stateWords, "i", static_cast<gint32>(states.bits >> 32));
  GVariant* parameters = g_variant_new("((aiia{ss}iaiiasib)uib)", &stateWords, matchAll, nullptr, matchAll, nullptr,
                                       matchAll, nullptr, matchAll, FALSE, canonicalOrder, 0, TRUE);
  auto reply = call(object, "org.a11y.atspi.Collection", "GetMatches", parameters, G_VARIANT_TYPE("(a(so))"),
                    timeoutMs);
  if (!reply) return fail(reply.error());
  return objectsOf(reply.value());
}

AtspiResult<std::vector<AtspiObject>> AtspiBus::applications(int timeoutMs) {
  return children(AtspiObject{kRegistry, kRoot}, timeoutMs);
}

// Asks the bus daemon, not the application, so a hung application does not delay the answer. Two
// threads that miss the cache together both ask and store the result; failures are not stored, so
// the next call asks again.
AtspiResult<std::int32_t> AtspiBus::pid(const std::string& bus, int timeoutMs) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = pids_.find(bus); it != pids_.end()) return it->second;
  }
  if (closed()) return fail(AXError::apiDisabled);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                g_variant_new("(s)", bus.c_str()), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error);
  if (reply == nullptr) return fail(errorOf(error));
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  std::lock_guard lock(mutex_);
  pids_[bus] = static_cast<std::int32_t>(pid);
  return static_cast<std::int32_t>(pid);
}

// The difference shows with characters outside the basic plane: U+1F600 takes two UTF-16 units but
// is one character, so later offsets differ by one. A failed request returns false without caching
// it, so a slow application is asked again next time.
bool AtspiBus::countsUTF16(const std::string& bus, int timeoutMs) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = utf16_.find(bus); it != utf16_.end()) return it->second;
  }
  // Qt counts text offsets in UTF-16 units of its strings; GTK and the others in characters,
  // as AT-SPI defines them.
  auto reply = call(AtspiObject{bus, kRoot}, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.a11y.atspi.Application", "ToolkitName"), G_VARIANT_TYPE("(v)"),
                    timeoutMs);
  if (!reply) return false;
  GVariant* inner = nullptr;
  g_variant_get(reply.value(), "(v)", &inner);
  bool qt = false;
  // The property comes wrapped in a variant of any type; one that is not a string is treated as
  // not Qt, and that answer is cached.
  if (inner != nullptr && g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING)) {
    const std::string_view name = g_variant_get_string(inner, nullptr);
    qt = name == "Qt" || name == "qt";
  }
  if (inner != nullptr) g_variant_unref(inner);
  g_variant_unref(reply.value());
  std::lock_guard lock(mutex_);
  utf16_[bus] = qt;
  return qt;
}

// Any failure of the first form, a time-out included, leads to the second, so the call can take up
// to twice `timeoutMs`. The outcome is not reported.
void AtspiBus::registerEvent(const char* event, int timeoutMs) {
  auto reply = call(AtspiObject{kRegistry, "/org/a11y/atspi/registry"}, "org.a11y.atspi.Registry", "RegisterEvent",
                    g_variant_new("(s@ass)", event, g_variant_new_strv(nullptr, 0), ""), nullptr, timeoutMs);
  if (reply) {
    g_variant_unref(reply.value());
    return;
  }
  // Older registries take the event name alone.
  auto older = call(AtspiObject{kRegistry, "/org/a11y/atspi/registry"}, "org.a11y.atspi.Registry", "RegisterEvent",
                    g_variant_new("(s)", event), nullptr, timeoutMs);
  if (older) g_variant_unref(older.value());
}

void AtspiBus::deregisterEvent(const char* event, int timeoutMs) {
  auto reply = call(AtspiObject{kRegistry, "/org/a11y/atspi/registry"}, "org.a11y.atspi.Registry", "DeregisterEvent",
                    g_variant_new("(s)", event), nullptr, timeoutMs);
  if (reply) g_variant_unref(reply.value());
}

}  // namespace morvelt::atspi
