#include "Platform/Linux/Atspi/AtspiCaretReader.h"

#include <algorithm>

#include <atspi/atspi-constants.h>

#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Atspi/AtspiText.h"

namespace morvelt::atspi {
namespace {

std::uint64_t now() { return SystemClock::shared().uptimeNanoseconds(); }

float secondsLeft(std::uint64_t deadlineNS) {
  const std::uint64_t t = now();
  return t >= deadlineNS ? 0.0f : static_cast<float>(static_cast<double>(deadlineNS - t) / 1e9);
}

AXRect moved(AXRect rect, const AXRect& origin) {
  rect.x += origin.x;
  rect.y += origin.y;
  return rect;
}

// A failure that says nothing of the coordinates asked for: the element, the bus or the time.
bool unrelatedToCoordinates(AXError error) {
  return error == AXError::cannotComplete || error == AXError::invalidUIElement || error == AXError::apiDisabled;
}

}  // namespace

AtspiCaretReader::AtspiCaretReader(LinuxAccessibilityReader::Options options) : elements_(std::move(options)) {}

std::optional<std::uint64_t> AtspiCaretReader::begin(std::int32_t pid) {
  const std::uint64_t t = now();
  std::lock_guard lock(mutex_);
  if (auto it = leftAloneUntil_.find(pid); it != leftAloneUntil_.end()) {
    if (t < it->second) return std::nullopt;
    leftAloneUntil_.erase(it);
  }
  return t + static_cast<std::uint64_t>(static_cast<double>(messagingTimeout) * 1e9);
}

template <class T>
CaretRead<T> AtspiCaretReader::finish(std::int32_t pid, std::uint64_t deadlineNS, CaretRead<T> read) {
  if (!read && read.error() == AXError::cannotComplete && now() >= deadlineNS) {
    std::lock_guard lock(mutex_);
    leftAloneUntil_[pid] = now() + static_cast<std::uint64_t>(std::chrono::nanoseconds(unresponsivePause).count());
  }
  return read;
}

AXResult<AtspiCaretReader::Target> AtspiCaretReader::focused(std::int32_t pid, std::uint64_t deadlineNS) {
  const float left = secondsLeft(deadlineNS);
  if (!(left > 0.0f)) return fail(AXError::cannotComplete);
  auto element = elements_.focusedElement(pid, left);
  if (!element) return fail(AXError::cannotComplete);
  auto object = AtspiObject::fromIdentity(element.value().identity);
  if (!object) return fail(AXError::cannotComplete);
  auto bus = elements_.bus();
  if (!bus) return fail(AXError::apiDisabled);
  return Target{bus, *object};
}

AXResult<AtspiCaretReader::Target> AtspiCaretReader::focusedText(std::int32_t pid, std::uint64_t deadlineNS) {
  auto target = focused(pid, deadlineNS);
  if (!target) return target;
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto role = target.value().bus->role(target.value().object, *ms);
  if (!role) return fail(role.error());
  // A password field tells nothing, not even where its caret is: that would give its length away.
  if (role.value() == ATSPI_ROLE_PASSWORD_TEXT) return fail(AXError::attributeUnsupported);
  return target;
}

CaretRead<CaretRange> AtspiCaretReader::selectedRange(std::int32_t pid) {
  const auto deadline = begin(pid);
  if (!deadline) return fail(AXError::cannotComplete);
  auto read = [&]() -> CaretRead<CaretRange> {
    auto target = focusedText(pid, *deadline);
    if (!target) return fail(target.error());
    auto sel = AtspiText::selection(*target.value().bus, target.value().object, *deadline);
    if (!sel) return fail(sel.error());
    return CaretRange{sel.value().first, sel.value().second - sel.value().first};
  }();
  return finish(pid, *deadline, std::move(read));
}

CaretRead<AXRect> AtspiCaretReader::boundsForRange(std::int32_t pid, std::int64_t location, std::int64_t length) {
  if (location < 0 || length < 0 || location + length > INT32_MAX) return fail(AXError::illegalArgument);
  const auto deadline = begin(pid);
  if (!deadline) return fail(AXError::cannotComplete);
  auto read = [&]() -> CaretRead<AXRect> {
    auto target = focusedText(pid, *deadline);
    if (!target) return fail(target.error());
    const auto start = static_cast<std::int32_t>(location);
    const auto end = static_cast<std::int32_t>(location + std::max<std::int64_t>(length, 1));
    return onScreen(pid, target.value(), start, end, *deadline);
  }();
  return finish(pid, *deadline, std::move(read));
}

CaretRead<AXRect> AtspiCaretReader::lineBounds(std::int32_t pid) {
  const auto deadline = begin(pid);
  if (!deadline) return fail(AXError::cannotComplete);
  auto read = [&]() -> CaretRead<AXRect> {
    auto target = focusedText(pid, *deadline);
    if (!target) return fail(target.error());
    AtspiBus& bus = *target.value().bus;
    auto caret = AtspiText::caretOffset(bus, target.value().object, *deadline);
    if (!caret) return fail(caret.error());
    auto line = AtspiText::lineAt(bus, target.value().object, caret.value(), *deadline);
    if (!line) return fail(line.error());
    // An empty line is measured as one character at its start.
    const auto [start, end] = line.value();
    return onScreen(pid, target.value(), start, std::max(end, start + 1), *deadline);
  }();
  return finish(pid, *deadline, std::move(read));
}

CaretRead<AXRect> AtspiCaretReader::focusedElementFrame(std::int32_t pid) {
  const auto deadline = begin(pid);
  if (!deadline) return fail(AXError::cannotComplete);
  auto read = [&]() -> CaretRead<AXRect> {
    auto target = focused(pid, *deadline);
    if (!target) return fail(target.error());
    AtspiBus& bus = *target.value().bus;
    auto frame = AtspiText::extents(bus, target.value().object, *deadline);
    if (!frame || !windowOrigin_) return frame;
    // GTK 4 answers its window's coordinates for the screen's: the same rectangle both ways,
    // where a toolkit that knows the screen differs by where its window stands.
    const auto inWindow = AtspiText::extents(bus, target.value().object, *deadline, AtspiText::Coordinates::window);
    if (!inWindow || inWindow.value() != frame.value()) return frame;
    const auto origin = windowOrigin_(pid);
    return origin ? moved(frame.value(), *origin) : frame;
  }();
  return finish(pid, *deadline, std::move(read));
}

AXResult<AXRect> AtspiCaretReader::onScreen(std::int32_t pid, const Target& target, std::int32_t start, std::int32_t end,
                                            std::uint64_t deadlineNS) {
  auto rect = AtspiText::rangeExtents(*target.bus, target.object, start, end, deadlineNS);
  if (rect || !windowOrigin_ || unrelatedToCoordinates(rect.error())) return rect;
  auto inWindow =
      AtspiText::rangeExtents(*target.bus, target.object, start, end, deadlineNS, AtspiText::Coordinates::window);
  if (!inWindow) return rect;
  const auto origin = windowOrigin_(pid);
  if (!origin) return rect;
  return moved(inWindow.value(), *origin);
}

CaretRead<AXRect> AtspiCaretReader::focusedWindowFrame(std::int32_t pid) {
  const auto deadline = begin(pid);
  if (!deadline) return fail(AXError::cannotComplete);
  auto read = [&]() -> CaretRead<AXRect> {
    auto bus = elements_.bus();
    if (!bus) return fail(AXError::apiDisabled);
    auto ms = remainingMilliseconds(*deadline);
    if (!ms) return fail(AXError::cannotComplete);
    auto apps = bus->applications(*ms);
    if (!apps) return fail(apps.error());
    for (const auto& app : apps.value()) {
      ms = remainingMilliseconds(*deadline);
      if (!ms) return fail(AXError::cannotComplete);
      auto p = bus->pid(app.bus, *ms);
      if (!p || p.value() != pid) continue;
      ms = remainingMilliseconds(*deadline);
      if (!ms) return fail(AXError::cannotComplete);
      auto windows = bus->children(app, *ms);
      if (!windows) return fail(windows.error());
      for (const auto& w : windows.value()) {
        ms = remainingMilliseconds(*deadline);
        if (!ms) return fail(AXError::cannotComplete);
        auto st = bus->states(w, *ms);
        if (st && st.value().has(ATSPI_STATE_ACTIVE)) return AtspiText::extents(*bus, w, *deadline);
      }
    }
    // The process has no active window: a request that answered without a value.
    return fail(AXError::success);
  }();
  return finish(pid, *deadline, std::move(read));
}

}  // namespace morvelt::atspi
