#include "Platform/Linux/Desktop/LinuxInputMethods.h"

#include <gio/gio.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace morvelt::linux_desktop {
namespace {

// The names input methods' daemons own on the session bus.
constexpr std::array<const char*, 3> daemonNames{"org.freedesktop.IBus", "org.fcitx.Fcitx5", "org.fcitx.Fcitx"};
// How long an answer about the daemons is kept.
constexpr std::chrono::seconds daemonAnswerAge{3};

std::optional<std::string> readEnvironment(std::int32_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool askBus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  bool owned = false;
  for (const char* name : daemonNames) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 250, nullptr, &error);
    if (reply == nullptr) {
      g_clear_error(&error);
      continue;
    }
    gboolean has = FALSE;
    g_variant_get(reply, "(b)", &has);
    g_variant_unref(reply);
    if (has) {
      owned = true;
      break;
    }
  }
  g_object_unref(bus);
  return owned;
}

// A toolkit's module that is no input method's: the toolkit's own composing, or none.
bool plainModule(std::string_view value) {
  return value.empty() || value == "simple" || value == "none" || value == "gtk-im-context-simple" ||
         value == "compose" || value == "xim";
}

}  // namespace

LinuxInputMethods::LinuxInputMethods() : LinuxInputMethods(Options{}) {}

LinuxInputMethods::LinuxInputMethods(Options options) : options_(std::move(options)) {
  if (!options_.environment) options_.environment = readEnvironment;
  if (!options_.daemonRuns) options_.daemonRuns = askBus;
}

std::optional<bool> LinuxInputMethods::named(std::string_view environment) {
  bool said = false;
  bool through = false;
  while (!environment.empty()) {
    const std::size_t end = environment.find('\0');
    const std::string_view entry = environment.substr(0, end);
    environment.remove_prefix(end == std::string_view::npos ? environment.size() : end + 1);
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = entry.substr(0, equals);
    const std::string_view value = entry.substr(equals + 1);
    if (name == "GTK_IM_MODULE" || name == "QT_IM_MODULE") {
      said = true;
      if (!plainModule(value)) through = true;
    } else if (name == "XMODIFIERS") {
      said = true;
      // "@im=ibus"; "@im=none" and an empty one name no server.
      const std::size_t at = value.find("@im=");
      if (at != std::string_view::npos) {
        const std::string_view server = value.substr(at + 4, value.find('@', at + 4) - (at + 4));
        if (!server.empty() && server != "none") through = true;
      }
    }
  }
  if (!said) return std::nullopt;
  return through;
}

bool LinuxInputMethods::inPath(std::int32_t pid) {
  if (pid < 1) return false;
  std::unique_lock lock(lock_);
  auto found = named_.find(pid);
  if (found == named_.end()) {
    lock.unlock();
    const auto environment = options_.environment(pid);
    const std::optional<bool> answer = environment ? named(*environment) : std::nullopt;
    lock.lock();
    // Processes come and go: the answers of old ones are not kept for ever.
    if (named_.size() >= 256) named_.clear();
    found = named_.insert_or_assign(pid, answer).first;
  }
  if (found->second) return *found->second;
  const auto now = std::chrono::steady_clock::now();
  if (!daemon_ || now - daemonAsked_ > daemonAnswerAge) {
    lock.unlock();
    const bool runs = options_.daemonRuns();
    lock.lock();
    daemon_ = runs;
    daemonAsked_ = now;
  }
  return *daemon_;
}

}  // namespace morvelt::linux_desktop
