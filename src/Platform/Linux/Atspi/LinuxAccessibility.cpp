/*
 * Answers questions about the focus, role, selection and text of other applications' elements by
 * asking over the accessibility bus. A watcher keeps the last focused object up to date from bus
 * signals on its own loop thread, guarded by a mutex; the reader tries that object first and
 * otherwise searches the object trees. The element and text queries turn their timeout into one
 * deadline and give each bus call what is left of it. Text is read only after a check of the role,
 * and offsets are converted where a toolkit counts characters instead of UTF-16 units.
 */
#include "Platform/Linux/Atspi/LinuxAccessibility.h"

#include <algorithm>
#include <vector>

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include "Platform/Base/Clock.h"
#include "Platform/Linux/Atspi/GLibLoopThread.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::x11 {
namespace {

constexpr const char* kText = "org.a11y.atspi.Text";
constexpr float kDefaultTimeout = 0.25f;

std::uint64_t now() { return SystemClock::shared().uptimeNanoseconds(); }

std::uint64_t deadlineAfter(float seconds) {
  // A negative or NaN timeout counts as zero, as converting it to an unsigned number would be
  // undefined. The deadline is then already reached at the first check. A timeout of 0.25 gives
  // 250,000,000 ns.
  const double ns = static_cast<double>(seconds > 0.0f ? seconds : 0.0f) * 1e9;
  return now() + static_cast<std::uint64_t>(ns);
}

// Milliseconds left before the deadline, or nothing when it has passed.
std::optional<int> remaining(std::uint64_t deadlineNS) {
  const std::uint64_t t = now();
  if (t >= deadlineNS) return std::nullopt;
  // Rounded up, so that a remainder below one millisecond does not become a timeout of 0:
  // 1,500,000 ns left gives 2 ms, 1 ns gives 1 ms. The cap of ten minutes keeps the value within
  // an int.
  const std::uint64_t ms = (deadlineNS - t + 999'999) / 1'000'000;
  return static_cast<int>(std::min<std::uint64_t>(ms, 600'000));
}

// UTF-16 length of the first `characters` scalars of a text (all of it when it has fewer).
std::int64_t utf16Prefix(std::string_view text, std::int64_t characters) {
  std::int64_t units = 0;
  std::size_t pos = 0;
  for (std::int64_t i = 0; i < characters && pos < text.size(); ++i) {
    const char32_t c = unicode::decodeNext(text, pos);
    // A scalar above U+FFFF takes a surrogate pair, so the first 2 characters of "a😀b" make 3
    // units.
    units += c > 0xFFFF ? 2 : 1;
  }
  return units;
}

// The byte offset in a text where `units` UTF-16 units have passed (the end when fewer).
std::size_t bytesForUTF16(std::string_view text, std::int64_t units) {
  // Zero and below are caught first, because a negative count would turn into a huge one in the
  // cast to size_t.
  return units <= 0 ? 0 : unicode::utf8Offset(text, static_cast<std::size_t>(units));
}

}  // namespace

std::string macRole(std::uint32_t role, const AtspiStates& states) {
  // The role alone does not settle each case: an entry needs its multi-line state and a paragraph
  // its editable state, so callers must fetch both. Roles not listed become AXUnknown, not an
  // error.
  switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT: return "AXSecureTextField";
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY: return states.has(ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXTextField";
    case ATSPI_ROLE_DOCUMENT_TEXT: return "AXTextArea";
    case ATSPI_ROLE_PARAGRAPH: return states.has(ATSPI_STATE_EDITABLE) ? "AXTextArea" : "AXStaticText";
    case ATSPI_ROLE_COMBO_BOX: return "AXComboBox";
    case ATSPI_ROLE_DOCUMENT_WEB: return "AXWebArea";
    case ATSPI_ROLE_PUSH_BUTTON: return "AXButton";
    case ATSPI_ROLE_SPIN_BUTTON: return "AXIncrementor";
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG: return "AXWindow";
    case ATSPI_ROLE_LABEL: return "AXStaticText";
    default: return "AXUnknown";
  }
}

// Searches depth first with a stack of its own instead of recursion. The result has three forms:
// the focused object, an empty optional when none was found, or an error when time ran out or the
// window list could not be had. `maxObjects` bounds the second loop only; the states asked of the
// windows before it are not counted.
AtspiResult<std::optional<AtspiObject>> findFocused(AtspiBus& bus, const AtspiObject& application,
                                                    std::uint64_t deadlineNS, int maxObjects) {
  auto ms = remaining(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto windows = bus.children(application, *ms);
  if (!windows) return fail(windows.error());
  // The active window holds the focus; without one marked active, look through them all.
  std::vector<AtspiObject> stack;
  for (const auto& w : windows.value()) {
    ms = remaining(deadlineNS);
    if (!ms) return fail(AXError::cannotComplete);
    auto st = bus.states(w, *ms);
    if (!st) {
      // Only a time-out ends the search. Another error skips this window, since one that cannot
      // answer need not stop the others from being looked at.
      if (st.error() == AXError::cannotComplete) return fail(st.error());
      continue;
    }
    if (st.value().has(ATSPI_STATE_ACTIVE)) stack.push_back(w);
  }
  if (stack.empty()) stack = windows.value();
  int asked = 0;
  while (!stack.empty() && asked < maxObjects) {
    const AtspiObject object = stack.back();
    stack.pop_back();
    ++asked;
    ms = remaining(deadlineNS);
    if (!ms) return fail(AXError::cannotComplete);
    auto st = bus.states(object, *ms);
    if (!st) {
      if (st.error() == AXError::cannotComplete) return fail(st.error());
      continue;
    }
    if (st.value().has(ATSPI_STATE_FOCUSED)) return std::optional<AtspiObject>(object);
    // Hidden parts cannot hold the focus; the children of lists and tables come and go.
    if (!st.value().has(ATSPI_STATE_SHOWING) || st.value().has(ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
    ms = remaining(deadlineNS);
    if (!ms) return fail(AXError::cannotComplete);
    auto kids = bus.children(object, *ms);
    if (!kids) {
      if (kids.error() == AXError::cannotComplete) return fail(kids.error());
      continue;
    }
    // Pushed in reverse, so that the first child is popped first: with children A, B and C, A and
    // everything below it is visited before B.
    for (auto it = kids.value().rbegin(); it != kids.value().rend(); ++it) stack.push_back(*it);
  }
  // Reaching the object limit also ends here, so an empty result does not prove that nothing has
  // the focus.
  return std::optional<AtspiObject>();
}

// ---------------------------------------------------------------------------------------------
// Focus watcher

bool AtspiFocusWatcher::Focus::isPassword() const noexcept { return role == ATSPI_ROLE_PASSWORD_TEXT; }

// The loop thread writes `focus` and any thread may read it through current(), so each access
// takes the mutex. The bus callbacks hold a plain pointer to this object, which must therefore
// outlive the loop.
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
      // A repeated report of the same focus stops here and observers hear nothing of it.
      if (focus == next) return;
      focus = next;
    }
    // Called with the mutex released, so an observer may call current() without a deadlock.
    observers.notify(next);
  }

  void focused(const AtspiObject& object) {
    Focus f;
    f.object = object;
    // A failed role or pid request leaves that field at its default and the focus is still
    // published. Both requests run on the loop thread, so later signals wait until they are done.
    auto role = bus->role(object, 250);
    if (role) f.role = role.value();
    auto pid = bus->pid(object.bus, 250);
    if (pid) f.pid = pid.value();
    set(f);
  }

  void findInitialFocus() {
    // The one second is shared by all applications, while the limit of 500 objects applies to
    // each. An application that fails is passed over; once the time is up, the remaining searches
    // fail at their first check.
    const std::uint64_t deadline = now() + 1'000'000'000;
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
    // The signal may come from any application on the bus, so the argument count and types are
    // checked before the values are read. The first argument names the state; the second is
    // non-zero when it was gained and 0 when lost.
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
      // A loss counts only for the object held as the focus. When focus moves from A to B and the
      // signals arrive as "B gained, A lost", the late loss of A leaves B in place.
      if (current && current->object == object) self->set(std::nullopt);
    }
  }

  static void onOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    // The "&s" formats lend pointers into `parameters`, so nothing is freed and the strings must
    // not be kept beyond this call.
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    // An empty new owner means that the name has left the bus; a name that appears or changes
    // hands is of no interest here.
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
    ownerSubscription = g_dbus_connection_signal_subscribe(c, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                           "NameOwnerChanged", "/org/freedesktop/DBus", nullptr,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, &Impl::onOwnerChanged, this,
                                                           nullptr);
    // Toolkits send focus events only while someone has asked the registry for them.
    bus->registerEvent("object:state-changed:focused", 1000);
    // Runs after subscribing, so no change is missed in between. Signals that arrive during the
    // search are dispatched once the loop runs, and a newer focus then replaces the one found
    // here.
    findInitialFocus();
  }

  // Runs on the loop thread, where the callbacks run too, so none is under way while the
  // subscriptions are removed.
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
  // The bus must be set before this line, because the new thread calls setUp at once. The closures
  // take a plain pointer, as a shared one would let the thread keep its own owner alive.
  impl->loop = std::make_unique<GLibLoopThread>([i = impl.get()] { i->setUp(); }, [i = impl.get()] { i->tearDown(); });
  watcher->impl_ = std::move(impl);
  return watcher;
}

AtspiFocusWatcher::~AtspiFocusWatcher() {
  // Joins the thread while the other members still exist. Left to the member order, the observers,
  // the focus and the mutex would be destroyed before the loop, with callbacks still able to use
  // them.
  if (impl_) impl_->loop.reset();
}

std::optional<AtspiFocusWatcher::Focus> AtspiFocusWatcher::current() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->focus;
}

