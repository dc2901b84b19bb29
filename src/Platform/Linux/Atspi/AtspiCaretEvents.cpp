/*
 * Delivers caret, text, focus and window signals of one process to a handler, by event name.
 * `watch` queues the subscribing on the loop thread, where `onSignal` unpacks each signal, has
 * `eventName` name it and calls the handler. Dropping the registration first marks the watch ended
 * under its mutex, then queues the unsubscribing. The subscription lists and the count of watches
 * belong to the loop thread and have no lock; only `ended` and the handler call are guarded.
 */
#include "Platform/Linux/Atspi/AtspiCaretEvents.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "Platform/Linux/Atspi/GLibLoopThread.h"

namespace morvelt::atspi {
namespace {

constexpr const char* kObjectEvents = "org.a11y.atspi.Event.Object";
constexpr const char* kWindowEvents = "org.a11y.atspi.Event.Window";
// What toolkits are asked to send while a watch runs ("object:state-changed:focused" stays
// asked for: the focus watcher relies on it too).
constexpr const char* kRequested[] = {"object:text-caret-moved", "object:text-selection-changed",
                                      "object:text-changed",     "object:bounds-changed",
                                      "window:activate",         "window:deactivate"};

// "TextCaretMoved" → "text-caret-moved".
std::string kebab(std::string_view member) {
  std::string out;
  for (std::size_t i = 0; i < member.size(); ++i) {
    const char c = member[i];
    if (c >= 'A' && c <= 'Z') {
      if (i > 0) out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Returns an empty string for a signal that is not handed on. "TextChanged" with detail
// "insert:system" gives "object:text-changed:insert"; "StateChanged" with "focused" and `detail1`
// 0, a loss of focus, gives nothing.
std::string AtspiCaretEvents::eventName(std::string_view interface, std::string_view member, std::string_view detail,
                                        int detail1) {
  // "insert:system" and the like: only the first part of a detail names the event.
  const std::string_view kind = detail.substr(0, detail.find(':'));
  if (interface == kWindowEvents) {
    if (member == "Activate" || member == "Deactivate") return "window:" + kebab(member);
    return {};
  }
  if (interface != kObjectEvents) return {};
  if (member == "TextCaretMoved" || member == "TextSelectionChanged" || member == "BoundsChanged") {
    return "object:" + kebab(member);
  }
  if (member == "TextChanged" && (kind == "insert" || kind == "delete"))
    return "object:text-changed:" + std::string(kind);
  // Gaining the focus; losing it is followed by another object's gain or a window's deactivation.
  if (member == "StateChanged" && kind == "focused" && detail1 != 0) return "object:state-changed:focused";
  return {};
}

struct AtspiCaretEvents::Impl {
  struct Watch {
    std::int32_t pid = 0;
    Handler handler;
    // Recursive so that a handler can drop its own registration: that locks the mutex again on the
    // same thread, which would deadlock a plain one.
    std::recursive_mutex mutex;  // held while the handler runs; `ended` set under it
    bool ended = false;
    // Loop thread only.
    std::vector<guint> subscriptions;
    bool counted = false;
  };

  std::shared_ptr<AtspiBus> bus;
  std::unique_ptr<GLibLoopThread> loop;
  // Loop thread only.
  int requested = 0;
  std::vector<std::shared_ptr<Watch>> active;

  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* member,
                       GVariant* parameters, gpointer data) {
    // `data` is a heap-allocated shared pointer belonging to this subscription, so the watch stays
    // alive for as long as GLib may still call here.
    auto& watch = **static_cast<std::shared_ptr<Watch>*>(data);
    if (g_variant_n_children(parameters) < 2) return;
    GVariant* d = g_variant_get_child_value(parameters, 0);
    GVariant* d1 = g_variant_get_child_value(parameters, 1);
    std::string detail;
    gint32 detail1 = 0;
    // The types are checked because the arguments come from another process; one of an unexpected
    // type leaves the detail empty or 0.
    if (g_variant_is_of_type(d, G_VARIANT_TYPE_STRING)) detail = g_variant_get_string(d, nullptr);
    if (g_variant_is_of_type(d1, G_VARIANT_TYPE_INT32)) detail1 = g_variant_get_int32(d1);
    g_variant_unref(d);
    g_variant_unref(d1);
    const std::string name = eventName(interface != nullptr ? interface : "", member != nullptr ? member : "", detail,
                                       detail1);
    if (name.empty()) return;
    std::lock_guard lock(watch.mutex);
    if (!watch.ended && watch.handler) watch.handler(name, detail1);
  }

  // Runs on the loop thread, since GLib delivers signals through the main context that was
  // thread-default at subscription. Applications are looked up once, here, and each one matching
  // the process gets two subscriptions.
  void subscribe(const std::shared_ptr<Watch>& watch) {
    if (bus->closed()) return;
    auto apps = bus->applications(250);
    if (!apps) return;
    GDBusConnection* c = bus->connection();
    for (const auto& app : apps.value()) {
      auto p = bus->pid(app.bus, 250);
      if (!p || p.value() != watch->pid) continue;
      for (const char* interface : {kObjectEvents, kWindowEvents}) {
        watch->subscriptions.push_back(g_dbus_connection_signal_subscribe(
            c, app.bus.c_str(), interface, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Impl::onSignal,
            new std::shared_ptr<Watch>(watch), [](gpointer box) { delete static_cast<std::shared_ptr<Watch>*>(box); }));
      }
    }
    watch->counted = true;
    active.push_back(watch);
    // Only the first watch asks the registry and only the last one withdraws: with two watches the
    // count goes 1, 2, and dropping one leaves 1, so the other keeps its events.
    if (requested++ == 0) {
      bus->registerEvent("object:state-changed:focused", 250);
      for (const char* event : kRequested) bus->registerEvent(event, 250);
    }
  }

  void unsubscribe(const std::shared_ptr<Watch>& watch) {
    for (guint id : watch->subscriptions) g_dbus_connection_signal_unsubscribe(bus->connection(), id);
    watch->subscriptions.clear();
    std::erase(active, watch);
    // A watch dropped before it subscribed, or whose subscribing failed, was not counted and must
    // not lower the count.
    if (!watch->counted) return;
    watch->counted = false;
    if (--requested == 0 && !bus->closed()) {
      for (const char* event : kRequested) bus->deregisterEvent(event, 250);
    }
  }

  void tearDown() {
    // Works on a copy because `unsubscribe` erases from `active`, which would invalidate both the
    // iteration and the reference passed in.
    auto left = active;
    for (const auto& watch : left) unsubscribe(watch);
  }
};

std::shared_ptr<AtspiCaretEvents> AtspiCaretEvents::start(std::shared_ptr<AtspiBus> bus) {
  if (!bus || bus->closed()) return nullptr;
  std::shared_ptr<AtspiCaretEvents> events(new AtspiCaretEvents());
  auto impl = std::make_shared<Impl>();
  impl->bus = std::move(bus);
  // The raw pointer is enough because Impl owns the loop; a shared one would form a cycle and keep
  // both alive.
  impl->loop = std::make_unique<GLibLoopThread>([] {}, [i = impl.get()] { i->tearDown(); });
  events->impl_ = std::move(impl);
  return events;
}

AtspiCaretEvents::~AtspiCaretEvents() {
  // Ends the loop while the rest of Impl still exists. `requested` and `active`, which `tearDown`
  // uses, are declared after `loop` and would otherwise be destroyed before it.
  if (impl_) impl_->loop.reset();
}

Registration AtspiCaretEvents::watch(std::int32_t pid, Handler handler) {
  auto watch = std::make_shared<Impl::Watch>();
  watch->pid = pid;
  watch->handler = std::move(handler);
  // Weak, so that neither queued work nor a registration that outlives this object keeps Impl
  // alive; once it is gone there is nothing left to unsubscribe.
  std::weak_ptr<Impl> weak = impl_;
  impl_->loop->invoke([weak, watch] {
    auto impl = weak.lock();
    if (!impl) return;
    {
      std::lock_guard lock(watch->mutex);
      if (watch->ended) return;  // dropped before it began
    }
    impl->subscribe(watch);
  });
  return Registration([weak, watch] {
    {
      // Waits for a handler running on the loop thread; none runs afterwards.
      std::lock_guard lock(watch->mutex);
      watch->ended = true;
    }
    if (auto impl = weak.lock()) {
      impl->loop->invoke([weak, watch] {
        if (auto i = weak.lock()) i->unsubscribe(watch);
      });
    }
  });
}

}  // namespace morvelt::atspi
