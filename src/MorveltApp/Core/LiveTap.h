#pragma once
// The application's handle on the live keyboard tap. The executable implements it (the tap
// itself lives outside the application module) and hands it to the module's entry
// (entry::main) at start; every member is called on the main thread.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "KeyTapCore/Classify.h"
#include "LayoutCore/LanguageTag.h"
#include "Platform/Base/Result.h"
#include "Platform/Keyboard/KeyboardHold.h"

namespace morvelt::app {

// What the application hands to LiveTap::start: the tables it publishes for the tap thread
// and the closures through which the tap reports back. Defined with the live tap.
struct LiveTapContext;

class LiveTap {
 public:
  // Present while the tap cannot run for want of a permission: a menu title and the action
  // that asks the system for it (run on the main thread).
  struct PermissionRequest {
    std::string title;
    std::function<void()> request;
  };

  // Why start failed; the application shows the description.
  struct StartFailure {
    std::string description;
    [[nodiscard]] const std::string& describe() const noexcept { return description; }
  };

  virtual ~LiveTap() = default;

  [[nodiscard]] virtual std::optional<PermissionRequest> missingPermission() = 0;
  // Starts listening; the short status text for the status menu, or why it did not start.
  [[nodiscard]] virtual Result<std::string, StartFailure> start(const LiveTapContext& context) = 0;
  // Stops listening and drops the keyboard monitor.
  virtual void stop() = 0;
  // The candidate layouts or the correction level changed: take a new live session.
  virtual void poolChanged() = 0;
  // The program has finished typing for the word it was handed (`LiveTapContext::inject`): the
  // user's keys, held since that word ended, may go now. Without a hold, nothing happens; the
  // tap lets them go after `inject` returns in any case.
  virtual void releaseKeys() {}
  // While the word handed over is being injected: the time since the key that ended it went
  // down. Nothing where that is not known.
  [[nodiscard]] virtual std::optional<std::chrono::nanoseconds> sinceWordEnded() { return std::nullopt; }
  // Before `releaseKeys`: the farthest the program's typing moved the field's caret, as read back
  // (see KeyboardHold::typedTo).
  virtual void typedTo(std::int64_t /*caret*/) {}
  // Whether the user's keys are held now for the word being handed over: what they type then
  // cannot reach the application before the program's typing.
  [[nodiscard]] virtual bool holdingKeys() const { return false; }
  // Right before the program types for the word it was handed: the hold on the user's keys is
  // kept at least `typing` longer, so that none of them goes through while it types. Nothing
  // when it may type (the keys are held and none got past the hold, or nothing holds keys
  // here); otherwise why the word is left as typed: a key of the user's reached the
  // application past the hold (keysAhead), or the hold is no longer on (keysUnheld).
  [[nodiscard]] virtual std::optional<keytap::InvalidationReason> holdForTyping(std::chrono::nanoseconds /*typing*/) {
    return std::nullopt;
  }
  // Before the program types into the application in front on its own account (a hot key's
  // action): the user's keys held for at most `limit` from the moment none of them is down (at
  // once when none is), if that comes within `within`; what they type meanwhile reaches the
  // application after the program's typing, once the hold is released. The hold's `settle` waits
  // for it to begin too. Nothing where keys cannot be held (the tap is not running, or the
  // desktop has no means).
  [[nodiscard]] virtual std::shared_ptr<KeyboardHold> holdKeysOnceUp(std::chrono::nanoseconds /*limit*/,
                                                                     std::chrono::nanoseconds /*within*/) {
    return nullptr;
  }
  // A word just corrected is known to be in `language` (the spelling lexicon knows it there and
  // not in the other Cyrillic language): the live session counts it towards the language of
  // the words that follow.
  virtual void heardLanguage(layout::LanguageTag) {}
};

}  // namespace morvelt::app