Registration AtspiFocusWatcher::observe(Observer observer) { return impl_->observers.add(std::move(observer)); }

// ---------------------------------------------------------------------------------------------
// Reader

LinuxAccessibilityReader::LinuxAccessibilityReader() : LinuxAccessibilityReader(Options{}) {}

LinuxAccessibilityReader::LinuxAccessibilityReader(Options options) : options_(std::move(options)) {
  // A bus given directly comes before the watcher's. With neither, the pointer stays null and
  // bus() connects at the first request.
  bus_ = options_.bus;
  if (!bus_ && options_.focus) bus_ = options_.focus->bus();
}

std::shared_ptr<AtspiBus> LinuxAccessibilityReader::bus() const {
  std::lock_guard lock(mutex_);
  if (bus_ && !bus_->closed()) return bus_;
  // Try again at most every 2 seconds: the accessibility bus may come up later.
  const std::uint64_t t = now();
  // Zero means that no attempt was made yet. After a failure at 10 s, a call at 11 s gives null at
  // once and one at 12 s tries again. The lock is held while connecting, so callers at the same
  // time wait for one attempt instead of each starting their own.
  if (lastAttemptNS_ != 0 && t - lastAttemptNS_ < 2'000'000'000) return nullptr;
  lastAttemptNS_ = t;
  bus_ = AtspiBus::connect(250);
  return bus_;
}

// Being trusted means here only that a bus can be had, and asking may itself open the connection.
bool LinuxAccessibilityReader::isProcessTrusted() const { return bus() != nullptr; }

AXResult<AXElement> LinuxAccessibilityReader::focusedElement(std::optional<std::int32_t> applicationPID,
                                                             float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  if (options_.focus) {
    if (auto f = options_.focus->current(); f && (!applicationPID || f->pid == *applicationPID)) {
      auto ms = remaining(deadline);
      if (!ms) return fail(AXError::cannotComplete);
      auto st = b->states(f->object, *ms);
      if (!st && st.error() == AXError::cannotComplete) return fail(st.error());
      // The watcher's object is confirmed with its application, because the focus may have moved
      // since the last signal. If it no longer has the focus, or fails with something other than a
      // time-out, the full search follows.
      if (st && st.value().has(ATSPI_STATE_FOCUSED)) return AXElement{f->object.identity()};
    }
  }
  auto ms = remaining(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  auto apps = b->applications(*ms);
  if (!apps) return fail(apps.error());
  std::optional<std::int32_t> preferred = applicationPID;
  // A pid from the caller is a filter, whereas the active window's pid only decides who is
  // searched first.
  if (!preferred && options_.activeWindowPID) preferred = options_.activeWindowPID();
  std::vector<AtspiObject> order;
  for (const auto& app : apps.value()) {
    ms = remaining(deadline);
    if (!ms) return fail(AXError::cannotComplete);
    auto p = b->pid(app.bus, *ms);
    // An application whose pid cannot be read never matches: it is dropped when the caller named a
    // pid and otherwise searched in its turn. With pids 10, 20, 30 and 20 preferred, the order
    // becomes 20, 10, 30.
    const bool match = p && preferred && p.value() == *preferred;
    if (applicationPID && !match) continue;
    if (match) {
      order.insert(order.begin(), app);
    } else {
      order.push_back(app);
    }
  }
  for (const auto& app : order) {
    auto found = findFocused(*b, app, deadline);
    if (!found) {
      if (found.error() == AXError::cannotComplete) return fail(found.error());
      continue;
    }
    if (found.value()) return AXElement{found.value()->identity()};
  }
  return fail(AXError::noValue);
}

AXResult<std::int32_t> LinuxAccessibilityReader::focusedApplicationPID(float timeout) {
  // The keyboard goes to the active window: its process is the focused application.
  if (options_.activeWindowPID) {
    // A missing, zero or negative pid does not count as an answer; the focused element's process
    // is looked up instead.
    if (auto p = options_.activeWindowPID(); p && *p > 0) return *p;
  }
  auto element = focusedElement(std::nullopt, timeout);
  if (!element) return fail(element.error());
  return pid(element.value());
}

AXResult<std::int32_t> LinuxAccessibilityReader::pid(const AXElement& element) {
  auto object = AtspiObject::fromIdentity(element.identity);
  if (!object) return fail(AXError::invalidUIElement);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  // Uses the default timeout, not what is left of a caller's: focusedApplicationPID may therefore
  // take longer than the timeout it was given.
  return b->pid(object->bus, timeoutMilliseconds(kDefaultTimeout));
}

AXResult<std::string> LinuxAccessibilityReader::role(const AXElement& element, float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto object = AtspiObject::fromIdentity(element.identity);
  if (!object) return fail(AXError::invalidUIElement);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto ms = remaining(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  auto r = b->role(*object, *ms);
  if (!r) return fail(r.error());
  ms = remaining(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  auto st = b->states(*object, *ms);
  if (!st) return fail(st.error());
  return macRole(r.value(), st.value());
}

AXResult<AtspiObject> LinuxAccessibilityReader::readable(AtspiBus& bus, const AXElement& element,
                                                         std::uint64_t deadlineNS) {
  auto object = AtspiObject::fromIdentity(element.identity);
  if (!object) return fail(AXError::invalidUIElement);
  auto ms = remaining(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto r = bus.role(*object, *ms);
  // An unknown role refuses the read as well, so no text is requested before the field is known
  // not to be a password field.
  if (!r) return fail(r.error());
  // A password field's text is never read, not even its length.
  if (r.value() == ATSPI_ROLE_PASSWORD_TEXT) return fail(AXError::attributeUnsupported);
  return *object;
}

// Gives offsets in the toolkit's own units, with an empty pair where only a caret exists. Each
// reply is released as soon as its numbers have been copied out.
AXResult<std::pair<std::int32_t, std::int32_t>> LinuxAccessibilityReader::selection(AtspiBus& bus,
                                                                                    const AtspiObject& object,
                                                                                    std::uint64_t deadlineNS) {
  auto ms = remaining(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto n = bus.call(object, kText, "GetNSelections", nullptr, G_VARIANT_TYPE("(i)"), *ms);
  if (!n) return fail(n.error());
  gint32 count = 0;
  g_variant_get(n.value(), "(i)", &count);
  g_variant_unref(n.value());
  if (count > 0) {
    ms = remaining(deadlineNS);
    if (!ms) return fail(AXError::cannotComplete);
    auto s = bus.call(object, kText, "GetSelection", g_variant_new("(i)", 0), G_VARIANT_TYPE("(ii)"), *ms);
    if (!s) return fail(s.error());
    gint32 start = 0;
    gint32 end = 0;
    g_variant_get(s.value(), "(ii)", &start, &end);
    g_variant_unref(s.value());
    // The ends are put in order, so callers can rely on start <= end: (9, 4) becomes (4, 9). An
    // empty selection falls through to the caret.
    if (start > end) std::swap(start, end);
    if (start != end) return std::pair{start, end};
  }
  ms = remaining(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto caret = bus.call(object, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kText, "CaretOffset"),
                        G_VARIANT_TYPE("(v)"), *ms);
  if (!caret) return fail(caret.error());
  GVariant* value = nullptr;
  g_variant_get(caret.value(), "(v)", &value);
  g_variant_unref(caret.value());
  const bool isInt = value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_INT32);
  // A value of another type is treated like a negative offset, as no caret at all, and ends in
  // noValue.
  const gint32 offset = isInt ? g_variant_get_int32(value) : -1;
  if (value != nullptr) g_variant_unref(value);
  if (offset < 0) return fail(AXError::noValue);
  return std::pair{offset, offset};
}

AXResult<std::string> LinuxAccessibilityReader::text(AtspiBus& bus, const AtspiObject& object, std::int32_t start,
                                                     std::int32_t end, std::uint64_t deadlineNS) {
  auto ms = remaining(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto t = bus.call(object, kText, "GetText", g_variant_new("(ii)", start, end), G_VARIANT_TYPE("(s)"), *ms);
  if (!t) return fail(t.error());
  const gchar* s = nullptr;
  g_variant_get(t.value(), "(&s)", &s);
  // The string belongs to the reply, so it is copied before the reply is released.
  std::string out = s != nullptr ? s : "";
  g_variant_unref(t.value());
  return out;
}

AXResult<AXRange> LinuxAccessibilityReader::selectedRange(const AXElement& element, float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto object = readable(*b, element, deadline);
  if (!object) return fail(object.error());
  auto sel = selection(*b, object.value(), deadline);
  if (!sel) return fail(sel.error());
  const auto [start, end] = sel.value();
  auto ms = remaining(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  if (b->countsUTF16(object.value().bus, *ms)) return AXRange{start, end - start};
  // The text is fetched from offset 0, not from the selection, because the surrogate pairs before
  // the selection shift its location. In "a😀bc", characters 2 to 3 become location 3 and length 1.
  auto prefix = text(*b, object.value(), 0, end, deadline);
  if (!prefix) return fail(prefix.error());
  const std::int64_t location = utf16Prefix(prefix.value(), start);
  return AXRange{location, utf16Prefix(prefix.value(), end) - location};
}

AXResult<std::string> LinuxAccessibilityReader::selectedText(const AXElement& element, float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto object = readable(*b, element, deadline);
  if (!object) return fail(object.error());
  auto sel = selection(*b, object.value(), deadline);
  if (!sel) return fail(sel.error());
  // A bare caret needs no text request. The other offsets go back to the toolkit that gave them,
  // so they are not converted.
  if (sel.value().first == sel.value().second) return std::string();
  return text(*b, object.value(), sel.value().first, sel.value().second, deadline);
}

AXResult<std::string> LinuxAccessibilityReader::stringForRange(const AXElement& element, AXRange range,
                                                               float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  // Checked before anything is sent, because offsets travel over the bus as 32-bit integers.
  if (range.location < 0 || range.length < 0 || range.location + range.length > INT32_MAX) {
    return fail(AXError::illegalArgument);
  }
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto object = readable(*b, element, deadline);
  if (!object) return fail(object.error());
  const auto start = static_cast<std::int32_t>(range.location);
  const auto end = static_cast<std::int32_t>(range.location + range.length);
  auto ms = remaining(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  if (b->countsUTF16(object.value().bus, *ms)) return text(*b, object.value(), start, end, deadline);
  // Characters never outnumber UTF-16 units: the first `end` characters cover the range.
  auto prefix = text(*b, object.value(), 0, end, deadline);
  if (!prefix) return fail(prefix.error());
  const std::string& p = prefix.value();
  // For location 3 and length 1 in "a😀bc", the prefix is 4 characters, the bytes run from 5 to 6
  // and the result is "b". A range beyond the text is cut at its end, where both offsets stop.
  const std::size_t from = bytesForUTF16(p, range.location);
  const std::size_t to = bytesForUTF16(p, range.location + range.length);
  return p.substr(from, to - from);
}

}  // namespace morvelt::x11
