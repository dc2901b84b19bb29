#pragma once
// Puts a stored history item, or a plain text, on the clipboard and delivers it into the
// application the user was working in: write with the own marker, tell the monitor, check the
// clipboard really changed, bring the target back, wait for the modifier keys, check the
// permissions and post the target's paste key. Where the clipboard tells who asked for its
// contents, a paste is done only once the target took them: a key that does not paste there is
// no paste. Every obstacle ends the paste as a copy with one reason; from the write onwards the
// item stays on the clipboard.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/ClipboardMonitor.h"
#include "ClipCore/PasteKey.h"
#include "ClipCore/PastePreflight.h"
#include "ClipCore/PasteboardWriter.h"
#include "ClipCore/SourceAttributor.h"
#include "Platform/Base/Result.h"
#include "Platform/Clipboard/Pasteboard.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Session/FrontApplication.h"
#include "Platform/Session/InputPermissions.h"
#include "Platform/Session/SecureInput.h"
#include "Platform/Session/WindowActivation.h"

namespace morvelt::clip {

// The application in front, and bringing one back.
class AppActivating {
 public:
  virtual ~AppActivating() = default;
  [[nodiscard]] virtual std::optional<RunningAppRef> frontmost() const = 0;
  // True when the application is active by the end of `timeout`.
  virtual bool activate(std::int32_t pid, std::chrono::milliseconds timeout) = 0;
};

// The desktop's front application and its window manager.
class WorkspaceActivator final : public AppActivating {
 public:
  WorkspaceActivator(const FrontApplication& front, WindowActivation& windows) : front_(front), windows_(windows) {}
  [[nodiscard]] std::optional<RunningAppRef> frontmost() const override;
  bool activate(std::int32_t pid, std::chrono::milliseconds timeout) override;

 private:
  const FrontApplication& front_;
  WindowActivation& windows_;
};

// A preset front application; records every requested process id and, when activations
// succeed, makes an application with only that process id the front one.
class InMemoryAppActivator final : public AppActivating {
 public:
  explicit InMemoryAppActivator(std::optional<RunningAppRef> front = std::nullopt, bool succeeds = true)
      : front_(std::move(front)), succeeds_(succeeds) {}
  [[nodiscard]] std::optional<RunningAppRef> frontmost() const override;
  bool activate(std::int32_t pid, std::chrono::milliseconds timeout) override;
  void setFront(std::optional<RunningAppRef> front);
  [[nodiscard]] std::vector<std::int32_t> requests() const;

 private:
  mutable std::mutex mutex_;
  std::optional<RunningAppRef> front_;
  bool succeeds_;
  std::vector<std::int32_t> requests_;
};

class PasteBackService {
 public:
  static constexpr std::chrono::milliseconds activationTimeout{250};
  // How long the target has to take the contents after its paste key (a busy desktop's
  // application answers a key late).
  static constexpr std::chrono::milliseconds takeTimeout{2000};
  static constexpr std::uint16_t vKeyCode = PasteKeyResolver::qwertyV;
  static constexpr std::uint64_t commandFlags = PasteKeyResolver::commandFlags;

  struct Failure {
    enum class Case : std::uint8_t { nothingToPaste, store };
    Case kind = Case::nothingToPaste;
    std::string text;  // nothingToPaste: the item identifier; store: the store's own description

    static Failure nothingToPaste(std::string itemID) { return {Case::nothingToPaste, std::move(itemID)}; }
    static Failure store(std::string description) { return {Case::store, std::move(description)}; }
    // "nothing to paste for <id>", localised; a store failure as the store describes it.
    [[nodiscard]] std::string describe() const;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  // What the service asks of the desktop beyond the clipboard and the key poster.
  struct Facilities {
    std::function<bool(bool prompt)> accessibility;  // may act on other applications (prompting when asked)
    std::function<bool()> canPostEvents;
    std::function<bool()> secureInput;
    std::function<std::uint64_t()> modifiers;              // the held modifier flags
    std::function<void(std::chrono::milliseconds)> sleep;  // the pause of the modifier wait

    // The desktop's: its permissions, secure-input state and keyboard; a plain sleep. On X11
    // every client may act on the others: a paste needs no accessibility bus.
    static Facilities system(InputPermissions& permissions, const SecureInput& secure, const KeyEventPoster& keyboard);
  };

  // Everything given by reference must outlive the service; `attributor` and `resolver` may
  // be absent.
  PasteBackService(ClipStore& store, ClipboardMonitor& monitor, PasteboardReading& pasteboard, KeyPosting& poster,
                   AppActivating& activator, SourceAttributor* attributor, std::shared_ptr<PasteKeyResolver> resolver,
                   std::string selfBundleID, Facilities facilities);

  // The primary selection, for applications that paste only from it (xterm's Shift+Insert);
  // without it such an application gets the item on the clipboard only. Must outlive the
  // service.
  void setPrimarySelection(PasteboardReading* primary) noexcept { primary_ = primary; }

  // Told when only held modifier keys stopped a paste.
  std::function<void(const ModifierWait::Result&)> modifiersHeldAtLimit;

  // Key down, then key up, same code and flags.
  static std::vector<SyntheticKey> keys(const PasteKey& key);

  // The application to paste into: the front one, or the last other one when this program is
  // in front.
  [[nodiscard]] std::optional<RunningAppRef> captureTarget() const;
  // Never fails: every obstacle is a copy-only outcome.
  PasteOutcome paste(std::string_view itemID, const std::optional<RunningAppRef>& target, bool plainTextOnly);
  PasteOutcome paste(std::string_view text, const std::optional<RunningAppRef>& target);
  // Places the item only, with no checks and no key; failures reach the caller.
  // With a target that pastes only the primary selection, the item goes there too.
  Result<Ok, Failure> copyOnly(std::string_view itemID, bool plainTextOnly,
                               const std::optional<RunningAppRef>& target = std::nullopt);

 private:
  PastePreflight::Conditions conditions(const std::optional<RunningAppRef>& target, bool modifiersClear) const;
  // Puts the item on the clipboard; `placed` gets what was written and under which marker.
  struct Placed {
    std::vector<CapturedRep> reps;
    std::string marker;
  };
  Result<Ok, Failure> place(std::string_view itemID, bool plainTextOnly, Placed* placed = nullptr);
  Placed placeText(std::string_view text);
  PasteOutcome deliver(const std::optional<RunningAppRef>& target, const Placed& placed);
  // Puts the text of what was placed in the primary selection too; whether it got there.
  bool placePrimary(const Placed& placed);
  // Whether the contents `board` holds were asked for by `reader` after `before` requests,
  // waiting up to `takeTimeout`; taken when it cannot tell (it does not say, or another copy
  // replaced them).
  bool taken(PasteboardReading& board, std::optional<std::int32_t> reader, std::int64_t changeCount,
             std::optional<std::int64_t> before);

  ClipStore& store_;
  ClipboardMonitor& monitor_;
  PasteboardReading& pasteboard_;
  PasteboardReading* primary_ = nullptr;
  KeyPosting& poster_;
  AppActivating& activator_;
  SourceAttributor* attributor_;
  std::shared_ptr<PasteKeyResolver> resolver_;
  std::string selfBundleID_;
  PasteboardWriter writer_;
  Facilities facilities_;
};

}  // namespace morvelt::clip
