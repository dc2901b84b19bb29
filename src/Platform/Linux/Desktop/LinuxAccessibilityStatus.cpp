#include "Platform/Linux/Desktop/LinuxAccessibilityStatus.h"

#include <unistd.h>

#include <algorithm>
#include <set>

#include <gio/gio.h>

#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Atspi/DBusSession.h"

namespace morvelt::linux_desktop {
namespace {

constexpr std::uint64_t kKeepNS = 2'000'000'000;
constexpr const char* kLauncher = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";

std::uint64_t now() { return SystemClock::shared().uptimeNanoseconds(); }

}  // namespace

LinuxAccessibilityStatus::LinuxAccessibilityStatus(Options options) : options_(std::move(options)) {
  bus_ = options_.bus;
  switch_ = std::make_unique<BackgroundProbe<State>>(
      "com.morvelt.probe.a11y",
      [this] {
        std::lock_guard lock(mutex_);
        return read();
      },
      std::chrono::nanoseconds(kKeepNS));
}

LinuxAccessibilityStatus::~LinuxAccessibilityStatus() {
  // Its reading under way ends before what it reads with goes.
  switch_.reset();
}

atspi::DBusSession* LinuxAccessibilityStatus::session() const {
  if (session_ && g_dbus_connection_is_closed(session_->connection()) == 0) return session_.get();
  session_ = atspi::DBusSession::open(options_.timeoutMs);
  return session_.get();
}

AccessibilityStatus::State LinuxAccessibilityStatus::read() const {
  atspi::DBusSession* s = session();
  if (s == nullptr) return State::unknown;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(s->connection(), kLauncher, kPath, "org.freedesktop.DBus.Properties",
                                                "Get", g_variant_new("(ss)", kStatus, "IsEnabled"),
                                                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, options_.timeoutMs,
                                                nullptr, &error);
  if (reply == nullptr) {
    g_clear_error(&error);
    return State::unknown;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  State state = State::unknown;
  if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
    state = g_variant_get_boolean(value) != FALSE ? State::on : State::off;
  }
  if (value != nullptr) g_variant_unref(value);
  g_variant_unref(reply);
  return state;
}

AccessibilityStatus::State LinuxAccessibilityStatus::state() const { return switch_->value(); }

bool LinuxAccessibilityStatus::switchOn() {
  State state = State::unknown;
  {
    std::lock_guard lock(mutex_);
    if (atspi::DBusSession* s = session()) {
      GError* error = nullptr;
      GVariant* reply = g_dbus_connection_call_sync(
          s->connection(), kLauncher, kPath, "org.freedesktop.DBus.Properties", "Set",
          g_variant_new("(ssv)", kStatus, "IsEnabled", g_variant_new_boolean(TRUE)), nullptr, G_DBUS_CALL_FLAGS_NONE,
          options_.timeoutMs * 4, nullptr, &error);
      if (reply != nullptr) g_variant_unref(reply);
      g_clear_error(&error);
    }
    state = read();
  }
  switch_->set(state);
  return state == State::on;
}

std::optional<std::vector<RunningApplication>> LinuxAccessibilityStatus::applicationsOffTheBus() const {
  std::shared_ptr<atspi::AtspiBus> bus;
  {
    std::lock_guard lock(mutex_);
    if (!bus_ || bus_->closed()) bus_ = atspi::AtspiBus::connect(options_.timeoutMs);
    bus = bus_;
  }
  if (!bus) return std::nullopt;
  const std::uint64_t deadline = now() + static_cast<std::uint64_t>(options_.timeoutMs) * 1'000'000;
  auto ms = atspi::remainingMilliseconds(deadline);
  if (!ms) return std::nullopt;
  auto applications = bus->applications(*ms);
  if (!applications) return std::nullopt;
  std::set<std::int32_t> listening;
  for (const auto& app : applications.value()) {
    ms = atspi::remainingMilliseconds(deadline);
    if (!ms) return std::nullopt;
    if (auto pid = bus->pid(app.bus, *ms)) listening.insert(pid.value());
  }
  std::vector<RunningApplication> off;
  if (!options_.running) return off;
  const std::int32_t own = static_cast<std::int32_t>(getpid());
  for (auto& app : options_.running()) {
    if (app.pid <= 0 || app.pid == own || listening.contains(app.pid)) continue;
    const bool seen = std::any_of(off.begin(), off.end(),
                                  [&app](const RunningApplication& known) { return known.pid == app.pid; });
    if (!seen) off.push_back(std::move(app));
  }
  return off;
}

}  // namespace morvelt::linux_desktop
