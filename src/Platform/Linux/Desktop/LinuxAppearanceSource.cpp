#include "Platform/Linux/Desktop/LinuxAppearanceSource.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <string_view>

#include <gio/gio.h>

#include "Platform/Linux/Atspi/DBusSession.h"
#include "Platform/Linux/Atspi/GLibLoopThread.h"

namespace morvelt::linux_desktop {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* kA11yInterfaceSchema = "org.gnome.desktop.a11y.interface";

// A GSettings object for a schema that is installed, or null (creating one for a missing
// schema aborts the process).
GSettings* settingsIfInstalled(const char* schemaID) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
  if (schema == nullptr) return nullptr;
  g_settings_schema_unref(schema);
  return g_settings_new(schemaID);
}

bool hasKey(GSettings* settings, const char* key) {
  GSettingsSchema* schema = nullptr;
  g_object_get(settings, "settings-schema", &schema, nullptr);
  const bool has = schema != nullptr && g_settings_schema_has_key(schema, key) != FALSE;
  if (schema != nullptr) g_settings_schema_unref(schema);
  return has;
}

std::optional<std::string> stringKey(GSettings* settings, const char* key) {
  if (settings == nullptr || !hasKey(settings, key)) return std::nullopt;
  gchar* value = g_settings_get_string(settings, key);
  std::string out = value != nullptr ? value : "";
  g_free(value);
  return out;
}

std::optional<bool> boolKey(GSettings* settings, const char* key) {
  if (settings == nullptr || !hasKey(settings, key)) return std::nullopt;
  return g_settings_get_boolean(settings, key) != FALSE;
}

// A portal value: a uint32, possibly wrapped in one or two variants (the older Read call).
std::optional<std::uint32_t> unwrapUint(GVariant* value) {
  GVariant* v = g_variant_ref(value);
  while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(v);
    g_variant_unref(v);
    v = inner;
  }
  std::optional<std::uint32_t> out;
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(v);
  g_variant_unref(v);
  return out;
}

}  // namespace

DesktopAppearance LinuxAppearanceSource::combine(const Settings& s, bool screenReader) {
  DesktopAppearance a;
  a.screenReader = screenReader;
  const auto darkTheme = [&] {
    std::string theme = s.gnomeTheme.value_or("");
    std::transform(theme.begin(), theme.end(), theme.begin(), [](unsigned char c) { return std::tolower(c); });
    return theme.find("-dark") != std::string::npos || theme.find(":dark") != std::string::npos;
  };
  if (s.portalColorScheme && *s.portalColorScheme != 0) {
    a.dark = *s.portalColorScheme == 1;
  } else if (s.gnomeColorScheme && *s.gnomeColorScheme == "prefer-dark") {
    a.dark = true;
  } else if (s.gnomeColorScheme && *s.gnomeColorScheme == "prefer-light") {
    a.dark = false;
  } else if (s.gnomeColorScheme || s.gnomeTheme) {
    // GNOME's "default" scheme is its light look, unless the theme itself is a dark one: an
    // answer as much as "prefer-dark" is, so a switch back from dark is followed.
    a.dark = darkTheme();
  }
  if (s.portalContrast) {
    a.highContrast = *s.portalContrast == 1;
  } else if (s.gnomeHighContrast) {
    a.highContrast = *s.gnomeHighContrast;
  }
  if (s.gnomeAnimations) a.reduceMotion = !*s.gnomeAnimations;
  return a;
}

struct LinuxAppearanceSource::Impl {
  LinuxAppearanceSource* owner = nullptr;
  std::unique_ptr<atspi::DBusSession> session;
  std::unique_ptr<atspi::GLibLoopThread> loop;
  int timeoutMs = 500;
  GSettings* interface = nullptr;
  GSettings* a11y = nullptr;
  guint portalSubscription = 0;
  std::mutex mutex;
  std::condition_variable ready;
  bool started = false;

  std::optional<std::uint32_t> readPortal(const char* key) {
    // Never starts a portal: one that does not run already gives no answer.
    for (const char* method : {"ReadOne", "Read"}) {
      GError* error = nullptr;
      GVariant* reply = g_dbus_connection_call_sync(session->connection(), kPortal, kPortalPath, kPortalSettings,
                                                    method, g_variant_new("(ss)", kAppearanceNamespace, key), nullptr,
                                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, &error);
      if (reply == nullptr) {
        const bool unknownMethod = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
        g_clear_error(&error);
        if (unknownMethod) continue;  // a portal older than ReadOne
        return std::nullopt;
      }
      std::optional<std::uint32_t> out;
      if (g_variant_n_children(reply) == 1) {
        GVariant* value = g_variant_get_child_value(reply, 0);
        out = unwrapUint(value);
        g_variant_unref(value);
      }
      g_variant_unref(reply);
      return out;
    }
    return std::nullopt;
  }

