/*
 * Turns the Secret Service's D-Bus signals into one callback per unlock. setUp connects,
 * subscribes to two signals and then reads every collection's lock as a baseline; from there on
 * both signal handlers end in Listener::seen, which compares the new state with the remembered one
 * and calls onUnlock on a change from locked to unlocked. One signal carries the new state itself,
 * the other only names a collection, whose lock is then fetched asynchronously. The subscriptions
 * must precede the baseline, and tearDown must run before the Listener is destroyed, since
 * handlers and pending replies hold a bare pointer to it.
 */
#include "Platform/Linux/Secrets/SecretServiceUnlocks.h"

#include <gio/gio.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "Platform/Linux/Atspi/DBusSession.h"
#include "Platform/Linux/Atspi/GLibLoopThread.h"

namespace morvelt::linux_secrets {
namespace {

constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// Bounds each call separately, so the blocking reads of the setup add up: with two collections,
// readCollections makes four calls (the list, two locks, the alias) and may take about four
// seconds, during which listening() waits.
constexpr int kCallTimeoutMs = 1000;

// A property of an object of the service, read synchronously; null when it did not answer.
GVariant* property(GDBusConnection* connection, const char* path, const char* interface, const char* name) {
  GError* error = nullptr;
  // Without auto-start the question never launches a keyring service: when nobody owns the name,
  // the call fails and the result is null.
  GVariant* reply = g_dbus_connection_call_sync(connection, kServiceName, path, kProperties, "Get",
                                                g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  g_clear_error(&error);
  if (reply == nullptr) return nullptr;
  GVariant* value = nullptr;
  // Unpacking "v" gives a new reference, so the value outlives the reply and the caller must unref
  // it.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

}  // namespace

struct SecretServiceUnlocks::Listener {
  std::function<void()> onUnlock;
  GDBusConnection* connection = nullptr;
  GCancellable* cancellable = nullptr;
  guint collectionChanged = 0;
  guint propertiesChanged = 0;
  // What each collection was last seen as: true while locked. Only the loop's thread reads it.
  std::map<std::string, bool, std::less<>> locked;

  // Guards `done` and `watching`, which the loop's thread writes and listening() reads from other
  // threads.
  mutable std::mutex mutex;
  mutable std::condition_variable settled;
  bool done = false;
  bool watching = false;
  std::unique_ptr<atspi::GLibLoopThread> thread;

  // A collection seen locked or unlocked: an unlock is told. One not seen before counts as
  // locked until now (a collection made or loaded since the watch began).
  void seen(std::string_view path, bool isLocked) {
    auto found = locked.find(path);
    const bool was = found == locked.end() || found->second;
    if (found == locked.end()) {
      locked.emplace(std::string(path), isLocked);
    } else {
      found->second = isLocked;
    }
    // The map is updated first, so one unlock reported by both signals is told once: the first
    // report finds true and stores false, the second finds false and stays quiet. A path not in
    // the map that arrives unlocked is told; one that arrives locked is only stored.
    if (was && !isLocked && onUnlock) onUnlock();
  }

  // Reads the collection's "Locked" property without waiting, then takes it as seen.
  void readLocked(const std::string& path) {
    // The reply comes after readLocked has returned, so the path is copied here; the callback
    // takes ownership and frees it on every way out.
    struct Pending {
      Listener* listener;
      std::string path;
    };
    g_dbus_connection_call(
        connection, kServiceName, path.c_str(), kProperties, "Get",
        g_variant_new("(ss)", kCollectionInterface, "Locked"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        kCallTimeoutMs, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          g_clear_error(&error);
          // A cancelled, timed out or refused read ends here without touching the listener, and
          // the collection keeps its last known state.
          if (reply == nullptr) return;
          GVariant* value = nullptr;
          g_variant_get(reply, "(v)", &value);
          g_variant_unref(reply);
          if (!cancelled && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            pending->listener->seen(pending->path, g_variant_get_boolean(value) != FALSE);
          }
          g_variant_unref(value);
        },
        new Pending{this, path});
  }

  // The service says a collection changed (gnome-keyring says so of an unlock, and of every
  // item stored in it): its lock is read again.
  static void onCollectionChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(o)"))) return;
    const gchar* path = nullptr;
    g_variant_get(parameters, "(&o)", &path);
    static_cast<Listener*>(data)->readLocked(path);
  }

  // Services that announce their properties say the new "Locked" at once.
  static void onPropertiesChanged(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    auto* self = static_cast<Listener*>(data);
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    gboolean isLocked = FALSE;
    // The lookup fails when "Locked" is not among the changed properties, so other changes leave
    // the remembered state alone.
    if (g_variant_lookup(changed, "Locked", "b", &isLocked)) self->seen(path, isLocked != FALSE);
    g_variant_unref(changed);
  }

  // The collections as they stand now, and whether the default one is unlocked already.
  bool readCollections() {
    GVariant* collections = property(connection, kServicePath, kServiceInterface, "Collections");
    if (collections == nullptr) return false;
    if (g_variant_is_of_type(collections, G_VARIANT_TYPE_OBJECT_PATH_ARRAY)) {
      GVariantIter iter;
      g_variant_iter_init(&iter, collections);
      const gchar* path = nullptr;
      while (g_variant_iter_next(&iter, "&o", &path)) {
        if (GVariant* value = property(connection, path, kCollectionInterface, "Locked")) {
          // Stored directly rather than through seen(), so collections already unlocked do not
          // each call onUnlock. One whose read fails stays out of the map and therefore counts as
          // locked when a signal first mentions it.
          if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) locked[path] = g_variant_get_boolean(value) != FALSE;
          g_variant_unref(value);
        }
      }
    }
    g_variant_unref(collections);

    GError* error = nullptr;
    GVariant* alias = g_dbus_connection_call_sync(connection, kServiceName, kServicePath, kServiceInterface,
                                                  "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    g_clear_error(&error);
    if (alias == nullptr) return false;
    const gchar* path = nullptr;
    g_variant_get(alias, "(&o)", &path);
    const auto found = locked.find(std::string_view(path));
    // A default alias that leads to no collection in the map, or to one whose lock could not be
    // read, counts as not unlocked.
    const bool unlocked = found != locked.end() && !found->second;
    g_variant_unref(alias);
    return unlocked;
  }

  void setUp(const std::string& address) {
    connection = atspi::connectToBus(address, kCallTimeoutMs);
    bool unlockedAlready = false;
    if (connection != nullptr) {
      cancellable = g_cancellable_new();
      collectionChanged = g_dbus_connection_signal_subscribe(
          connection, nullptr, kServiceInterface, "CollectionChanged", kServicePath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
          onCollectionChanged, this, nullptr);
      // No object path is given, so this hears every collection; the match on the first argument
      // keeps out property changes of other interfaces.
      propertiesChanged = g_dbus_connection_signal_subscribe(connection, nullptr, kProperties, "PropertiesChanged",
                                                             nullptr, kCollectionInterface, G_DBUS_SIGNAL_FLAGS_NONE,
                                                             onPropertiesChanged, this, nullptr);
      // The match rules reach the bus before the reads: whatever changes after them is heard.
      unlockedAlready = readCollections();
    }
    {
      // Reached without a connection too, so listening() then returns false instead of waiting
      // forever.
      std::lock_guard lock(mutex);
      watching = connection != nullptr && collectionChanged != 0 && propertiesChanged != 0;
      done = true;
    }
    settled.notify_all();
    // Called outside the mutex and after `done` is set, so a slow callback does not hold up
    // listening(), and one that calls listening() itself does not deadlock.
    if (unlockedAlready && onUnlock) onUnlock();
  }

  void tearDown() {
    if (connection == nullptr) return;
    // Cancelling comes first, so that reads still in flight finish with an error instead of
    // reaching seen() during the shutdown.
    g_cancellable_cancel(cancellable);
    if (collectionChanged != 0) g_dbus_connection_signal_unsubscribe(connection, collectionChanged);
    if (propertiesChanged != 0) g_dbus_connection_signal_unsubscribe(connection, propertiesChanged);
    atspi::closeBusConnection(connection);
    connection = nullptr;
    g_object_unref(cancellable);
    cancellable = nullptr;
  }
};

SecretServiceUnlocks::SecretServiceUnlocks(std::function<void()> onUnlock, std::optional<std::string> busAddress)
    : listener_(std::make_unique<Listener>()) {
  // Set before the thread starts, because setUp may already call it.
  listener_->onUnlock = std::move(onUnlock);
  atspi::startListening(*listener_, std::move(busAddress));
}

SecretServiceUnlocks::~SecretServiceUnlocks() {
  // The thread ends (and unsubscribes) before the listener it points to goes.
  listener_->thread.reset();
}

bool SecretServiceUnlocks::listening() const {
  std::unique_lock lock(listener_->mutex);
  listener_->settled.wait(lock, [&] { return listener_->done; });
  return listener_->watching;
}

}  // namespace morvelt::linux_secrets
