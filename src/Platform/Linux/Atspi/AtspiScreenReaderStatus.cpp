#include "Platform/Linux/Atspi/AtspiScreenReaderStatus.h"

#include <condition_variable>
#include <mutex>
#include <string_view>

#include <gio/gio.h>

#include "Platform/Linux/Atspi/DBusSession.h"
#include "Platform/Linux/Atspi/GLibLoopThread.h"

namespace morvelt::atspi {
namespace {

constexpr const char* kLauncher = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";

}  // namespace

struct AtspiScreenReaderStatus::Impl {
  AtspiScreenReaderStatus* owner = nullptr;
  std::unique_ptr<DBusSession> session;
  std::unique_ptr<GLibLoopThread> loop;
  guint subscription = 0;
  int timeoutMs = 1000;
  std::mutex mutex;
  std::condition_variable ready;
  bool started = false;

  static void onPropertiesChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const gchar* interface = nullptr;
    GVariant* changed = nullptr;
    GVariant* invalidated = nullptr;
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, &invalidated);
    if (interface != nullptr && std::string_view(interface) == kStatus) {
      gboolean on = FALSE;
      if (g_variant_lookup(changed, "ScreenReaderEnabled", "b", &on)) {
        self->owner->set(on != FALSE);
      } else {
        // Invalidated without a value: ask.
        self->read();
      }
    }
    if (changed != nullptr) g_variant_unref(changed);
    if (invalidated != nullptr) g_variant_unref(invalidated);
  }

  void read() {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        session->connection(), kLauncher, kPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kStatus, "ScreenReaderEnabled"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs,
        nullptr, &error);
    if (reply == nullptr) {
      g_clear_error(&error);
      return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
      owner->set(g_variant_get_boolean(value) != FALSE);
    }
    if (value != nullptr) g_variant_unref(value);
    g_variant_unref(reply);
  }

  void setUp() {
    subscription = g_dbus_connection_signal_subscribe(
        session->connection(), kLauncher, "org.freedesktop.DBus.Properties", "PropertiesChanged", kPath, kStatus,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::onPropertiesChanged, this, nullptr);
    read();
    std::lock_guard lock(mutex);
    started = true;
    ready.notify_all();
  }

  void tearDown() { g_dbus_connection_signal_unsubscribe(session->connection(), subscription); }
};

std::shared_ptr<AtspiScreenReaderStatus> AtspiScreenReaderStatus::start(int timeoutMs) {
  std::shared_ptr<AtspiScreenReaderStatus> status(new AtspiScreenReaderStatus());
  auto session = DBusSession::open(timeoutMs);
  if (!session) return status;
  auto impl = std::make_shared<Impl>();
  impl->owner = status.get();
  impl->session = std::move(session);
  impl->timeoutMs = timeoutMs;
  impl->loop = std::make_unique<GLibLoopThread>([i = impl.get()] { i->setUp(); }, [i = impl.get()] { i->tearDown(); });
  {
    // The first answer is known when start returns.
    std::unique_lock lock(impl->mutex);
    impl->ready.wait_for(lock, std::chrono::milliseconds(timeoutMs + 100), [&] { return impl->started; });
  }
  status->impl_ = std::move(impl);
  return status;
}

AtspiScreenReaderStatus::~AtspiScreenReaderStatus() {
  if (impl_) impl_->loop.reset();
}

void AtspiScreenReaderStatus::set(bool running) {
  if (running_.exchange(running) != running) observers_.notify();
}

}  // namespace morvelt::atspi
