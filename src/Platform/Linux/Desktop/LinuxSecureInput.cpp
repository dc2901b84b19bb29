/*
 * Keeps a verdict on whether a password may be being typed, built from the focused element, the
 * front application and the screen lock. Each watcher's callback goes through the gate into
 * update(), which recomputes the whole verdict instead of patching it. The gate's mutex runs these
 * updates one at a time and shuts them out once destruction begins. A second mutex guards the
 * published reasons and holder, while the flag itself is atomic.
 */
#include "Platform/Linux/Desktop/LinuxSecureInput.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include <gio/gio.h>

#include "Platform/Linux/Atspi/DBusSession.h"
#include "Platform/Linux/Atspi/GLibLoopThread.h"
#include "Platform/Linux/Atspi/LinuxAccessibilityReader.h"

namespace morvelt::linux_desktop {
namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which bytes above 127 become where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

// Follows the screen saver's lock on the session bus, on its own thread.
class LinuxSecureInput::ScreenLock {
 public:
  // The thread starts last, since setUp() uses session_ and changed_. With no session bus there is
  // no thread, and locked() stays false.
  explicit ScreenLock(std::function<void()> changed) : changed_(std::move(changed)) {
    session_ = atspi::DBusSession::open();
    if (!session_) return;
    loop_ = std::make_unique<atspi::GLibLoopThread>(
        [this] { setUp(); }, [this] { g_dbus_connection_signal_unsubscribe(session_->connection(), subscription_); });
  }
  ScreenLock(const ScreenLock&) = delete;
  ScreenLock& operator=(const ScreenLock&) = delete;

  [[nodiscard]] bool locked() const { return locked_.load(); }

 private:
  static void onActiveChanged(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar*,
                              GVariant* parameters, gpointer data) {
    auto* self = static_cast<ScreenLock*>(data);
    const std::string_view name = interface != nullptr ? interface : "";
    // 11 is the length of "ScreenSaver", so org.freedesktop.ScreenSaver and org.gnome.ScreenSaver
    // both pass; the subscription itself filters by signal name only.
    if (name.size() < 11 || name.substr(name.size() - 11) != "ScreenSaver") return;
    // g_variant_get needs a matching type, so a signal with other arguments is dropped here.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    // Stored before the callback, because update() reads it back through locked().
    self->locked_ = active != FALSE;
    self->changed_();
  }

  void setUp() {
    GDBusConnection* c = session_->connection();
    // Subscribing before asking for the current state means a lock that falls between the two
    // steps is still reported.
    subscription_ = g_dbus_connection_signal_subscribe(c, nullptr, nullptr, "ActiveChanged", nullptr, nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, &ScreenLock::onActiveChanged, this,
                                                       nullptr);
    GError* error = nullptr;
    // Covers a session already locked at start. The call starts no screen saver service and waits
    // at most 250 ms; on failure locked_ keeps its value.
    GVariant* reply = g_dbus_connection_call_sync(
        c, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "GetActive",
        nullptr, G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 250, nullptr, &error);
    if (reply != nullptr) {
      gboolean active = FALSE;
      g_variant_get(reply, "(b)", &active);
      g_variant_unref(reply);
      if (active != FALSE) {
        locked_ = true;
        changed_();
      }
    }
    g_clear_error(&error);
  }

