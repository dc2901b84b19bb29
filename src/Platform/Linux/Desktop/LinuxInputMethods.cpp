/*
 * Tells whether a process's typing goes through an input method. Its environment settles the
 * matter when it holds one of the toolkit variables; otherwise its mapped files show which modules
 * are loaded, and the session bus whether their daemon runs. inPath drives these steps and keeps
 * what it learns per pid, while the daemon answers are shared by all processes. One mutex guards
 * both caches and is let go around each file read and bus call, so cached entries can change
 * during a wait.
 */
#include "Platform/Linux/Desktop/LinuxInputMethods.h"

#include <gio/gio.h>

#include <array>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>

namespace morvelt::linux_desktop {
namespace {

// The names input methods' daemons own on the session bus.
constexpr std::array<const char*, 1> ibusNames{"org.freedesktop.IBus"};
constexpr std::array<const char*, 2> fcitxNames{"org.fcitx.Fcitx5", "org.fcitx.Fcitx"};
// How long an answer about the daemons is kept.
constexpr std::chrono::seconds daemonAnswerAge{3};

// Reads to the end of the stream because /proc files report no useful size. A file that cannot be
// opened gives nullopt, an empty one an empty string.
std::optional<std::string> readProcFile(std::int32_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Any module but "ibus" is taken as Fcitx. No bus, an error or a timeout counts as not running.
bool askBus(std::string_view module) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  bool owned = false;
  const auto names = module == "ibus" ? std::span<const char* const>(ibusNames) : std::span<const char* const>(fcitxNames);
  for (const char* name : names) {
    // The call takes over the floating argument, so only the reply needs an unref. It blocks for
    // up to 250 ms a name, so up to 500 ms for Fcitx's two.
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
  if (!options_.environment) options_.environment = [](std::int32_t pid) { return readProcFile(pid, "environ"); };
  if (!options_.mappedFiles) options_.mappedFiles = [](std::int32_t pid) { return readProcFile(pid, "maps"); };
  if (!options_.daemonRuns) options_.daemonRuns = askBus;
}

// One variable that names a module outweighs others that name none: GTK_IM_MODULE=xim with
// XMODIFIERS=@im=ibus gives true. nullopt means that none of the three is set, which is not the
// same as false.
std::optional<bool> LinuxInputMethods::named(std::string_view environment) {
  bool said = false;
  bool through = false;
  while (!environment.empty()) {
    const std::size_t end = environment.find('\0');
    const std::string_view entry = environment.substr(0, end);
    // The last entry may lack its NUL: then everything left is taken and the loop ends.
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
        // Without a second '@' the count is huge and substr cuts it to the end: "@im=ibus" gives
        // "ibus".
        const std::string_view server = value.substr(at + 4, value.find('@', at + 4) - (at + 4));
        if (!server.empty() && server != "none") through = true;
      }
    }
  }
  if (!said) return std::nullopt;
  return through;
}

LinuxInputMethods::Modules LinuxInputMethods::modulesIn(std::string_view mappedFiles) {
  // GTK 3's im-ibus.so and im-fcitx5.so, GTK 4's libim-ibus.so and libim-fcitx5.so, Qt's
  // libibusplatforminputcontextplugin.so and libfcitx5platforminputcontextplugin.so.
  const auto has = [&](std::string_view part) { return mappedFiles.find(part) != std::string_view::npos; };
  return Modules{has("im-ibus") || has("ibusplatforminputcontext"),
                 has("im-fcitx") || has("fcitxplatforminputcontext") || has("fcitx5platforminputcontext")};
}

// Called with the lock held and returns with it held. Two threads may ask at once; the later
// answer stays.
bool LinuxInputMethods::daemonRuns(std::unique_lock<std::mutex>& lock, Daemon& daemon, std::string_view module,
                                   std::chrono::steady_clock::time_point now) {
  if (!daemon.runs || now - daemon.asked > daemonAnswerAge) {
    lock.unlock();
    const bool runs = options_.daemonRuns(module);
    lock.lock();
    daemon.runs = runs;
    daemon.asked = now;
  }
  return *daemon.runs;
}

bool LinuxInputMethods::inPath(std::int32_t pid) {
  if (pid < 1) return false;
  if (options_.chromium && options_.chromium(pid)) return false;
  std::unique_lock lock(lock_);
  auto found = processes_.find(pid);
  if (found == processes_.end()) {
    lock.unlock();
    const auto environment = options_.environment(pid);
    const std::optional<bool> answer = environment ? named(*environment) : std::nullopt;
    lock.lock();
    // Processes come and go: the answers of old ones are not kept for ever.
    if (processes_.size() >= 256) processes_.clear();
    // The environment's answer is kept even when it is nullopt, so it is not read again while the
    // entry lasts.
    Process fresh;
    fresh.named = answer;
    found = processes_.insert_or_assign(pid, fresh).first;
  }
  if (found->second.named) return *found->second.named;
  // A toolkit loads its module as its first field takes the focus: read again until one is there.
  const auto now = std::chrono::steady_clock::now();
  // A copy, since another thread may clear the map while the lock is released.
  Process process = found->second;
  // Modules once found are final; an empty result is read again after more than three seconds, and
  // a failed read is not repeated for this entry.
  if (process.mapsReadable && (!process.modules || (process.modules == Modules{} && now - process.mapsRead > daemonAnswerAge))) {
    lock.unlock();
    const auto maps = options_.mappedFiles(pid);
    lock.lock();
    process.mapsReadable = maps.has_value();
    if (maps) process.modules = modulesIn(*maps);
    process.mapsRead = now;
    processes_[pid] = process;
  }
  // Files that cannot be read (another user's process) leave it to the daemons.
  const Modules modules = process.mapsReadable ? process.modules.value_or(Modules{}) : Modules{true, true};
  // With no module loaded the bus is not asked at all.
  return (modules.ibus && daemonRuns(lock, ibus_, "ibus", now)) ||
         (modules.fcitx && daemonRuns(lock, fcitx_, "fcitx", now));
}

}  // namespace morvelt::linux_desktop
