#pragma once
// What the status menu, the paste queue and the windows ask of the running clipboard service:
// its state, the newest items it keeps in memory for the menu, and the few operations the
// application starts on it. The clipboard service implements it (through
// `ClipboardControl::history()`); InMemoryClipboardHistory serves tests and the screen
// renderers. Every call is made on the main thread, and every reply comes on the main thread,
// exactly once.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "ClipCore/PastePreflight.h"
#include "ClipCore/RetentionPolicy.h"
#include "MorveltApp/Core/Preferences/ClipboardPane.h"

namespace morvelt::app {

class ClipboardHistory {
 public:
  template <class T>
  using Reply = std::function<void(T)>;

  struct State {
    enum class Case : std::uint8_t { off, running, failed };
    Case kind = Case::off;
    std::string reason;  // failed: the user's sentence

    static State off() { return {Case::off, {}}; }
    static State running() { return {Case::running, {}}; }
    static State failed(std::string reason) { return {Case::failed, std::move(reason)}; }
    [[nodiscard]] bool isRunning() const noexcept { return kind == Case::running; }
    friend bool operator==(const State&, const State&) = default;
  };

  // A paste of a text, and the application it went to when there was one.
  struct PasteReport {
    clip::PasteOutcome outcome;
    std::optional<clip::RunningAppRef> target;
    friend bool operator==(const PasteReport&, const PasteReport&) = default;
  };

  // The most items `recent` holds.
  static constexpr std::size_t recentLimit = 12;

  virtual ~ClipboardHistory() = default;

  // --- Read on every menu rebuild: memory only, never the database ---------------------------
  [[nodiscard]] virtual State state() const = 0;
  // The newest live items, newest first, at most `recentLimit`.
  [[nodiscard]] virtual const std::vector<clip::ClipItemRow>& recent() const = 0;
  // The status text of the last clipboard event or action, if any.
  [[nodiscard]] virtual std::optional<std::string> lastEvent() const = 0;
  // Applications whose copies are never kept, while running.
  [[nodiscard]] virtual std::set<std::string> neverCapture() const = 0;
  // An item's age and state for its menu row ("5 min. ago", "pinned"), at `nowMS`.
  [[nodiscard]] virtual std::string age(const clip::ClipItemRow& item, std::int64_t nowMS) const = 0;
  // When the service failed for its key: the keyring holds none for the history there is, or
  // the keyring stayed locked.
  enum class KeyTrouble : std::uint8_t { none, missing, locked };
  [[nodiscard]] virtual KeyTrouble keyTrouble() const { return KeyTrouble::none; }

  // --- Operations ----------------------------------------------------------------------------
  // Starts a failed service again (its failure shows until the attempt ends); `done` when it
  // ended. Nothing for a service that did not fail.
  virtual void retry(std::function<void()> done) {
    if (done) done();
  }
  // Measures the history's size now (its live entries, the bytes of its files); nothing
  // unless running.
  virtual void usage(Reply<std::optional<ClipboardUsage>> reply) = 0;
  // Pastes a history item into the front application; no outcome when nothing could be pasted.
  virtual void paste(const std::string& itemID, bool plainText, Reply<std::optional<clip::PasteOutcome>> reply) = 0;
  // Pastes a text (a snippet) the same way; nothing when the service cannot paste at all.
  virtual void pasteText(const std::string& text, Reply<std::optional<PasteReport>> reply) = 0;
  // Deletes an item; whether the store took it.
  virtual void deleteItem(const std::string& itemID, Reply<bool> reply) = 0;
  // How many items "clear" would delete now: every live item that is not pinned (the whole
  // history, not the rows the menu shows); nothing when the store cannot tell.
  virtual void clearableCount(Reply<std::optional<std::int64_t>> reply) = 0;
  // Deletes every live item that is not pinned; how many it deleted, or nothing when the store
  // failed (and nothing was deleted).
  virtual void clearAll(Reply<std::optional<std::int64_t>> reply) = 0;
  // An item's one-line title; nothing for a missing, deleted or unreadable item.
  virtual void excerpt(const std::string& itemID, Reply<std::optional<std::string>> reply) = 0;
  // Whether the history still holds the item; nothing when that cannot be told (not running,
  // the store unreadable).
  virtual void exists(const std::string& itemID, Reply<std::optional<bool>> reply) = 0;
  // Whether copies from an application are kept.
  virtual void setCapture(bool captures, const std::string& bundleID, std::function<void()> done) = 0;
  // Makes the policy the sweeper's and sweeps.
  virtual void applyRetention(const clip::RetentionPolicy& policy) = 0;
};

}  // namespace morvelt::app
