#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include "Platform/Base/ObserverList.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Atspi/GLibLoopThread.h"

namespace morvelt::atspi {
namespace {

// How many objects the search asks after the first element marked focused that takes no text.
constexpr int focusSearchAfterFirst = 300;

}  // namespace

bool takesText(AtspiBus& bus, const AtspiObject& object, const AtspiStates& states, std::uint64_t deadlineNS) {
  if (states.has(ATSPI_STATE_EDITABLE)) return true;
  const auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return false;
  const auto role = bus.role(object, *ms);
  return role && role.value() == ATSPI_ROLE_TERMINAL;
}

AtspiResult<std::optional<AtspiObject>> findFocused(AtspiBus& bus, const AtspiObject& application,
                                                    std::uint64_t deadlineNS, int maxObjects) {
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto windows = bus.children(application, *ms);
  if (!windows) return fail(windows.error());
  // The active window holds the focus; without one marked active, look through them all.
  std::vector<AtspiObject> stack;
  for (const auto& w : windows.value()) {
    ms = remainingMilliseconds(deadlineNS);
    if (!ms) return fail(AXError::cannotComplete);
    auto st = bus.states(w, *ms);
    if (!st) {
      if (st.error() == AXError::cannotComplete) return fail(st.error());
      continue;
    }
    if (st.value().has(ATSPI_STATE_ACTIVE)) stack.push_back(w);
  }
  if (stack.empty()) stack = windows.value();
  // Where the toolkit answers which of a window's objects are focused in one request (GTK 3 with its
  // deep trees: Geany's editor lies some 230 objects in), that answer is taken, the element that
  // takes text among them first.
  std::vector<AtspiObject> unanswered;
  for (const AtspiObject& window : stack) {
    ms = remainingMilliseconds(deadlineNS);
    if (!ms) return fail(AXError::cannotComplete);
    AtspiStates focused;
    focused.bits = std::uint64_t{1} << ATSPI_STATE_FOCUSED;
    auto matches = bus.matching(window, focused, *ms);
    if (!matches) {
      if (matches.error() == AXError::cannotComplete) return fail(matches.error());
      unanswered.push_back(window);
      continue;
    }
    for (const AtspiObject& object : matches.value()) {
      ms = remainingMilliseconds(deadlineNS);
      if (!ms) return fail(AXError::cannotComplete);
      auto st = bus.states(object, *ms);
      if (st && takesText(bus, object, st.value(), deadlineNS)) return std::optional<AtspiObject>(object);
    }
    if (!matches.value().empty()) return std::optional<AtspiObject>(matches.value().front());
  }
  stack = std::move(unanswered);
  // Qt 5 marks every widget focused whose focus proxy has the focus: KDE's editor marks its tabs,
  // panes and status bar buttons along with its view. An element that takes text (editable, or a
  // terminal's screen) is the focus; another element marked focused is the answer only when none
  // is found among the next objects.
  std::optional<AtspiObject> first;
  int searchUntil = maxObjects;
  bool incomplete = false;
  int asked = 0;
  while (!stack.empty() && asked < std::min(maxObjects, searchUntil)) {
    const AtspiObject object = stack.back();
    stack.pop_back();
    ++asked;
    ms = remainingMilliseconds(deadlineNS);
    if (!ms) {
      incomplete = true;
      break;
    }
    auto st = bus.states(object, *ms);
    if (!st) {
      if (st.error() == AXError::cannotComplete) {
        incomplete = true;
        break;
      }
      continue;
    }
    if (st.value().has(ATSPI_STATE_FOCUSED)) {
      if (takesText(bus, object, st.value(), deadlineNS)) return std::optional<AtspiObject>(object);
      if (!remainingMilliseconds(deadlineNS)) {
        incomplete = true;
        break;
      }
      if (!first) {
        first = object;
        searchUntil = asked + focusSearchAfterFirst;
      }
    }
    // Hidden parts cannot hold the focus (GTK 4 marks its parts visible, never showing); the
    // children of lists and tables come and go.
    const bool shown = st.value().has(ATSPI_STATE_SHOWING) || st.value().has(ATSPI_STATE_VISIBLE);
    if (!shown || st.value().has(ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
    ms = remainingMilliseconds(deadlineNS);
    if (!ms) {
      incomplete = true;
      break;
    }
    auto kids = bus.children(object, *ms);
    if (!kids) {
      if (kids.error() == AXError::cannotComplete) {
        incomplete = true;
        break;
      }
      continue;
    }
    for (auto it = kids.value().rbegin(); it != kids.value().rend(); ++it) stack.push_back(*it);
  }
  if (first) return first;
  if (incomplete) return fail(AXError::cannotComplete);
  return std::optional<AtspiObject>();
}

bool AtspiFocusWatcher::Focus::isPassword() const noexcept { return role == ATSPI_ROLE_PASSWORD_TEXT; }

struct AtspiFocusWatcher::Impl {
  std::shared_ptr<AtspiBus> bus;
  std::unique_ptr<GLibLoopThread> loop;
  guint stateSubscription = 0;
  guint ownerSubscription = 0;
  mutable std::mutex mutex;
  std::optional<Focus> focus;
  ObserverList<std::optional<Focus>> observers;

  void set(std::optional<Focus> next) {
    {
      std::lock_guard lock(mutex);
      if (focus == next) return;
      focus = next;
    }
    observers.notify(next);
  }

  void focused(const AtspiObject& object) {
    Focus f;
    f.object = object;
    auto role = bus->role(object, 250);
    if (role) f.role = role.value();
    auto pid = bus->pid(object.bus, 250);
    if (pid) f.pid = pid.value();
    set(f);
  }

  void findInitialFocus() {
    const std::uint64_t deadline = SystemClock::shared().uptimeNanoseconds() + 1'000'000'000;
    auto apps = bus->applications(250);
    if (!apps) return;
    for (const auto& app : apps.value()) {
      auto found = findFocused(*bus, app, deadline, 500);
      if (found && found.value()) {
        focused(*found.value());
        return;
      }
    }
  }

  static void onStateChanged(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (sender == nullptr || path == nullptr || g_variant_n_children(parameters) < 2) return;
    GVariant* detail = g_variant_get_child_value(parameters, 0);
    GVariant* detail1 = g_variant_get_child_value(parameters, 1);
    const bool isFocus = g_variant_is_of_type(detail, G_VARIANT_TYPE_STRING) &&
                         std::string_view(g_variant_get_string(detail, nullptr)) == "focused";
    const bool on = g_variant_is_of_type(detail1, G_VARIANT_TYPE_INT32) && g_variant_get_int32(detail1) != 0;
    g_variant_unref(detail);
    g_variant_unref(detail1);
    if (!isFocus) return;
    const AtspiObject object{sender, path};
    if (on) {
      self->focused(object);
    } else {
      std::optional<Focus> current;
      {
        std::lock_guard lock(self->mutex);
        current = self->focus;
      }
      if (current && current->object == object) self->set(std::nullopt);
    }
  }

  static void onOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (name == nullptr || newOwner == nullptr || *newOwner != '\0') return;
    std::optional<Focus> current;
    {
      std::lock_guard lock(self->mutex);
      current = self->focus;
    }
    // The application holding the focus left the bus.
    if (current && current->object.bus == name) self->set(std::nullopt);
  }

  void setUp() {
    GDBusConnection* c = bus->connection();
    stateSubscription = g_dbus_connection_signal_subscribe(c, nullptr, "org.a11y.atspi.Event.Object", "StateChanged",
                                                           nullptr, "focused", G_DBUS_SIGNAL_FLAGS_NONE,
                                                           &Impl::onStateChanged, this, nullptr);
    ownerSubscription = g_dbus_connection_signal_subscribe(
        c, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::onOwnerChanged, this, nullptr);
    // Toolkits send focus events only while someone has asked the registry for them.
    bus->registerEvent("object:state-changed:focused", 1000);
    findInitialFocus();
  }

  void tearDown() {
    g_dbus_connection_signal_unsubscribe(bus->connection(), stateSubscription);
    g_dbus_connection_signal_unsubscribe(bus->connection(), ownerSubscription);
  }
};

std::shared_ptr<AtspiFocusWatcher> AtspiFocusWatcher::start(std::shared_ptr<AtspiBus> bus) {
  if (!bus || bus->closed()) return nullptr;
  std::shared_ptr<AtspiFocusWatcher> watcher(new AtspiFocusWatcher(bus));
  auto impl = std::make_shared<Impl>();
  impl->bus = std::move(bus);
  impl->loop = std::make_unique<GLibLoopThread>([i = impl.get()] { i->setUp(); }, [i = impl.get()] { i->tearDown(); });
  watcher->impl_ = std::move(impl);
  return watcher;
}

AtspiFocusWatcher::~AtspiFocusWatcher() {
  if (impl_) impl_->loop.reset();
}

std::optional<AtspiFocusWatcher::Focus> AtspiFocusWatcher::current() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->focus;
}

Registration AtspiFocusWatcher::observe(Observer observer) { return impl_->observers.add(std::move(observer)); }

}  // namespace morvelt::atspi
