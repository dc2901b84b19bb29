#include "Platform/Linux/Atspi/LinuxAccessibilityReader.h"

#include <algorithm>
#include <vector>

#include <atspi/atspi-constants.h>
#include <atspi/atspi.h>
#include <gio/gio.h>

#include "Platform/Base/SystemClock.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/Atspi/AtspiText.h"
#include "Platform/Session/TerminalApplications.h"

namespace morvelt::atspi {
namespace {

constexpr float kDefaultTimeout = 0.25f;

std::uint64_t now() { return SystemClock::shared().uptimeNanoseconds(); }

std::uint64_t deadlineAfter(float seconds) {
  const double ns = static_cast<double>(seconds > 0.0f ? seconds : 0.0f) * 1e9;
  return now() + static_cast<std::uint64_t>(ns);
}

// UTF-16 length of the first `characters` scalars of a text (all of it when it has fewer).
std::int64_t utf16Prefix(std::string_view text, std::int64_t characters) {
  std::int64_t units = 0;
  std::size_t pos = 0;
  for (std::int64_t i = 0; i < characters && pos < text.size(); ++i) {
    const char32_t c = unicode::decodeNext(text, pos);
    units += c > 0xFFFF ? 2 : 1;
  }
  return units;
}

// The byte offset in a text past its first `characters` scalars; nothing where it has fewer.
std::optional<std::size_t> bytesForCharacters(std::string_view text, std::int64_t characters) {
  std::size_t pos = 0;
  for (std::int64_t i = 0; i < characters; ++i) {
    if (pos >= text.size()) return std::nullopt;
    (void)unicode::decodeNext(text, pos);
  }
  return pos;
}

std::int64_t units(std::string_view text) { return static_cast<std::int64_t>(unicode::utf16Length(text)); }

// The byte offset in a text where `units` UTF-16 units have passed (the end when fewer).
std::size_t bytesForUTF16(std::string_view text, std::int64_t units) {
  return units <= 0 ? 0 : unicode::utf8Offset(text, static_cast<std::size_t>(units));
}

}  // namespace

std::string macRole(std::uint32_t role, const AtspiStates& states) {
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

std::string roleName(std::uint32_t role) {
  const UniqueCPtr<gchar, g_free> name(atspi_role_get_name(static_cast<AtspiRole>(role)));
  return name ? std::string(name.get()) : "unknown";
}

LinuxAccessibilityReader::LinuxAccessibilityReader() : LinuxAccessibilityReader(Options{}) {}

LinuxAccessibilityReader::LinuxAccessibilityReader(Options options) : options_(std::move(options)) {
  bus_ = options_.bus;
  if (!bus_ && options_.focus) bus_ = options_.focus->bus();
}

std::shared_ptr<AtspiBus> LinuxAccessibilityReader::bus() const {
  std::lock_guard lock(mutex_);
  if (bus_ && !bus_->closed()) return bus_;
  // Try again at most every 2 seconds: the accessibility bus may come up later.
  const std::uint64_t t = now();
  if (lastAttemptNS_ != 0 && t - lastAttemptNS_ < 2'000'000'000) return nullptr;
  lastAttemptNS_ = t;
  bus_ = AtspiBus::connect(250);
  return bus_;
}

bool LinuxAccessibilityReader::isProcessTrusted() const { return bus() != nullptr; }

AXResult<AXElement> LinuxAccessibilityReader::focusedElement(std::optional<std::int32_t> applicationPID,
                                                             float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  // The keyboard's focus is in the active window: without an application named, the focused
  // element is that window's process's. Other applications keep a focused state of their own
  // while they are in the background (a Qt 5 editor's current tab): it is not the focus.
  std::optional<std::int32_t> owner = applicationPID;
  if (!owner && options_.activeWindowPID) owner = options_.activeWindowPID();
  // The element the toolkit last said took the focus, while it still has it. One that takes no
  // text may be a control that Qt 5 marks focused along with the element that has the focus
  // (KDE's editor's tabs): the application is searched for that element first.
  std::optional<AXElement> watched;
  if (options_.focus) {
    if (auto f = options_.focus->current(); f && (!owner || f->pid == *owner)) {
      auto ms = remainingMilliseconds(deadline);
      if (!ms) return fail(AXError::cannotComplete);
      auto st = b->states(f->object, *ms);
      if (!st && st.error() == AXError::cannotComplete) return fail(st.error());
      if (st && st.value().has(ATSPI_STATE_FOCUSED)) {
        if (st.value().has(ATSPI_STATE_EDITABLE) || f->role == ATSPI_ROLE_TERMINAL) {
          return AXElement{f->object.identity()};
        }
        watched = AXElement{f->object.identity()};
        if (!owner) owner = f->pid;
      }
    }
  }
  std::optional<AtspiObject> remembered;
  {
    std::lock_guard lock(foundMutex_);
    remembered = found_;
  }
  if (remembered && focusedText(*b, *remembered, deadline)) {
    const auto ms = remainingMilliseconds(deadline);
    const auto pid = ms ? b->pid(remembered->bus, *ms) : AtspiResult<std::int32_t>(fail(AXError::cannotComplete));
    if (!owner || (pid && pid.value() == *owner)) return AXElement{remembered->identity()};
  }
  auto ms = remainingMilliseconds(deadline);
  if (!ms) return watched ? AXResult<AXElement>(*watched) : fail(AXError::cannotComplete);
  auto apps = b->applications(*ms);
  if (!apps) return watched ? AXResult<AXElement>(*watched) : fail(apps.error());
  std::vector<AtspiObject> order;
  for (const auto& app : apps.value()) {
    if (!owner) {
      order.push_back(app);
      continue;
    }
    ms = remainingMilliseconds(deadline);
    if (!ms) return watched ? AXResult<AXElement>(*watched) : fail(AXError::cannotComplete);
    if (auto p = b->pid(app.bus, *ms); p && p.value() == *owner) order.push_back(app);
  }
  for (const auto& app : order) {
    auto found = findFocused(*b, app, deadline);
    if (!found) {
      if (found.error() == AXError::cannotComplete && owner) searchOn(b, app);
      if (watched) return *watched;
      if (found.error() == AXError::cannotComplete) return fail(found.error());
      continue;
    }
    if (found.value()) {
      std::lock_guard lock(foundMutex_);
      found_ = *found.value();
      return AXElement{found.value()->identity()};
    }
  }
  if (watched) return *watched;
  return fail(AXError::noValue);
}

LinuxAccessibilityReader::~LinuxAccessibilityReader() {
  if (search_.joinable()) search_.join();
}

void LinuxAccessibilityReader::searchOn(std::shared_ptr<AtspiBus> bus, const AtspiObject& application) {
  std::lock_guard lock(foundMutex_);
  if (searching_) return;
  if (search_.joinable()) search_.join();  // ended: it cleared searching_
  searching_ = true;
  search_ = std::thread([this, bus = std::move(bus), application] {
    auto found = findFocused(*bus, application, now() + searchGoesOn);
    std::lock_guard done(foundMutex_);
    if (found && found.value()) found_ = *found.value();
    searching_ = false;
  });
}

bool LinuxAccessibilityReader::focusedText(AtspiBus& bus, const AtspiObject& object, std::uint64_t deadlineNS) {
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return false;
  auto st = bus.states(object, *ms);
  return st && st.value().has(ATSPI_STATE_FOCUSED) && takesText(bus, object, st.value(), deadlineNS);
}

AXResult<std::int32_t> LinuxAccessibilityReader::focusedApplicationPID(float timeout) {
  // The keyboard goes to the active window: its process is the focused application.
  if (options_.activeWindowPID) {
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
  return b->pid(object->bus, timeoutMilliseconds(kDefaultTimeout));
}

AXResult<std::string> LinuxAccessibilityReader::role(const AXElement& element, float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto object = AtspiObject::fromIdentity(element.identity);
  if (!object) return fail(AXError::invalidUIElement);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto ms = remainingMilliseconds(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  auto r = b->role(*object, *ms);
  if (!r) return fail(r.error());
  ms = remainingMilliseconds(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  auto st = b->states(*object, *ms);
  if (!st) return fail(st.error());
  return macRole(r.value(), st.value());
}

AXResult<std::string> LinuxAccessibilityReader::desktopRole(const AXElement& element, float timeout) {
  auto object = AtspiObject::fromIdentity(element.identity);
  if (!object) return fail(AXError::invalidUIElement);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto r = b->role(*object, timeoutMilliseconds(timeout));
  if (!r) return fail(r.error());
  return roleName(r.value());
}

AXResult<AtspiObject> LinuxAccessibilityReader::readable(AtspiBus& bus, const AXElement& element,
                                                         std::uint64_t deadlineNS, std::uint32_t* role) {
  auto object = AtspiObject::fromIdentity(element.identity);
  if (!object) return fail(AXError::invalidUIElement);
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto r = bus.role(*object, *ms);
  if (!r) return fail(r.error());
  // A password field's text is never read, not even its length.
  if (r.value() == ATSPI_ROLE_PASSWORD_TEXT) return fail(AXError::attributeUnsupported);
  if (role != nullptr) *role = r.value();
  return *object;
}

AXResult<AXRange> LinuxAccessibilityReader::selectedRange(const AXElement& element, float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto object = readable(*b, element, deadline);
  if (!object) return fail(object.error());
  auto sel = AtspiText::selection(*b, object.value(), deadline);
  if (!sel) return fail(sel.error());
  const auto [start, end] = sel.value();
  auto ms = remainingMilliseconds(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  if (b->countsUTF16(object.value().bus, *ms)) {
    anchorAt(element, {}, 0);
    return AXRange{start, end - start};
  }
  auto prefix = AtspiText::text(*b, object.value(), 0, end, deadline);
  if (!prefix) return fail(prefix.error());
  anchorAt(element, prefix.value(), start);
  const std::int64_t location = utf16Prefix(prefix.value(), start);
  return AXRange{location, utf16Prefix(prefix.value(), end) - location};
}

void LinuxAccessibilityReader::anchorAt(const AXElement& element, std::string_view prefix, std::int32_t start) {
  const std::int32_t at = std::max(0, start - anchorBefore);
  const auto bytes = bytesForCharacters(prefix, at);
  std::lock_guard lock(anchorMutex_);
  if (!bytes) {
    anchor_.reset();
    return;
  }
  anchor_ = Anchor{element.identity, at, units(prefix.substr(0, *bytes))};
}

std::optional<LinuxAccessibilityReader::Anchor> LinuxAccessibilityReader::anchorOf(const AXElement& element) const {
  std::lock_guard lock(anchorMutex_);
  if (!anchor_ || anchor_->identity != element.identity) return std::nullopt;
  return anchor_;
}

AXResult<std::pair<AXRange, std::string>> LinuxAccessibilityReader::selectedRangeAndText(const AXElement& element,
                                                                                        float timeout) {
  const auto anchor = anchorOf(element);
  if (!anchor) return AccessibilityReader::selectedRangeAndText(element, timeout);
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto object = AtspiObject::fromIdentity(element.identity);
  if (!object) return fail(AXError::invalidUIElement);
  auto sel = AtspiText::selection(*b, object.value(), deadline);
  if (!sel) return fail(sel.error());
  const auto [start, end] = sel.value();
  auto ms = remainingMilliseconds(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  const bool utf16 = b->countsUTF16(object.value().bus, *ms);
  // A selection that reaches back past the anchor: read in full, and counted from the start.
  if (!utf16 && start < anchor->characters) {
    const auto left = remainingMilliseconds(deadline);
    if (!left) return fail(AXError::cannotComplete);
    return AccessibilityReader::selectedRangeAndText(element, static_cast<float>(*left) / 1000.0f);
  }
  if (utf16 && start == end) return std::pair{AXRange{start, 0}, std::string()};
  const std::int32_t from = utf16 ? start : anchor->characters;
  auto text = AtspiText::text(*b, object.value(), from, end, deadline);
  if (!text) return fail(text.error());
  const std::string_view t = text.value();
  if (utf16) return std::pair{AXRange{start, end - start}, std::string(t)};
  // Fewer characters than asked for: the text changed between the requests.
  const auto toStart = bytesForCharacters(t, start - from);
  const auto toEnd = bytesForCharacters(t, end - from);
  if (!toStart || !toEnd) return fail(AXError::noValue);
  const std::string_view selected = t.substr(*toStart, *toEnd - *toStart);
  return std::pair{AXRange{anchor->units + units(t.substr(0, *toStart)), units(selected)}, std::string(selected)};
}

AXResult<std::string> LinuxAccessibilityReader::selectedText(const AXElement& element, float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto object = readable(*b, element, deadline);
  if (!object) return fail(object.error());
  auto sel = AtspiText::selection(*b, object.value(), deadline);
  if (!sel) return fail(sel.error());
  if (sel.value().first == sel.value().second) return std::string();
  return AtspiText::text(*b, object.value(), sel.value().first, sel.value().second, deadline);
}

AXResult<std::string> LinuxAccessibilityReader::stringForRange(const AXElement& element, AXRange range, float timeout) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  if (range.location < 0 || range.length < 0 || range.location + range.length > INT32_MAX) {
    return fail(AXError::illegalArgument);
  }
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  auto object = readable(*b, element, deadline);
  if (!object) return fail(object.error());
  const auto start = static_cast<std::int32_t>(range.location);
  const auto end = static_cast<std::int32_t>(range.location + range.length);
  auto ms = remainingMilliseconds(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  if (b->countsUTF16(object.value().bus, *ms)) return AtspiText::text(*b, object.value(), start, end, deadline);
  // Characters never outnumber UTF-16 units: the first `end` characters cover the range.
  auto prefix = AtspiText::text(*b, object.value(), 0, end, deadline);
  if (!prefix) return fail(prefix.error());
  const std::string& p = prefix.value();
  const std::size_t from = bytesForUTF16(p, range.location);
  const std::size_t to = bytesForUTF16(p, range.location + range.length);
  return p.substr(from, to - from);
}

AXResult<AXCaretText> LinuxAccessibilityReader::selectionAndTextBefore(const AXElement& element, std::int64_t span,
                                                                       float timeout, std::int64_t afterSpan) {
  const std::uint64_t deadline = deadlineAfter(timeout);
  auto b = bus();
  if (!b) return fail(AXError::apiDisabled);
  std::uint32_t role = ATSPI_ROLE_INVALID;
  auto object = readable(*b, element, deadline, &role);
  if (!object) return fail(object.error());
  // A terminal's screen (VTE's, Konsole's) shows its cells as text: the line the shell drew,
  // not a field the user's word stands in.
  if (TerminalApplications::isTerminalRole(roleName(role))) return AXCaretText{AXRange{}, std::nullopt, true};
  // A control with the keyboard's focus (a button, a list): no word is typed into it.
  if (AXCaretText::isControlRole(roleName(role))) return AXCaretText{AXRange{}, std::nullopt, false, true};
  auto ms = remainingMilliseconds(deadline);
  if (!ms) return fail(AXError::cannotComplete);
  // Other toolkits count characters: their offsets are converted from the text before them.
  if (!b->countsUTF16(object.value().bus, *ms))
    return AccessibilityReader::selectionAndTextBefore(element, span, timeout, afterSpan);
  auto sel = AtspiText::selection(*b, object.value(), deadline);
  if (!sel) return fail(sel.error());
  const auto [start, end] = sel.value();
  AXCaretText answer{AXRange{start, end - start}, std::nullopt};
  if (span > 0 && span <= INT32_MAX && start == end && start >= span) {
    auto text = AtspiText::text(*b, object.value(), start - static_cast<std::int32_t>(span), start, deadline);
    if (text) answer.before = std::move(text.value());
  }
  if (afterSpan > 0 && afterSpan <= INT32_MAX - start && start == end) {
    // A toolkit that does not stop at the end of its text by itself is asked for the rest of it.
    auto text = AtspiText::text(*b, object.value(), start, start + static_cast<std::int32_t>(afterSpan), deadline);
    if (!text) text = AtspiText::text(*b, object.value(), start, -1, deadline);
    if (text)
      answer.after = text.value().substr(0, unicode::utf8Offset(text.value(), static_cast<std::size_t>(afterSpan)));
  }
  return answer;
}

}  // namespace morvelt::atspi