  std::function<void()> changed_;
  std::unique_ptr<atspi::DBusSession> session_;
  guint subscription_ = 0;
  std::atomic<bool> locked_{false};
  std::unique_ptr<atspi::GLibLoopThread> loop_;  // last: its thread ends before the rest goes
};

bool LinuxSecureInput::isPasswordPrompt(const RunningApplication& app) {
  // pinentry-gtk-2, pinentry-qt, x11-ssh-askpass, ksshaskpass, polkit-gnome-authentication-agent-1,
  // lxqt-policykit-agent, gcr-prompter (GNOME keyring), kwalletd (KDE wallet).
  static constexpr std::array<std::string_view, 7> markers{"pinentry",     "askpass",  "polkit", "policykit",
                                                           "gcr-prompter", "kwalletd", "keyring"};
  // A marker may sit anywhere in the id or name: "lxqt-policykit-agent" matches through
  // "policykit", though it doesn't contain "polkit".
  for (const std::string& text : {lowered(app.bundleID.value_or("")), lowered(app.name)}) {
    for (const auto m : markers) {
      if (text.find(m) != std::string::npos) return true;
    }
  }
  return false;
}

// The callback holds the gate weakly, so one that outlives the object does nothing. The mutex
// stays held throughout update() and isn't recursive, so nothing update() calls may fire such a
// callback on the same thread.
std::function<void()> LinuxSecureInput::through(const std::shared_ptr<Gate>& gate) {
  return [weak = std::weak_ptr<Gate>(gate)] {
    const auto g = weak.lock();
    if (!g) return;
    std::lock_guard lock(g->mutex);
    if (g->owner != nullptr) g->owner->update();
  };
}

LinuxSecureInput::LinuxSecureInput(Options options) : options_(std::move(options)) {
  gate_->owner = this;
  if (options_.focus) {
    focusObserver_ = options_.focus->observe([changed = through(gate_)](const auto&) { changed(); });
  }
  if (options_.front != nullptr) {
    frontObserver_ = options_.front->observeActivations([changed = through(gate_)](const auto&) { changed(); });
  }
  if (options_.watchScreenLock) {
    // Its thread may report before the pointer is stored: the gate holds it back till then.
    std::lock_guard lock(gate_->mutex);
    screenLock_ = std::make_unique<ScreenLock>(through(gate_));
  }
  // Computes the first verdict now, as a password field may already have the focus before any
  // watcher reports.
  through(gate_)();
}

LinuxSecureInput::~LinuxSecureInput() {
  {
    std::lock_guard lock(gate_->mutex);
    gate_->owner = nullptr;
  }
  // Reset with the gate unlocked: ScreenLock's thread may be waiting for that mutex in a callback,
  // and must get it to end.
  focusObserver_.reset();
  frontObserver_.reset();
  screenLock_.reset();
}

void LinuxSecureInput::update() {
  const auto front = options_.front != nullptr ? options_.front->frontmost() : std::nullopt;
  const auto focus = options_.focus ? options_.focus->current() : std::nullopt;
  Reasons r;
  std::optional<SecureInputHolder> holder;
  // A password field counts while its application is in front (or no front is known).
  if (focus && focus->isPassword() && (!front || front->pid <= 0 || front->pid == focus->pid)) {
    r.passwordField = true;
    holder = SecureInputHolder{focus->pid, front && front->pid == focus->pid ? front->name : std::string()};
  }
  if (front && isPasswordPrompt(*front)) {
    r.promptInFront = true;
    // A prompt replaces a password field's holder, while a locked screen names pid 0 only if
    // neither was found.
    holder = SecureInputHolder{front->pid, front->name};
  }
  if (screenLock_ && screenLock_->locked()) {
    r.screenLocked = true;
    if (!holder) holder = SecureInputHolder{0, std::string()};
  }
  // Taken only after the watchers have been queried, so holder() and reasons() wait just for the
  // copying and always see a matching pair.
  std::lock_guard lock(mutex_);
  reasons_ = r;
  holder_ = holder;
  enabled_.store(r.passwordField || r.promptInFront || r.screenLocked, std::memory_order_release);
}

std::optional<SecureInputHolder> LinuxSecureInput::holder() const {
  std::lock_guard lock(mutex_);
  return holder_;
}

LinuxSecureInput::Reasons LinuxSecureInput::reasons() const {
  std::lock_guard lock(mutex_);
  return reasons_;
}

}  // namespace morvelt::linux_desktop