  void readAll() {
    Settings s;
    s.portalColorScheme = readPortal("color-scheme");
    s.portalContrast = readPortal("contrast");
    s.gnomeColorScheme = stringKey(interface, "color-scheme");
    s.gnomeTheme = stringKey(interface, "gtk-theme");
    s.gnomeAnimations = boolKey(interface, "enable-animations");
    s.gnomeHighContrast = boolKey(a11y, "high-contrast");
    {
      std::lock_guard lock(owner->mutex_);
      owner->settings_ = s;
    }
    owner->changed();
  }

  static void onPortalChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    if (ns != nullptr && std::string_view(ns) == kAppearanceNamespace && key != nullptr) {
      const auto v = unwrapUint(value);
      {
        std::lock_guard lock(self->owner->mutex_);
        if (std::string_view(key) == "color-scheme") self->owner->settings_.portalColorScheme = v;
        if (std::string_view(key) == "contrast") self->owner->settings_.portalContrast = v;
      }
      self->owner->changed();
    }
    if (value != nullptr) g_variant_unref(value);
  }

  static void onSettingsChanged(GSettings*, const gchar*, gpointer data) { static_cast<Impl*>(data)->readAll(); }

  void setUp() {
    // GSettings reads through dconf over the session bus; created here, its change signals come
    // to this thread.
    interface = settingsIfInstalled(kInterfaceSchema);
    a11y = settingsIfInstalled(kA11yInterfaceSchema);
    for (GSettings* settings : {interface, a11y}) {
      if (settings != nullptr) g_signal_connect(settings, "changed", G_CALLBACK(&Impl::onSettingsChanged), this);
    }
    portalSubscription = g_dbus_connection_signal_subscribe(
        session->connection(), kPortal, kPortalSettings, "SettingChanged", kPortalPath, kAppearanceNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::onPortalChanged, this, nullptr);
    readAll();
    std::lock_guard lock(mutex);
    started = true;
    ready.notify_all();
  }

  void tearDown() {
    g_dbus_connection_signal_unsubscribe(session->connection(), portalSubscription);
    for (GSettings* settings : {interface, a11y}) {
      if (settings == nullptr) continue;
      g_signal_handlers_disconnect_by_data(settings, this);
      g_object_unref(settings);
    }
  }
};

std::shared_ptr<LinuxAppearanceSource> LinuxAppearanceSource::start(std::shared_ptr<ScreenReaderStatus> screenReader,
                                                                    int timeoutMs) {
  std::shared_ptr<LinuxAppearanceSource> source(new LinuxAppearanceSource());
  source->screenReader_ = std::move(screenReader);
  if (source->screenReader_) {
    source->screenReaderWatch_ = source->screenReader_->observe([s = source.get()] { s->changed(); });
  }
  // GSettings' dconf backend would start a bus of its own when there is none.
  auto session = atspi::DBusSession::open(timeoutMs);
  if (!session) return source;
  auto impl = std::make_shared<Impl>();
  impl->owner = source.get();
  impl->session = std::move(session);
  impl->timeoutMs = timeoutMs;
  impl->loop = std::make_unique<atspi::GLibLoopThread>([i = impl.get()] { i->setUp(); },
                                                       [i = impl.get()] { i->tearDown(); });
  {
    std::unique_lock lock(impl->mutex);
    impl->ready.wait_for(lock, std::chrono::milliseconds(4 * timeoutMs + 500), [&] { return impl->started; });
  }
  source->impl_ = std::move(impl);
  return source;
}

LinuxAppearanceSource::~LinuxAppearanceSource() {
  screenReaderWatch_.reset();
  if (impl_) impl_->loop.reset();
}

DesktopAppearance LinuxAppearanceSource::read() const {
  Settings s;
  {
    std::lock_guard lock(mutex_);
    s = settings_;
  }
  return combine(s, screenReader_ && screenReader_->isRunning());
}

void LinuxAppearanceSource::changed() { observers_.notify(); }

}  // namespace morvelt::linux_desktop
