/*
 * Finds the key that pastes in an application and posts it as synthetic key events.
 * ApplicationPasteTable answers from a process's names and the terminal check; PasteKeyResolver
 * turns that answer, or plain "v" when there is none, into a key code and flags, and caches the
 * key by application identifier while it does not depend on the element in focus.
 * EventSourceKeyPoster then builds the whole list of events before it posts the first one, while
 * InMemoryKeyPosting records the lists instead. The resolver's cache and the in-memory poster's
 * state are each guarded by a mutex.
 */
#include "ClipCore/PasteKey.h"

#include "ClipCore/TextDomain.h"
#include "LayoutCore/LayoutTable.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Keyboard/KeyEvents.h"
#include "Platform/Session/ProcessNames.h"

namespace morvelt::clip {

std::string_view rawValue(PasteKey::Source source) noexcept {
  switch (source) {
    case PasteKey::Source::hostMenu: return "hostMenu";
    case PasteKey::Source::currentLayout: return "currentLayout";
    case PasteKey::Source::commandSwitchesToASCII: return "commandSwitchesToASCII";
    case PasteKey::Source::fallback: return "fallback";
  }
  return "fallback";
}

// The flags print in hexadecimal; std::dec afterwards keeps the base from sticking to later
// numbers on the same stream.
std::ostream& operator<<(std::ostream& os, const PasteKey& key) {
  return os << "PasteKey(" << key.keyCode << ", 0x" << std::hex << key.flags << std::dec << ", " << rawValue(key.source)
            << ")";
}

// ---------------------------------------------------------------------------------------------

ApplicationPasteTable::ApplicationPasteTable()
    : ApplicationPasteTable(TerminalCheck({}, [](std::int32_t pid) { return ProcessNames::of(pid); })) {}

ApplicationPasteTable::ApplicationPasteTable(TerminalCheck terminals) : terminals_(std::move(terminals)) {}

const std::set<std::string, ApplicationIDs::Less>& ApplicationPasteTable::primarySelectionTerminals() {
  // xterm's keys paste the primary selection only (Shift+Insert; Ctrl+Shift+V types ^V), and
  // so do the rxvt family's.
  static const std::set<std::string, ApplicationIDs::Less> names{"xterm", "uxterm",       "urxvt",
                                                                 "rxvt",  "rxvt-unicode", "urxvtd"};
  return names;
}

// The primary-selection names are looked at first, so a process bearing one of them gets that
// answer whatever the terminal check would say. The modifiers are read by PasteKeyResolver::flags:
// 0x1 adds Shift and 0x8 leaves Command out, so {"V", 0x1} ends as Command+Shift+V.
std::optional<PasteEquivalent> ApplicationPasteTable::pasteEquivalent(std::int32_t pid,
                                                                      std::chrono::duration<double> /*budget*/) const {
  for (const auto& name : terminals_.processNames(pid)) {
    if (primarySelectionTerminals().contains(name)) return PasteEquivalent{"", 0x1 | 0x8, true};
  }
  switch (terminals_.ask(std::nullopt, pid)) {
    case TerminalCheck::Answer::named: return PasteEquivalent{"V", 0x1};
    // The last field marks an answer that holds only for the element in focus, which keeps
    // resolve() from caching it.
    case TerminalCheck::Answer::focusedRole: return PasteEquivalent{"V", 0x1, false, true};
    case TerminalCheck::Answer::no: break;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

PasteKeyResolver::PasteKeyResolver(std::shared_ptr<const HostPasteMenuReading> hostMenu, KeyCodeLookup keyCode,
                                   LayoutName layoutName)
    : hostMenu_(std::move(hostMenu)), keyCode_(std::move(keyCode)), layoutName_(std::move(layoutName)) {}

// Command is implied unless bit 0x8 takes it away: 0 gives Command alone, 0x1 gives Command+Shift,
// and 0x9 gives Shift alone.
std::uint64_t PasteKeyResolver::flags(std::int64_t fromAX) noexcept {
  std::uint64_t result = (fromAX & 0x8) != 0 ? 0 : commandFlags;
  if ((fromAX & 0x1) != 0) result |= EventFlags::shift;
  if ((fromAX & 0x2) != 0) result |= EventFlags::option;
  if ((fromAX & 0x4) != 0) result |= EventFlags::control;
  return result;
}

// The tables are fetched anew at each lookup, and the first one that types the character wins.
// Only strokes with modState 0 count, because the caller gets a bare key code and could not learn
// of a modifier needed to reach the character.
PasteKeyResolver::KeyCodeLookup PasteKeyResolver::keyCodeIn(std::function<std::vector<layout::LayoutTable>()> tables) {
  return [tables = std::move(tables)](std::string_view character) -> std::optional<std::uint16_t> {
    for (const auto& table : tables()) {
      if (auto stroke = table.stroke(character); stroke && stroke->modState == 0) return stroke->keyCode;
    }
    return std::nullopt;
  };
}

// Gives the key and whether it may be cached for the application. A pid below 1 asks no menu;
// having no answer is itself uncacheable when the menu reader looks at the focus, as another
// element could bring one.
std::pair<PasteKey, bool> PasteKeyResolver::compute(std::int32_t pid) const {
  std::optional<PasteEquivalent> answer;
  if (pid >= 1 && hostMenu_) answer = hostMenu_->pasteEquivalent(pid, budget);
  // Only a named application's answer holds whatever element is in focus there.
  const bool wholeApplication = answer ? !answer->forFocusedElement : !(hostMenu_ && hostMenu_->asksFocus());
  if (answer && answer->primarySelection) {
    return {{insertKey, EventFlags::shift, PasteKey::Source::hostMenu, true}, wholeApplication};
  }
  std::string character = "v";
  std::int64_t menuModifiers = 0;
  if (answer) {
    // Lowercased so that "V" finds the unmodified "v" stroke; Shift travels in the modifiers. Only
    // the first grapheme counts, and an empty character leaves "v".
    const std::string lowered = unicode::lowercased(answer->character);
    const auto parts = unicode::graphemes(lowered);
    if (!parts.empty()) character = std::string(parts.front());
    menuModifiers = answer->modifiers;
  }
  const std::uint64_t keyFlags = flags(menuModifiers);
  const auto key = [&]() -> PasteKey {
    // A layout name ending in the command sign settles on the QWERTY V position before any lookup.
    // The answer's character is dropped then, but its modifiers stay in the flags.
    if (layoutName_) {
      if (auto name = layoutName_(); name && name->ends_with("\u2318")) {
        return {qwertyV, keyFlags, PasteKey::Source::commandSwitchesToASCII};
      }
    }
    const std::optional<std::uint16_t> code = keyCode_ ? keyCode_(character) : std::nullopt;
    if (!code) return {qwertyV, keyFlags, PasteKey::Source::commandSwitchesToASCII};
    if (answer) return {*code, keyFlags, PasteKey::Source::hostMenu};
    // With no answer, the source tells whether the layout moved the key: "v" found at the QWERTY
    // position is fallback, elsewhere currentLayout.
    return {*code, keyFlags, *code == qwertyV ? PasteKey::Source::fallback : PasteKey::Source::currentLayout};
  };
  return {key(), wholeApplication};
}

// Without an identifier there is nothing to cache under, so the key is computed each time.
PasteKey PasteKeyResolver::resolve(const std::optional<std::string>& bundleID, std::int32_t pid) {
  if (!bundleID) return compute(pid).first;
  {
    std::lock_guard lock(mutex_);
    if (auto found = cache_.find(*bundleID); found != cache_.end()) return found->second;
  }
  const auto [key, wholeApplication] = compute(pid);
  // The element in focus may be another one at the next paste (an editor with a terminal's
  // pane): such an answer is asked for again.
  if (!wholeApplication) return key;
  // The lock was not held during compute(), so another thread may have stored a key meanwhile;
  // emplace keeps that one, and both callers return the same key.
  std::lock_guard lock(mutex_);
  return cache_.emplace(*bundleID, key).first->second;
}

// Cached keys keep the layout and menu answer they were computed with, so a change in either
// reaches a cached application only after this call.
void PasteKeyResolver::forget() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

// ---------------------------------------------------------------------------------------------

std::string KeyPostingFailure::describe() const {
  switch (kind) {
    case Case::cannotCreateEvent:
      return l10n::localizedFormat(textDomain, "could not create an event for key %lld",
                                   {static_cast<long long>(keyCode)});
    case Case::noEventSource: return l10n::localized(textDomain, "could not create an event source");
  }
  return {};
}

EventSourceKeyPoster::EventSourceKeyPoster(KeyEventPoster& system, std::int64_t signature, bool commandAsControl)
    : system_(system), signature_(signature), commandAsControl_(commandAsControl) {}

// All or nothing: one key without an X keycode fails the whole list, so post() sends no part of
// it.
Result<std::vector<SyntheticKeyEvent>, KeyPostingFailure> EventSourceKeyPoster::events(
    const std::vector<SyntheticKey>& keys) const {
  std::vector<SyntheticKeyEvent> events;
  events.reserve(keys.size());
  for (const auto& key : keys) {
    if (!keyboard::xKeycode(key.keyCode)) return fail(KeyPostingFailure::cannotCreateEvent(key.keyCode));
    std::uint64_t keyFlags = key.flags;
    // Command+Shift leaves here as Control+Shift, since the other flags pass through unchanged.
    if (commandAsControl_ && (keyFlags & EventFlags::command) != 0) {
      // Command and its left-key device bit become Control and its left-key bit.
      keyFlags = (keyFlags & ~(EventFlags::command | 0x8 | 0x10)) | EventFlags::control | 0x1;
    }
    SyntheticKeyEvent event;
    event.kind = key.keyDown ? SyntheticKeyEvent::Kind::keyDown : SyntheticKeyEvent::Kind::keyUp;
    event.keyCode = key.keyCode;
    event.flags = keyFlags;
    event.userData = signature_;
    events.push_back(std::move(event));
  }
  return events;
}

Result<Ok, KeyPostingFailure> EventSourceKeyPoster::post(const std::vector<SyntheticKey>& keys) {
  auto source = system_.createSource(signature_);
  if (!source) return fail(KeyPostingFailure::noEventSource());
  auto made = events(keys);
  if (!made) return fail(made.error());
  // Keeps the first failure only. In the condition below, the post must stand before the test of
  // this variable, or short-circuiting would skip the remaining events.
  std::optional<KeyPostingFailure> failure;
  for (const auto& event : made.value()) {
    // The rest is still posted after a failure, so that no key is left down.
    if (!source->post(event, EventTapLocation::hid) && !failure) {
      failure = KeyPostingFailure::cannotCreateEvent(event.keyCode);
    }
  }
  if (failure) return fail(*failure);
  return Ok{};
}

// A preset failure returns before anything is recorded or called. The callback is copied under the
// lock and run after its release, so it may itself call posted() or setOnPost(), which take the
// same mutex; the list is already recorded by then.
Result<Ok, KeyPostingFailure> InMemoryKeyPosting::post(const std::vector<SyntheticKey>& keys) {
  std::function<void(const std::vector<SyntheticKey>&)> onPost;
  {
    std::lock_guard lock(mutex_);
    if (failure_) return fail(*failure_);
    posted_.push_back(keys);
    onPost = onPost_;
  }
  if (onPost) onPost(keys);
  return Ok{};
}

// The failure holds for every later post until it is reset with an empty optional.
void InMemoryKeyPosting::failWith(std::optional<KeyPostingFailure> failure) {
  std::lock_guard lock(mutex_);
  failure_ = failure;
}

std::vector<std::vector<SyntheticKey>> InMemoryKeyPosting::posted() const {
  std::lock_guard lock(mutex_);
  return posted_;
}

void InMemoryKeyPosting::setOnPost(std::function<void(const std::vector<SyntheticKey>&)> onPost) {
  std::lock_guard lock(mutex_);
  onPost_ = std::move(onPost);
}

}  // namespace morvelt::clip
